// Rewriting the any-character classes of a pattern.
#include "platform/com/regexp_pattern.h"

#include <algorithm>
#include <initializer_list>

namespace quorvane {

namespace {

// One item, so that a quantifier after it repeats a single character.
constexpr std::u16string_view kAnyCharacter = u"\\p{Any}";

bool At(std::u16string_view pattern, std::size_t i, std::u16string_view text) {
  return pattern.substr(i, text.size()) == text;
}

// The length of an any-character class at i, or 0.
std::size_t AnyCharacterClassAt(std::u16string_view pattern, std::size_t i) {
  for (std::u16string_view spelling : {u"[\\s\\S]", u"[\\S\\s]", u"[\\s|\\S]", u"[\\S|\\s]"}) {
    if (At(pattern, i, spelling)) return spelling.size();
  }
  return 0;
}

// Where the character class that opens at i ends, just after its closing
// bracket (or the pattern's end). The component compiles with empty classes
// allowed, so a bracket straight after "[" or "[^" closes the class.
std::size_t ClassEnd(std::u16string_view pattern, std::size_t i) {
  std::size_t k = i + 1;
  if (k < pattern.size() && pattern[k] == u'^') ++k;
  while (k < pattern.size()) {
    const char16_t c = pattern[k];
    if (At(pattern, k, u"\\Q")) {
      const std::size_t end = pattern.find(u"\\E", k + 2);
      k = end == std::u16string_view::npos ? pattern.size() : end + 2;
    } else if (c == u'\\') {
      k += 2;
    } else if (c == u'[' && k + 1 < pattern.size() && (pattern[k + 1] == u':' || pattern[k + 1] == u'.' ||
                                                      pattern[k + 1] == u'=')) {
      // A POSIX class such as [:alpha:] ends at the same mark and a bracket.
      const char16_t mark[] = {pattern[k + 1], u']', u'\0'};
      const std::size_t end = pattern.find(mark, k + 2);
      k = end == std::u16string_view::npos ? k + 1 : end + 2;
    } else if (c == u']') {
      return k + 1;
    } else {
      ++k;
    }
  }
  return pattern.size();
}

}  // namespace

std::u16string PatternForCompiling(std::u16string_view pattern) {
  std::u16string out;
  out.reserve(pattern.size());
  std::size_t i = 0;
  while (i < pattern.size()) {
    std::size_t next = i + 1;
    const char16_t c = pattern[i];
    if (c == u'\\') {
      if (At(pattern, i, u"\\Q")) {
        // Literal up to \E or the end.
        const std::size_t end = pattern.find(u"\\E", i + 2);
        next = end == std::u16string_view::npos ? pattern.size() : end + 2;
      } else {
        // \c takes the unit after it as its argument, whatever it is.
        next = At(pattern, i, u"\\c") ? i + 3 : i + 2;
      }
    } else if (c == u'(' && At(pattern, i, u"(?#")) {
      const std::size_t end = pattern.find(u')', i + 3);
      next = end == std::u16string_view::npos ? pattern.size() : end + 1;
    } else if (c == u'[') {
      if (const std::size_t n = AnyCharacterClassAt(pattern, i); n != 0) {
        out += kAnyCharacter;
        i += n;
        continue;
      }
      next = ClassEnd(pattern, i);
    }
    next = std::min(next, pattern.size());
    out.append(pattern.substr(i, next - i));
    i = next;
  }
  return out;
}

}  // namespace quorvane
