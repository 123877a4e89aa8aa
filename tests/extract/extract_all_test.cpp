// EscapePattern and ExtractAllBetween over the real component.
#include "extract/extract_all.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/automation.h"
#include "text/text_array.h"

namespace {

// Copies the array's elements into a vector so that one EXPECT_EQ compares the whole result list
// with the expected one and prints both when they differ.
std::vector<Text> Members(const TextArray& a) { return std::vector<Text>(a.begin(), a.end()); }

// Only ? * + [ ] ( ) { } get a backslash in front, and the #引号 placeholder becomes a double quote;
// . ^ $ | and an existing backslash stay as they are.
TEST(EscapePatternTest, EscapesNinePatternCharactersAndTheQuotePlaceholder) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"?*+[]", "\\?\\*\\+\\[\\]"},
      {"(){}", "\\(\\)\\{\\}"},
      {"a#引号b#引号", "a\"b\""},
      {". ^ $ | \\d", ". ^ $ | \\d"},
      {"<a href=#引号>{x}", "<a href=\">\\{x\\}"},
      // Second bytes of double-byte characters are not pattern characters.
      {"\x81\x5B\x81\x5D\x81\x7B\x81\x7D", "\x81\x5B\x81\x5D\x81\x7B\x81\x7D"},
      {"", ""},
  };
  // Streaming c.text after the check names the input of a failing case.
  for (const auto& c : cases) EXPECT_EQ(EscapePattern(c.text), c.expected) << c.text;
}

// In the cases, a lengthLimit of 0 keeps every capture and a negative one keeps none; a positive
// limit keeps captures of at most that many bytes, so with 5 "12345" stays and "123456" is
// dropped.
struct ExtractCase {
  const char* what;
  const char* subject;
  const char* left;
  const char* right;
  int lengthLimit;
  const char* prefix;
  const char* suffix;
  bool includeLeft, includeRight;
  std::vector<Text> expected;
};

class ExtractAllBetweenTest : public testing::TestWithParam<ExtractCase> {};

// Neither the stale entry put in first nor anything else outside c.expected may remain, so the
// function has to empty the array before it appends, and its return value has to equal the number
// of entries.
TEST_P(ExtractAllBetweenTest, ListsEveryStretch) {
  const ExtractCase& c = GetParam();
  TextArray results;
  TextArrayAppend(results, "left over from before");
  // The prefix and suffix wrap only the bare capture, inside any delimiters put back, as in
  // "<Q>(1)</q>"; those delimiters come back as the caller wrote them, with their case and the
  // placeholder unchanged.
  const int n = ExtractAllBetween(c.subject, c.left, c.right, results, c.lengthLimit, c.prefix, c.suffix,
                                  c.includeLeft, c.includeRight);
  EXPECT_EQ(Members(results), c.expected);
  EXPECT_EQ(n, static_cast<int>(c.expected.size()));
}

// Delimiters match in any letter case, and a full stop in a delimiter stays a wildcard because
// escaping leaves it alone, so "a.c" finds both "a1c" and "a.c".
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractAllBetweenTest,
    testing::Values(
        ExtractCase{"no left delimiter", "xRy", "L", "R", 0, "", "", false, false, {}},
        ExtractCase{"no right delimiter after the left", "RxL1", "L", "R", 0, "", "", false, false, {}},
        ExtractCase{"every stretch in order", "L1RxL2R", "L", "R", 0, "", "", false, false, {"1", "2"}},
        ExtractCase{"a capture may hold further left delimiters", "LL1R", "L", "R", 0, "", "", false, false,
                    {"L1"}},
        ExtractCase{"line breaks are kept", "<b>1\r\n2\n</b>", "<b>", "</b>", 0, "", "", false, false,
                    {"1\r\n2\n"}},
        ExtractCase{"delimiters in any letter case", "<DIV>x</Div>", "<div>", "</div>", 0, "", "", false, false,
                    {"x"}},
        ExtractCase{"a full stop matches any character", "a1cXd a.cYd", "a.c", "d", 0, "", "", false, false,
                    {"X", "Y"}},
        ExtractCase{"pattern characters match literally", "[x](y)?V{1}*+ xyW{1}*+", "[x](y)?", "{1}*+", 0, "",
                    "", false, false, {"V"}},
        ExtractCase{"the placeholder matches a double quote", "<a href=\"u1\"><a href=\"u2\">", "href=#引号",
                    "#引号>", 0, "", "", false, false, {"u1", "u2"}},
        ExtractCase{"double-byte characters in the delimiters", "\x81\x5B名\x81\x5D", "\x81\x5B", "\x81\x5D", 0,
                    "", "", false, false, {"名"}},
        ExtractCase{"the prefix goes in front", "L1RL名R", "L", "R", 0, "下载地址：", "", false, false,
                    {"下载地址：1", "下载地址：名"}},
        ExtractCase{"a limit counts bytes of the bare capture", "L12345RL123456RL中文RL中文测R", "L", "R", 5,
                    "prefix", "", false, false, {"prefix12345", "prefix中文"}},
        ExtractCase{"a negative limit drops every capture", "L1RL2R", "L", "R", -1, "", "", false, false, {}},
        ExtractCase{"suffix and delimiters as given", "<q>1</Q>", "<Q>", "</q>", 0, "(", ")", true, true,
                    {"<Q>(1)</q>"}},
        ExtractCase{"both delimiters with a limit too", "<q>1</Q>", "<Q>", "</q>", 3, "", "", true, true,
                    {"<Q>1</q>"}},
        ExtractCase{"delimiters put back unescaped", "a\"(x)b\"", "#引号(", "#引号", 0, "", "", true, false,
                    {"#引号(x)b"}}));

// The fresh thread has no apartment of its own, so the extraction has to set one up itself; the
// CO_E_NOTINITIALIZED result afterwards shows it was released again before the call returned.
TEST(ExtractAllBetweenTest, WorksOnAThreadWithoutAnApartmentAndLeavesNoneBehind) {
  std::thread([] {
    TextArray results;
    EXPECT_EQ(ExtractAllBetween("L1RL2R", "L", "R", results), 2);
    DispatchPtr probe;
    EXPECT_EQ(CreateObject(u"VBScript.RegExp", &probe), CO_E_NOTINITIALIZED);
  }).join();
}

TEST(ExtractAllBetweenTest, ADelimiterTheComponentRefusesGivesNothing) {
  // A trailing backslash escapes nothing: the pattern does not compile.
  TextArray results;
  // The stale "old" entry must be gone as well: a delimiter that will not compile clears the array
  // and the count is 0.
  TextArrayAppend(results, "old");
  EXPECT_EQ(ExtractAllBetween("L1R", "L", "R\\", results), 0);
  EXPECT_TRUE(results.empty());
}

}  // namespace
