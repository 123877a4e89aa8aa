// The automation stand-in and the regular-expression component, driven by
// member name as a late-bound client drives them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/automation.h"
#include "platform/com/regexp_component.h"

namespace {

// Pairs CoInitialize with CoUninitialize for the test's thread. Without it, CreateObject fails
// with CO_E_NOTINITIALIZED, as the creation test shows.
struct Apartment {
  Apartment() { CoInitialize(nullptr); }
  ~Apartment() { CoUninitialize(); }
};

struct Options {
  bool ignoreCase = false;
  bool global = false;
  bool multiline = false;
};

// Creates the component by its program id and writes all four properties. Failures are recorded
// but do not stop the test, so the returned pointer may be empty.
DispatchPtr NewRegExp(const std::u16string& pattern, Options o = {}) {
  DispatchPtr re;
  EXPECT_EQ(CreateObject(u"VBScript.RegExp", &re), S_OK);
  EXPECT_EQ(PutProperty(re.get(), u"Pattern", Variant::String(pattern)), S_OK);
  EXPECT_EQ(PutProperty(re.get(), u"IgnoreCase", Variant::Bool(o.ignoreCase)), S_OK);
  EXPECT_EQ(PutProperty(re.get(), u"Global", Variant::Bool(o.global)), S_OK);
  EXPECT_EQ(PutProperty(re.get(), u"Multiline", Variant::Bool(o.multiline)), S_OK);
  return re;
}

// Reads a property that must be a 4-byte integer. The name is narrowed unit by unit only for the
// failure message.
std::int32_t IntOf(IDispatch* object, const char16_t* name) {
  Variant v;
  EXPECT_EQ(GetProperty(object, name, &v), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
  EXPECT_EQ(v.vt, VT_I4);
  return v.lVal;
}

struct Found {
  std::u16string value;
  int firstIndex;
  int length;
  // Defaulted equality lets whole vectors of expected and found matches be compared at once.
  bool operator==(const Found&) const = default;
};

// gtest finds this by argument lookup and uses it to print a Found when vectors differ.
void PrintTo(const Found& f, std::ostream* os) {
  *os << "{" << std::string(f.value.begin(), f.value.end()) << " @" << f.firstIndex << " +" << f.length << "}";
}

// Walks the collection as a late-bound client would: Count, then Item(i) from 0, and for each
// match its Value, FirstIndex and Length. If Execute yields no object, the result is empty.
std::vector<Found> Execute(IDispatch* re, const std::u16string& subject) {
  Variant matches;
  EXPECT_EQ(CallMethod(re, u"Execute", &matches, {Variant::String(subject)}), S_OK);
  std::vector<Found> found;
  if (matches.object() == nullptr) return found;
  const int n = IntOf(matches.object(), u"Count");
  for (int i = 0; i < n; ++i) {
    Variant match;
    EXPECT_EQ(GetProperty(matches.object(), u"Item", &match, {Variant::Int(i)}), S_OK);
    Variant value;
    EXPECT_EQ(GetProperty(match.object(), u"Value", &value), S_OK);
    found.push_back({std::u16string(value.bstrVal.view()), IntOf(match.object(), u"FirstIndex"),
                     IntOf(match.object(), u"Length")});
  }
  return found;
}

TEST(AutomationTest, StringValuesShareTheirUnitsAndKnowWhereAStretchLies) {
  const BStr page(u"<b>x</b><b>yz</b>");
  // page is 17 units and "<b>x</b><b>" takes 11 of them, so units 11 and 12 are "yz".
  const BStr yz = page.Stretch(11, 2);
  EXPECT_TRUE(yz == u"yz");
  EXPECT_EQ(yz.OffsetIn(page), 11u);
  // A stretch of a stretch is still placed in the original: 11 + 1 = 12, with its count cut from 5
  // to the one unit left.
  EXPECT_EQ(yz.Stretch(1, 5).OffsetIn(page), 12u);
  // From offset 15, only units 15 and 16 of the 17 remain.
  EXPECT_TRUE(page.Stretch(15, 100) == u"b>");  // cut to what there is
  // A start past the end gives an empty value rather than a failure.
  EXPECT_TRUE(page.Stretch(99, 1) == u"");
  // Equal units elsewhere are no stretch, nor is the whole of a part, nor
  // an empty value.
  EXPECT_FALSE(BStr(u"yz").OffsetIn(page));
  EXPECT_FALSE(page.OffsetIn(yz));
  EXPECT_FALSE(page.Stretch(3, 0).OffsetIn(page));
  // Offset 0 below requires Variant::String to keep page's own units, and the whole of a value to
  // count as a stretch of itself.
  const Variant copy = Variant::String(page);
  EXPECT_EQ(copy.bstrVal.OffsetIn(page), 0u);
}

TEST(AutomationTest, CreationNeedsAnInitialisedApartmentOnTheCallingThread) {
  DispatchPtr re;
  EXPECT_EQ(CreateObject(u"VBScript.RegExp", &re), CO_E_NOTINITIALIZED);
  EXPECT_FALSE(re);

  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // A second CoInitialize on the same thread reports S_FALSE and needs its own CoUninitialize,
  // which the next line gives; one level stays open.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  EXPECT_EQ(CreateObject(u"VBScript.RegExp", &re), S_OK);
  EXPECT_TRUE(re);
  // A failed creation empties re even though it held an object.
  EXPECT_EQ(CreateObject(u"VBScript.NoSuchThing", &re), CO_E_CLASSSTRING);
  EXPECT_FALSE(re);

  // The apartment belongs to this thread only.
  HRESULT elsewhere = S_OK;
  // A new thread has no apartment of its own, so creation there fails even while this thread's
  // apartment is open.
  std::thread([&] {
    DispatchPtr other;
    elsewhere = CreateObject(u"VBScript.RegExp", &other);
  }).join();
  EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);

  // This closes the level opened at the first CoInitialize, so the apartment is gone.
  CoUninitialize();
  CoUninitialize();  // unbalanced: does nothing
  EXPECT_EQ(CreateObject(u"VBScript.RegExp", &re), CO_E_NOTINITIALIZED);
}

TEST(AutomationTest, RefusedCallsFailAndYieldNothing) {
  Apartment apartment;
  // "(a)" matches twice in "aa", so the collection's valid indexes are 0 and 1.
  DispatchPtr re = NewRegExp(u"(a)", {.global = true});
  Variant matches;
  ASSERT_EQ(CallMethod(re.get(), u"Execute", &matches, {Variant::String(u"aa")}), S_OK);
  IDispatch* collection = matches.object();
  ASSERT_NE(collection, nullptr);

  struct Case {
    const char* what;
    IDispatch* object;
    const char16_t* member;
    WORD kind;
    std::vector<Variant> args;
    HRESULT expected;
  };
  const Case cases[] = {
      {"unknown member", re.get(), u"Singleline", DISPATCH_PROPERTYPUT, {Variant::Bool(true)}, DISP_E_UNKNOWNNAME},
      {"unknown method", re.get(), u"Compile", DISPATCH_METHOD, {}, DISP_E_UNKNOWNNAME},
      {"null object", nullptr, u"Count", DISPATCH_PROPERTYGET, {}, E_POINTER},
      {"index past the end", collection, u"Item", DISPATCH_PROPERTYGET, {Variant::Int(2)}, DISP_E_BADINDEX},
      {"negative index", collection, u"Item", DISPATCH_PROPERTYGET, {Variant::Int(-1)}, DISP_E_BADINDEX},
      {"index of the wrong kind", collection, u"Item", DISPATCH_PROPERTYGET, {Variant::String(u"0")},
       DISP_E_TYPEMISMATCH},
      {"missing argument", re.get(), u"Execute", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
      {"subject of the wrong kind", re.get(), u"Test", DISPATCH_METHOD, {Variant::Int(1)}, DISP_E_TYPEMISMATCH},
      {"flag of the wrong kind", re.get(), u"Global", DISPATCH_PROPERTYPUT, {Variant::String(u"yes")},
       DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seeded with a value so that a call that fails but leaves result untouched is caught by the
    // VT_EMPTY check.
    Variant result = Variant::Int(7);
    HRESULT hr = E_FAIL;
    if (c.kind == DISPATCH_PROPERTYPUT) {
      // Every put case carries exactly one argument.
      hr = PutProperty(c.object, c.member, c.args[0]);
    } else if (c.args.empty()) {
      hr = c.kind == DISPATCH_METHOD ? CallMethod(c.object, c.member, &result) : GetProperty(c.object, c.member, &result);
    } else {
      hr = c.kind == DISPATCH_METHOD ? CallMethod(c.object, c.member, &result, {c.args[0]})
                                     : GetProperty(c.object, c.member, &result, {c.args[0]});
    }
    EXPECT_EQ(hr, c.expected);
    if (c.kind != DISPATCH_PROPERTYPUT) {
      EXPECT_EQ(result.vt, VT_EMPTY);
    }
  }
  // Nothing above disturbed the objects.
  EXPECT_EQ(IntOf(collection, u"Count"), 2);
}

TEST(RegExpTest, PropertiesStartFalseAndReadBackWhatWasWritten) {
  Apartment apartment;
  DispatchPtr re;
  ASSERT_EQ(CreateObject(u"VBScript.RegExp", &re), S_OK);
  // Each flag reads false before any write and true after one.
  for (const char16_t* flag : {u"IgnoreCase", u"Global", u"Multiline"}) {
    Variant v;
    ASSERT_EQ(GetProperty(re.get(), flag, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_FALSE(v.boolVal);
    ASSERT_EQ(PutProperty(re.get(), flag, Variant::Bool(true)), S_OK);
    ASSERT_EQ(GetProperty(re.get(), flag, &v), S_OK);
    EXPECT_TRUE(v.boolVal);
  }
  Variant pattern;
  ASSERT_EQ(PutProperty(re.get(), u"pattern", Variant::String(u"a|b")), S_OK);  // names ignore case
  ASSERT_EQ(GetProperty(re.get(), u"Pattern", &pattern), S_OK);
  EXPECT_EQ(pattern.bstrVal, u"a|b");
}

struct ExecuteCase {
  const char* what;
  std::u16string pattern;
  Options options;
  std::u16string subject;
  std::vector<Found> expected;
};

class ExecuteTest : public testing::TestWithParam<ExecuteCase> {};

// Each case opens its own apartment and component, so no state passes between cases.
TEST_P(ExecuteTest, FindsTheExpectedMatches) {
  Apartment apartment;
  const ExecuteCase& c = GetParam();
  DispatchPtr re = NewRegExp(c.pattern, c.options);
  EXPECT_EQ(Execute(re.get(), c.subject), c.expected);
}

// Worked cases: with U+1F600 as two units, U+540D sits at index 2 and "U+540D followed by a dot"
// takes the whole pair, giving length 3. x* on "a, U+1F600, b" gives empty matches at 0, 1, 3 and
// 4, never at 2 inside the pair. a* on "aab" gives "aa", then empty at 2 and 3. \w+$ finds nothing
// in "ab\ncd\n" because the final line feed follows cd. gtest names allow no spaces, so cases are
// named by index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteTest,
    testing::Values(
        ExecuteCase{"first match only without Global", u"a.", {}, u"xa1a2", {{u"a1", 1, 2}}},
        ExecuteCase{"every match with Global", u"a.", {.global = true}, u"xa1a2", {{u"a1", 1, 2}, {u"a2", 3, 2}}},
        ExecuteCase{"letter case counts by default", u"ab", {.global = true}, u"AB ab", {{u"ab", 3, 2}}},
        ExecuteCase{"IgnoreCase", u"ab", {.ignoreCase = true, .global = true}, u"AB ab",
                    {{u"AB", 0, 2}, {u"ab", 3, 2}}},
        ExecuteCase{"^ and $ at line ends with Multiline", u"^\\w+$", {.global = true, .multiline = true},
                    u"ab\ncd", {{u"ab", 0, 2}, {u"cd", 3, 2}}},
        ExecuteCase{"$ only at the very end without Multiline", u"\\w+$", {.global = true}, u"ab\ncd\n", {}},
        ExecuteCase{"the dot stops at a line feed", u"a.*", {}, u"a1\r\nb", {{u"a1\r", 0, 3}}},
        ExecuteCase{"lazy class over line breaks", u"<([\\s|\\S]*?)>", {.global = true}, u"<a\r\nb><c>",
                    {{u"<a\r\nb>", 0, 6}, {u"<c>", 6, 3}}},
        ExecuteCase{"indexes count UTF-16 units", u"\u540d.", {.global = true}, u"\U0001F600\u540d\U0001F600x",
                    {{u"\u540d\U0001F600", 2, 3}}},
        ExecuteCase{"empty matches step over a surrogate pair whole", u"x*", {.global = true}, u"a\U0001F600b",
                    {{u"", 0, 0}, {u"", 1, 0}, {u"", 3, 0}, {u"", 4, 0}}},
        ExecuteCase{"an empty match after a non-empty one", u"a*", {.global = true}, u"aab",
                    {{u"aa", 0, 2}, {u"", 2, 0}, {u"", 3, 0}}},
        ExecuteCase{"\\u escapes", u"\\u4e2d", {}, u"x\u4e2d", {{u"\u4e2d", 1, 1}}},
        ExecuteCase{"backreference to an unset group matches empty", u"(a)?\\1b", {}, u"b", {{u"b", 0, 1}}},
        ExecuteCase{"an empty class matches nothing", u"[]a|b", {.global = true}, u"ab", {{u"b", 1, 1}}},
        ExecuteCase{"a lone surrogate does not stop matching", u"a.b", {.global = true},
                    std::u16string(u"a") + char16_t(0xD800) + u"b a" + char16_t(0xDC00) + u"b",
                    {{u"a\uFFFDb", 0, 3}, {u"a\uFFFDb", 4, 3}}}),
    [](const testing::TestParamInfo<ExecuteCase>& info) { return "Case" + std::to_string(info.index); });

TEST(RegExpTest, SubMatchesGiveEveryGroupAndEmptyForAnUnsetOne) {
  Apartment apartment;
  // Group 2 is optional and x is absent from "ab", so groups 1 and 3 are set and group 2 is not.
  DispatchPtr re = NewRegExp(u"(a)(x)?(b)");
  Variant matches;
  ASSERT_EQ(CallMethod(re.get(), u"Execute", &matches, {Variant::String(u"ab")}), S_OK);
  Variant match;
  ASSERT_EQ(GetProperty(matches.object(), u"Item", &match, {Variant::Int(0)}), S_OK);
  Variant groups;
  ASSERT_EQ(GetProperty(match.object(), u"SubMatches", &groups), S_OK);
  EXPECT_EQ(IntOf(groups.object(), u"Count"), 3);
  Variant v;
  ASSERT_EQ(GetProperty(groups.object(), u"Item", &v, {Variant::Int(0)}), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(v.bstrVal, u"a");
  ASSERT_EQ(GetProperty(groups.object(), u"Item", &v, {Variant::Int(1)}), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // An index given as the double 2.0 is accepted as index 2.
  ASSERT_EQ(GetProperty(groups.object(), u"Item", &v, {Variant::Double(2.0)}), S_OK);
  EXPECT_EQ(v.bstrVal, u"b");
  EXPECT_EQ(GetProperty(groups.object(), u"Item", &v, {Variant::Int(3)}), DISP_E_BADINDEX);

  // The collection outlives the component and a later Execute.
  re.reset();
  // Count can still be read after the component is released, so the collection holds what it needs
  // by itself.
  EXPECT_EQ(IntOf(matches.object(), u"Count"), 1);
}

struct ReplaceCase {
  std::u16string pattern;
  bool global;
  std::u16string subject;
  std::u16string replacement;
  std::u16string expected;
};

// Worked cases: an unset group ($2) gives nothing, so "$2$1$1" on the match "a" yields "aa". $0, a
// group past the last ($3) and a trailing $ stay literal. $` and $' give the text before and after
// the match, "a" and "c". x* on "ab" matches empty at 0, 1 and 2, giving "-a-b-". Without Global,
// only the first number changes.
TEST(RegExpTest, ReplaceExpandsGroupsWholeMatchAndDollar) {
  Apartment apartment;
  const ReplaceCase cases[] = {
      {u"(\\d+)", true, u"a1b22", u"<$1>", u"a<1>b<22>"},
      {u"(\\d+)", false, u"a1b22", u"<$1>", u"a<1>b22"},
      {u"\\d", true, u"a1b2", u"[$&]", u"a[1]b[2]"},
      {u"\\d", true, u"a1", u"$$", u"a$"},
      {u"(a)(x)?", true, u"ab", u"$2$1$1", u"aab"},
      {u"(a)", true, u"ab", u"$0$3$", u"$0$3$b"},
      {u"b", true, u"abc", u"[$`|$']", u"a[a|c]c"},
      {u"x*", true, u"ab", u"-", u"-a-b-"},
      {u"q", true, u"abc", u"-", u"abc"},
  };
  for (const ReplaceCase& c : cases) {
    DispatchPtr re = NewRegExp(c.pattern, {.global = c.global});
    Variant out;
    ASSERT_EQ(CallMethod(re.get(), u"Replace", &out, {Variant::String(c.subject), Variant::String(c.replacement)}),
              S_OK);
    EXPECT_EQ(out.bstrVal, c.expected) << std::string(c.replacement.begin(), c.replacement.end());
  }
}

TEST(RegExpTest, TestTellsWhetherAnythingMatches) {
  Apartment apartment;
  // ^b finds the b only after the line feed, which needs Multiline.
  DispatchPtr re = NewRegExp(u"^b", {.multiline = true});
  Variant v;
  ASSERT_EQ(CallMethod(re.get(), u"Test", &v, {Variant::String(u"a\nb")}), S_OK);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_TRUE(v.boolVal);
  // The flag change takes effect on the very next call, with the same pattern.
  ASSERT_EQ(PutProperty(re.get(), u"Multiline", Variant::Bool(false)), S_OK);
  ASSERT_EQ(CallMethod(re.get(), u"Test", &v, {Variant::String(u"a\nb")}), S_OK);
  EXPECT_FALSE(v.boolVal);
}

TEST(RegExpTest, ARefusedPatternFailsEveryMatchingCallUntilItIsFixed) {
  Apartment apartment;
  // The unclosed group makes the pattern refused.
  DispatchPtr re = NewRegExp(u"a(b");
  for (const char16_t* method : {u"Execute", u"Test"}) {
    // Seeded so that a failing call which left out untouched would show.
    Variant out = Variant::Int(1);
    EXPECT_EQ(CallMethod(re.get(), method, &out, {Variant::String(u"ab")}), DISP_E_EXCEPTION);
    EXPECT_EQ(out.vt, VT_EMPTY);
  }
  Variant out;
  EXPECT_FALSE(SUCCEEDED(CallMethod(re.get(), u"Replace", &out, {Variant::String(u"ab"), Variant::String(u"")})));
  // Writing a valid pattern is enough to make the object usable again.
  ASSERT_EQ(PutProperty(re.get(), u"Pattern", Variant::String(u"a(b)")), S_OK);
  EXPECT_EQ(Execute(re.get(), u"ab"), (std::vector<Found>{{u"ab", 0, 2}}));
}

TEST(RegExpTest, ARunawayPatternEndsAsNoMatch) {
  Apartment apartment;
  DispatchPtr re = NewRegExp(u"(a+)+$", {.global = true});
  // Nested repeats over 30 a's before a b try a number of ways that grows with each a. The call
  // still succeeds, with no matches instead of an error.
  EXPECT_EQ(Execute(re.get(), std::u16string(30, u'a') + u"b"), std::vector<Found>{});
  // The object stays usable.
  EXPECT_EQ(Execute(re.get(), u"aa"), (std::vector<Found>{{u"aa", 0, 2}}));
}

// A collection keeps the subject it was handed and gives its matches and
// groups as stretches of it; a subject it had to repair is its own copy.
TEST(RegExpTest, MatchesAreStretchesOfTheSubjectHandedIn) {
  Apartment apartment;
  DispatchPtr re = NewRegExp(u"b(c)", {.global = true});
  // The literal is split after \xD800 so that "bc" is not read as more hex digits of the escape.
  for (const std::u16string& text : {std::u16string(u"abcabc"), std::u16string(u"abc\xD800" u"bc")}) {
    const bool repaired = text.find(u'\xD800') != std::u16string::npos;
    const Variant subject = Variant::String(text);
    Variant matches;
    ASSERT_EQ(CallMethod(re.get(), u"Execute", &matches, {subject}), S_OK);
    ASSERT_EQ(IntOf(matches.object(), u"Count"), 2);
    Variant match;
    // Item 1 is the second "bc", at index 4, with its group c at 5. The text with a lone surrogate
    // has the same indexes.
    ASSERT_EQ(GetProperty(matches.object(), u"Item", &match, {Variant::Int(1)}), S_OK);
    Variant value;
    ASSERT_EQ(GetProperty(match.object(), u"Value", &value), S_OK);
    Variant groups;
    ASSERT_EQ(GetProperty(match.object(), u"SubMatches", &groups), S_OK);
    Variant group;
    ASSERT_EQ(GetProperty(groups.object(), u"Item", &group, {Variant::Int(0)}), S_OK);
    EXPECT_TRUE(value.bstrVal == u"bc");
    EXPECT_TRUE(group.bstrVal == u"c");
    if (repaired) {
      // The lone surrogate made the collection repair the subject into its own copy, so its
      // matches are not stretches of the caller's value.
      EXPECT_FALSE(value.bstrVal.OffsetIn(subject.bstrVal));
    } else {
      EXPECT_EQ(value.bstrVal.OffsetIn(subject.bstrVal), 4u);
      EXPECT_EQ(group.bstrVal.OffsetIn(subject.bstrVal), 5u);
    }
  }
}

// Every character of a subject with lone surrogates scattered anywhere, block
// edges of the subject scan included: a lone one matches as U+FFFD, a pair as
// one character, and every index still counts the caller's units.
TEST(RegExpTest, LoneSurrogatesAnywhereMatchAsReplacementCharacters) {
  Apartment apartment;
  DispatchPtr re = NewRegExp(u".", {.global = true});
  std::mt19937 random(13);
  const char16_t kUnits[] = {u'a', u'\u540d', 0xD83D, 0xDE00, 0xDBFF, 0xDC00, u'\uFFFD', u'\uD7FF', u'\uE000'};
  for (int round = 0; round < 300; ++round) {
    // Subjects of 1 to 200 units have 1 to 3 units overwritten. Neighbours may form a pair such as
    // D83D DE00 or stay lone. D7FF and E000 lie just outside the surrogate range, and a literal
    // U+FFFD must read back as itself.
    std::u16string subject(1 + random() % 200, u'a');
    // A few odd units in plain text, so that one may be alone in its block.
    for (int k = random() % 3; k >= 0; --k) subject[random() % subject.size()] = kUnits[random() % std::size(kUnits)];
    std::vector<Found> expected;
    for (std::size_t i = 0; i < subject.size(); ++i) {
      const char16_t c = subject[i];
      // At the end, next is taken as 'a', so a final high surrogate counts as lone.
      const char16_t next = i + 1 < subject.size() ? subject[i + 1] : u'a';
      if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
        // A pair is one match of two units, and i skips its low half.
        expected.push_back({subject.substr(i, 2), static_cast<int>(i), 2});
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        expected.push_back({u"\uFFFD", static_cast<int>(i), 1});
      } else {
        expected.push_back({std::u16string(1, c), static_cast<int>(i), 1});
      }
    }
    ASSERT_EQ(Execute(re.get(), subject), expected) << "round " << round;
  }
}

TEST(RegExpTest, AMatchThatNeedsADeepStackStillMatches) {
  Apartment apartment;
  // Every repetition of the group leaves a place to go back to: far more
  // than a small stack holds.
  std::u16string subject;
  for (int i = 0; i < 20000; ++i) subject += u"ab";
  subject += u"c";
  DispatchPtr re = NewRegExp(u"(?:a|(b))*c", {.global = true});
  // The whole subject of 40001 units must come back as one match.
  EXPECT_EQ(Execute(re.get(), subject), (std::vector<Found>{{subject, 0, static_cast<int>(subject.size())}}));
}

TEST(RegExpTest, LazyCaptureSpansALargePage) {
  Apartment apartment;
  // 10 M characters in lines with bare line feeds; one capture covers all of
  // it, and a second pair follows.
  std::u16string line = u"<td>\u540d\u79f0 item</td>\n";
  std::u16string body;
  while (body.size() < 10 * 1024 * 1024) body += line;
  const std::u16string page = u"L" + body + u"R xLyR";
  // The line holds no l or r of either case, so with IgnoreCase the lazy group stops only at the R
  // after body. The trailing " xLyR" then gives the second match, "LyR".
  DispatchPtr re = NewRegExp(u"L([\\s|\\S]*?)R", {.ignoreCase = true, .global = true, .multiline = true});
  Variant matches;
  ASSERT_EQ(CallMethod(re.get(), u"Execute", &matches, {Variant::String(page)}), S_OK);
  ASSERT_EQ(IntOf(matches.object(), u"Count"), 2);
  Variant match;
  ASSERT_EQ(GetProperty(matches.object(), u"Item", &match, {Variant::Int(0)}), S_OK);
  // The first match is L, then body, then R, hence body.size() + 2.
  EXPECT_EQ(IntOf(match.object(), u"Length"), static_cast<int>(body.size() + 2));
  Variant groups;
  ASSERT_EQ(GetProperty(match.object(), u"SubMatches", &groups), S_OK);
  Variant first;
  ASSERT_EQ(GetProperty(groups.object(), u"Item", &first, {Variant::Int(0)}), S_OK);
  EXPECT_TRUE(first.bstrVal == body);
}

}  // namespace
