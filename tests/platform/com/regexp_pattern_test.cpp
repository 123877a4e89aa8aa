// The component's rewriting of any-character classes, against PCRE2 itself:
// a rewritten pattern must compile exactly when the original does and find
// the same matches with the same groups.
#include <gtest/gtest.h>

// Must precede pcre2.h: it selects the 16-bit library, so the u16string data below can be passed
// by reinterpret_cast with lengths counted in units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <random>
#include <string>
#include <vector>

#include "platform/com/regexp_pattern.h"

namespace quorvane {

namespace {

// Keeps only the low byte of each unit. Every string in the table is ASCII, so the comparison
// loses nothing and failure messages print readably.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Each spelling of an any-character class becomes \p{Any} only as a class of its own. It stays as
// written inside another class or a POSIX class, after an escaped [, within \Q...\E or a (?#...)
// comment, after \c (which takes the [ as its character), or when left unclosed.
TEST(RegexpPatternTest, RewritesOnlyClassesThatStandOnTheirOwn) {
  const struct {
    std::u16string pattern;
    std::u16string compiled;
  } cases[] = {
      {u"<b>([\\s|\\S]*?)</b>", u"<b>(\\p{Any}*?)</b>"},
      {u"[\\s\\S][\\S\\s][\\S|\\s]x", u"\\p{Any}\\p{Any}\\p{Any}x"},
      {u"[a[\\s\\S]]", u"[a[\\s\\S]]"},
      {u"\\[\\s\\S]", u"\\[\\s\\S]"},
      {u"\\Q[\\s\\S]\\E[\\s\\S]", u"\\Q[\\s\\S]\\E\\p{Any}"},
      {u"(?#[\\s\\S])[\\s\\S]", u"(?#[\\s\\S])\\p{Any}"},
      {u"[[:alpha:][\\s\\S]]", u"[[:alpha:][\\s\\S]]"},
      {u"[]][\\s\\S]", u"[]]\\p{Any}"},
      {u"\\c[\\s\\S]", u"\\c[\\s\\S]"},
      {u"[\\s\\S", u"[\\s\\S"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(PatternForCompiling(c.pattern)), Narrow(c.compiled)) << Narrow(c.pattern);
}

// Owns a compiled pattern and its match data and frees them together, so copying is deleted. A
// refused pattern leaves code_ null and makes no match data.
class Compiled {
 public:
  Compiled(const std::u16string& pattern, std::uint32_t options) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // Both compilations use LF as the only newline, so ^, $ and the dot treat line breaks alike
    // whatever the library's build default is.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset,
                          context);
    pcre2_compile_context_free(context);
    if (code_ != nullptr) data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  bool ok() const { return code_ != nullptr; }

  // Every match of a global scan, with its groups, as offsets.
  std::vector<PCRE2_SIZE> Scan(const std::u16string& subject) {
    std::vector<PCRE2_SIZE> found;
    PCRE2_SIZE start = 0;
    // start may reach the length, so an empty match at the very end is found. The cap on collected
    // offsets ends an overlong scan.
    while (start <= subject.size() && found.size() < 1000) {
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                                 data_, nullptr);
      // The failure code, cast to an offset, closes the list, so both scans must also fail alike.
      if (rc < 0) {
        found.push_back(static_cast<PCRE2_SIZE>(rc));
        break;
      }
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_);
      const std::uint32_t pairs = pcre2_get_ovector_count(data_);
      // Every pair is kept, unset groups included, so the groups must agree as well as the whole
      // matches.
      found.insert(found.end(), ov, ov + 2 * pairs);
      // After an empty match the next try moves one unit on; otherwise it would find the same
      // empty match forever. For example, x* on "ab" matches empty at 0, then tries from 1.
      start = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
    }
    return found;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

// Patterns of one to ten random pieces, and their rewrites, must compile alike under each option
// set and then scan three random subjects alike.
TEST(RegexpPatternTest, RewrittenPatternsMatchExactlyAsTheOriginals) {
  // Pieces of patterns that tell a class, an escape, a quoted stretch or a
  // comment from its surroundings, and the four classes among them.
  static const std::u16string pieces[] = {
      u"a",   u"b",      u"\n",       u".",         u"[\\s\\S]", u"[\\S\\s]", u"[\\s|\\S]", u"[\\S|\\s]",
      u"[",   u"]",      u"^",        u"\\",        u"\\Q",      u"\\E",      u"(?#",       u"(",
      u")",   u"*?",     u"+",        u"?",         u"|",        u":",        u"[:alpha:]", u"\\c",
      u"{2}", u"(?x)",   u"#",        u"-",         u"s",        u"S",        u"\\s",       u"\\S",
      u"$",   u"(?s)",   u"(?-s)",    u"\u4E2D",
  };
  static const std::u16string letters[] = {u"a", u"b", u"\n", u"\r", u" ", u"[", u"]", u":", u"s", u"S",
                                           u"\u4E2D", u"\U0001F600", u"\\", u"#"};
  std::mt19937 rng(2026);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> letter(0, std::size(letters) - 1);
  std::uniform_int_distribution<int> length(1, 10);
  const std::uint32_t base = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALLOW_EMPTY_CLASS;
  // One set ignores case and makes ^ and $ work at lines; the other makes $ match only at the very
  // end. Parts of a pattern that depend on these flags are thus tried both ways.
  const std::uint32_t optionSets[] = {base | PCRE2_CASELESS | PCRE2_MULTILINE, base | PCRE2_DOLLAR_ENDONLY};
  int rewrittenAndCompiled = 0;
  for (int round = 0; round < 20000; ++round) {
    std::u16string pattern;
    for (int n = length(rng); n > 0; --n) pattern += pieces[piece(rng)];
    const std::u16string compiled = PatternForCompiling(pattern);
    for (std::uint32_t options : optionSets) {
      Compiled original(pattern, options);
      Compiled changed(compiled, options);
      ASSERT_EQ(original.ok(), changed.ok()) << Narrow(pattern) << " -> " << Narrow(compiled);
      if (!original.ok()) continue;
      // Counted per option set, so one round can add two.
      if (compiled != pattern) ++rewrittenAndCompiled;
      for (int s = 0; s < 3; ++s) {
        std::u16string subject;
        for (int n = length(rng) * 3; n > 0; --n) subject += letters[letter(rng)];
        ASSERT_EQ(original.Scan(subject), changed.Scan(subject)) << Narrow(pattern) << " -> " << Narrow(compiled);
      }
    }
  }
  // The rounds must have rewritten patterns that compile to show anything.
  EXPECT_GT(rewrittenAndCompiled, 2000);
}

}  // namespace

}  // namespace quorvane
