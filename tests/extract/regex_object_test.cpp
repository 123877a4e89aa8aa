// RegexObject over the real component: options, indexes, refused patterns,
// repeated creation and the apartment it holds.
#include "extract/regex_object.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/automation.h"
#include "platform/core/codepage.h"

namespace quorvane {

namespace {

// Whether the component can be created on this thread, which the tests use to tell if an apartment
// is open on it.
bool CanCreateComponentHere() {
  DispatchPtr probe;
  return SUCCEEDED(CreateObject(u"VBScript.RegExp", &probe));
}

// With no options given, Create ignores case and collects every match; indexes start at 1, so
// MatchText(1) is "AB" and SubmatchText(2, 1) is group 1 of the second match.
TEST(RegexObjectTest, DefaultsIgnoreCaseAndCollectEveryMatch) {
  RegexObject re;
  ASSERT_TRUE(re.Create("a(b)", "AB ab aB"));
  EXPECT_EQ(re.MatchCount(), 3);
  EXPECT_EQ(re.MatchText(1), "AB");
  EXPECT_EQ(re.MatchText(3), "aB");
  EXPECT_EQ(re.SubmatchText(2, 1), "b");
  // The submatch count is the number of groups in the pattern, here 1.
  EXPECT_EQ(re.SubmatchCount(), 1);
}

TEST(RegexObjectTest, OptionsReachTheComponent) {
  struct Case {
    const char* what;
    const char* pattern;
    const char* subject;
    bool caseSensitive, multiline, global;
    int expected;
  };
  // For "^x$" on "x\ny\nx", multiline lets the anchors match at each line, so the first and last
  // lines match (2); without it the whole subject would have to be "x", so there is no match.
  const Case cases[] = {
      {"case sensitive", "ab", "AB ab", true, true, true, 1},
      {"first match only", "a", "aaa", false, true, false, 1},
      {"line anchors with multiline", "^x$", "x\ny\nx", false, true, true, 2},
      {"whole-subject anchors without", "^x$", "x\ny\nx", false, false, true, 0},
  };
  for (const Case& c : cases) {
    RegexObject re;
    // The argument order after the subject is caseSensitive, multiline, global.
    ASSERT_TRUE(re.Create(c.pattern, c.subject, c.caseSensitive, c.multiline, c.global)) << c.what;
    EXPECT_EQ(re.MatchCount(), c.expected) << c.what;
  }
}

TEST(RegexObjectTest, MatchesCharactersOfCodePage936) {
  RegexObject re;
  // 0x81 0x5B is one character whose second byte is "[": the component
  // sees the character, not a bracket.
  ASSERT_TRUE(re.Create("名(.)\x81\x5B", "x名称\x81\x5By"));
  ASSERT_EQ(re.MatchCount(), 1);
  EXPECT_EQ(re.MatchText(1), "名称\x81\x5B");
  EXPECT_EQ(re.SubmatchText(1, 1), "称");
  // A full stop takes a whole double-byte character, so two characters give two matches and the
  // second is the second character.
  ASSERT_TRUE(re.Create(".", "中文"));
  EXPECT_EQ(re.MatchCount(), 2);
  EXPECT_EQ(re.MatchText(2), "文");
}

// Texts come back cut out of the subject when every character of it comes
// back unchanged, converted otherwise; either way, read in any order, they
// are what converting the component's value gives.
TEST(RegexObjectTest, MatchesReadInAnyOrderAreTheTextsTheComponentFound) {
  const struct {
    const char* what;
    const char* subject;
  } cases[] = {
      {"every character comes back", "<i>中a</i>x<i>\x80" "b</i><I>文</I><i></i>"},
      {"a byte that does not", "<i>中a</i>x<i>\x81\x7F" "b</i><I>文</I><i></i>"},
  };
  for (const auto& c : cases) {
    RegexObject re;
    // The lazy .*? stops each capture at the nearest closing tag, and ignoring case lets
    // "<I>文</I>" count, so there are four stretches, the last one empty.
    ASSERT_TRUE(re.Create("<i>(.*?)</i>", c.subject)) << c.what;
    ASSERT_EQ(re.MatchCount(), 4) << c.what;
    // What converting the subject's stretch there and back gives.
    const std::string subject = c.subject;
    // Converts code-page 936 bytes to UTF-16 and back; any byte the round trip changes shows up in
    // the expected text, so the second stretch is compared with what the conversion gives rather
    // than with the raw bytes.
    auto roundTrip = [](const std::string& bytes) {
      return Utf16ToCodePage<Text>(CP_GBK, CodePageToUtf16(CP_GBK, bytes));
    };
    // The stretch runs from just after "x<i>" up to and including the "b": its start is
    // find("x<i>") + 4 and its length is find("b</i>") - start + 1, which equals find("b</i>") -
    // find("x<i>") - 3.
    const std::string second = subject.substr(subject.find("x<i>") + 4, subject.find("b</i>") - subject.find("x<i>") - 3);
    // Two passes that read the matches out of order show that a result does not depend on which
    // reads came before it.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(re.SubmatchText(3, 1), "文") << c.what;
      EXPECT_EQ(re.SubmatchText(1, 1), "中a") << c.what;
      EXPECT_EQ(re.MatchText(2), roundTrip("<i>" + second + "</i>")) << c.what;
      EXPECT_EQ(re.SubmatchText(2, 1), roundTrip(second)) << c.what;
      EXPECT_EQ(re.SubmatchText(4, 1), "") << c.what;
      EXPECT_EQ(re.MatchText(3), "<I>文</I>") << c.what;
    }
  }
}

// With "(a)(x)?" on "a", group 2 is unset but still counted, so the submatch count is 2; match
// indexes 0, -1 and 2 and group indexes 0 and 3 fall outside the ranges and give "".
TEST(RegexObjectTest, BadIndexesAndUnsetGroupsGiveEmptyTexts) {
  RegexObject re;
  ASSERT_TRUE(re.Create("(a)(x)?", "a"));
  ASSERT_EQ(re.MatchCount(), 1);
  EXPECT_EQ(re.SubmatchCount(), 2);
  EXPECT_EQ(re.SubmatchText(1, 1), "a");
  const struct {
    int match, group;
  } empty[] = {{1, 2}, {0, 1}, {2, 1}, {-1, 1}, {1, 0}, {1, 3}};
  for (const auto& c : empty) EXPECT_EQ(re.SubmatchText(c.match, c.group), "") << c.match << "," << c.group;
  EXPECT_EQ(re.MatchText(0), "");
  EXPECT_EQ(re.MatchText(2), "");
}

// "a(b" has an unclosed group, so Create fails: every reader then gives 0 or "", GetPattern still
// returns the pattern text, and ReplaceMatches gives "" rather than the subject.
TEST(RegexObjectTest, ARefusedPatternGivesNoCollection) {
  RegexObject re;
  EXPECT_FALSE(re.Create("a(b", "ab"));
  EXPECT_EQ(re.MatchCount(), 0);
  EXPECT_EQ(re.MatchText(1), "");
  EXPECT_EQ(re.SubmatchText(1, 1), "");
  EXPECT_EQ(re.SubmatchCount(), 0);
  EXPECT_EQ(re.GetPattern(), "a(b");
  EXPECT_EQ(re.ReplaceMatches("x"), "");
}

// A pattern that compiles but finds nothing gives a collection of none, and ReplaceMatches returns
// the subject unchanged.
TEST(RegexObjectTest, NothingMatchedIsACollectionOfNone) {
  RegexObject re;
  EXPECT_TRUE(re.Create("q", "abc"));
  EXPECT_EQ(re.MatchCount(), 0);
  EXPECT_EQ(re.SubmatchCount(), 0);
  EXPECT_EQ(re.ReplaceMatches("x"), "abc");
}

TEST(RegexObjectTest, PatternIsEmptyBeforeCreateAndPlaceholderIsReplacedOnRequest) {
  RegexObject re;
  EXPECT_EQ(re.GetPattern(), "");
  EXPECT_EQ(re.ReplaceMatches("x"), "");
  // The sixth argument asks for the placeholder to be turned into a double quote before compiling,
  // and GetPattern shows that turned form.
  ASSERT_TRUE(re.Create("href=#引号(\\w+)#引号", "href=\"u\"", false, true, true, true));
  EXPECT_EQ(re.GetPattern(), "href=\"(\\w+)\"");
  EXPECT_EQ(re.SubmatchText(1, 1), "u");
  // Without that argument the placeholder stays literal and matches its own text in the subject.
  ASSERT_TRUE(re.Create("#引号", "#引号\""));
  EXPECT_EQ(re.GetPattern(), "#引号");
  EXPECT_EQ(re.MatchText(1), "#引号");
}

TEST(RegexObjectTest, CreatingAgainKeepsOnlyTheSecondRun) {
  RegexObject re;
  ASSERT_TRUE(re.Create("(\\d)", "1 2 3"));
  // The second Create replaces the first run entirely: MatchCount is 2, not 3 + 2.
  ASSERT_TRUE(re.Create("([a-z])", "名x名y"));
  EXPECT_EQ(re.MatchCount(), 2);
  EXPECT_EQ(re.SubmatchText(2, 1), "y");
  // $1 is the group, $& the whole match and $$ a literal dollar sign, so "x" becomes "<xx$>"; the
  // default replacement deletes each match.
  EXPECT_EQ(re.ReplaceMatches("<$1$&$$>"), "名<xx$>名<yy$>");
  EXPECT_EQ(re.ReplaceMatches(), "名名");
}

// The fresh thread starts without an apartment; the test expects each live RegexObject to keep one
// open, and inner's destruction must not close it while outer lives.
TEST(RegexObjectTest, HoldsTheApartmentOfItsThreadForItsLifetime) {
  std::thread([] {
    EXPECT_FALSE(CanCreateComponentHere());
    {
      RegexObject outer;
      {
        RegexObject inner;
        EXPECT_TRUE(inner.Create("a", "a"));
      }
      EXPECT_TRUE(CanCreateComponentHere());
      EXPECT_TRUE(outer.Create("a", "aa"));
      EXPECT_EQ(outer.MatchCount(), 2);
    }
    // Once the last object on the thread is destroyed, no apartment is left behind.
    EXPECT_FALSE(CanCreateComponentHere());
  }).join();
}

}  // namespace

}  // namespace quorvane
