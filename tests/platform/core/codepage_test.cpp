// Code-page conversion between code page 936, UTF-8 and UTF-16.
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvane {

namespace {

// Raw bytes are written as escapes: narrow literals are compiled into code
// page 936.
struct DecodeCase {
  const char* name;
  unsigned codePage;
  std::string bytes;
  int count;  // -1: zero-terminated
  std::u16string expected;
};

// Failure messages show the case name instead of a dump of the raw bytes and units.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Each case runs three calls in turn: a size query, a call with a buffer of exactly that size, and
// a call with a buffer one unit short.
TEST_P(DecodeTest, SizeQueryThenExactBufferThenTooSmall) {
  const DecodeCase& c = GetParam();
  // `n` counts UTF-16 units, and it includes the terminator when `count` is -1. For example,
  // "a\xD6\xD0" with -1 gives 3.
  const int n = static_cast<int>(c.expected.size());
  // A null buffer with size 0 asks only for the number of units needed.
  ASSERT_EQ(MultiByteToWideChar(c.codePage, 0, c.bytes.c_str(), c.count, nullptr, 0), n);

  // One unit more than needed: the call must not write past what it returns.
  std::u16string out(static_cast<std::size_t>(n) + 1, u'\x7777');
  ASSERT_EQ(MultiByteToWideChar(c.codePage, 0, c.bytes.c_str(), c.count, out.data(), n), n);
  EXPECT_EQ(out.substr(0, static_cast<std::size_t>(n)), c.expected);
  // The sentinel `\x7777` still sits at index `n`, so nothing was written past the returned
  // length.
  EXPECT_EQ(out[static_cast<std::size_t>(n)], u'\x7777');

  // (A size of 0 would be a size query.)
  if (n > 1) {
    // A buffer one unit short must fail with 0 rather than return a truncated result. When `n` is
    // 1 this call would pass size 0, which is a size query, so the guard skips it.
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.bytes.c_str(), c.count, out.data(), n - 1), 0);
  }
}

// GbkBadTrailKeepsNextCharacter: 0x00 cannot follow lead byte 0xD6, so only the lead byte becomes
// U+FFFD. The zero and "A" then decode as characters of their own, giving 3 units.
const DecodeCase kDecodeCases[] = {
    {"GbkCharacter", CP_GBK, "\xD6\xD0", 2, u"\u4E2D"},
    {"GbkEuroAt80", CP_GBK, "\x80", 1, u"\u20AC"},
    {"GbkTerminatedCountsTerminator", CP_GBK, "a\xD6\xD0", -1, std::u16string(u"a\u4E2D\0", 3)},
    {"GbkExplicitCountStopsShort", CP_GBK, "ab\xD6\xD0", 2, u"ab"},
    {"GbkCutOffLeadByte", CP_GBK, "a\xD6", 2, u"a\uFFFD"},
    {"GbkBadTrailKeepsNextCharacter", CP_GBK, std::string("\xD6\0A", 3), 3, std::u16string(u"\uFFFD\0A", 3)},
    {"Utf8Character", CP_UTF8, "\xE4\xB8\xAD", 3, u"\u4E2D"},
    {"Utf8Supplementary", CP_UTF8, "\xF0\x9F\x98\x80", 4, u"\U0001F600"},
    {"Utf8EmbeddedZeroStays", CP_UTF8, std::string("a\0b", 3), 3, std::u16string(u"a\0b", 3)},
    {"Utf8TerminatedCountsTerminator", CP_UTF8, "ab", -1, std::u16string(u"ab\0", 3)},
    {"Utf8InvalidBytesSubstituted", CP_UTF8, "a\xC3(\xFFz", 5, u"a\uFFFD(\uFFFDz"},
    {"Utf8CutOffSequence", CP_UTF8, "a\xE4\xB8", 3, u"a\uFFFD"},
};

// The case name becomes the test-name suffix, so every name must be unique and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  unsigned codePage;
  DWORD flags;
  std::u16string units;
  int count;  // -1: zero-terminated
  std::string expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, SizeQueryThenExactBufferThenTooSmall) {
  const EncodeCase& c = GetParam();
  const int n = static_cast<int>(c.expected.size());
  // The null default character and null used-flag pointer ask for nothing but the byte count.
  ASSERT_EQ(WideCharToMultiByte(c.codePage, c.flags, c.units.c_str(), c.count, nullptr, 0, nullptr, nullptr), n);

  std::string out(static_cast<std::size_t>(n) + 1, '\x77');
  ASSERT_EQ(WideCharToMultiByte(c.codePage, c.flags, c.units.c_str(), c.count, out.data(), n, nullptr, nullptr), n);
  EXPECT_EQ(out.substr(0, static_cast<std::size_t>(n)), c.expected);
  EXPECT_EQ(out[static_cast<std::size_t>(n)], '\x77');

  if (n > 1) {
    EXPECT_EQ(
        WideCharToMultiByte(c.codePage, c.flags, c.units.c_str(), c.count, out.data(), n - 1, nullptr, nullptr), 0);
  }
}

// Without WC_COMPOSITECHECK, "e" plus U+0301 stays two characters, and the unmappable mark becomes
// "?". With the flag, the pair composes to one GBK character (bytes A8 A6). ComposesTwoMarksInTurn
// composes "u", then U+0308, then U+0301 into a single character. A pair whose composite is not in
// GBK keeps its base letter and turns only the mark into "?".
const EncodeCase kEncodeCases[] = {
    {"GbkCharacter", CP_GBK, 0, u"\u4E2D", 1, "\xD6\xD0"},
    {"GbkEuroTo80", CP_GBK, 0, u"\u20AC", 1, "\x80"},
    {"GbkTerminatedCountsTerminator", CP_GBK, 0, u"a\u4E2D", -1, std::string("a\xD6\xD0\0", 4)},
    {"GbkUnmappableBecomesQuestionMark", CP_GBK, 0, u"a\u0E01b", 3, "a?b"},
    {"GbkLoneSurrogateBecomesQuestionMark", CP_GBK, 0, u"a\xD800", 2, "a?"},
    {"GbkMarkLeftAloneWithoutCheck", CP_GBK, 0, u"e\u0301", 2, "e?"},
    // Invisible characters the code page cannot hold are no exception.
    {"GbkInvisibleAloneBecomesQuestionMark", CP_GBK, 0, u"\uFEFF", 1, "?"},
    {"GbkInvisibleLastBecomesQuestionMark", CP_GBK, 0, u"a\u200C", 2, "a?"},
    {"GbkInvisibleLastWhileComposing", CP_GBK, WC_COMPOSITECHECK, u"e\u0301\u00AD", 3, "\xA8\xA6?"},
    {"ComposesAcuteE", CP_GBK, WC_COMPOSITECHECK, u"xe\u0301y", 4, "x\xA8\xA6y"},
    {"ComposesVoicedKana", CP_GBK, WC_COMPOSITECHECK, u"\u304B\u3099", 2, "\xA4\xAC"},
    {"ComposesTwoMarksInTurn", CP_GBK, WC_COMPOSITECHECK, u"u\u0308\u0301", 3, "\xA8\xB6"},
    {"KeepsPairWhoseCompositeIsNotInGbk", CP_GBK, WC_COMPOSITECHECK, u"m\u0301", 2, "m?"},
    {"KeepsLeadingMark", CP_GBK, WC_COMPOSITECHECK, u"\u0301e", 2, "?e"},
    {"KeepsCompatibilityIdeograph", CP_GBK, WC_COMPOSITECHECK, u"\uF92C", 1, "\xFD\x9C"},
    {"ComposesInTerminatedSource", CP_GBK, WC_COMPOSITECHECK, u"e\u0301", -1, std::string("\xA8\xA6\0", 3)},
    {"Utf8Character", CP_UTF8, 0, u"\u4E2D", 1, "\xE4\xB8\xAD"},
    {"Utf8Supplementary", CP_UTF8, 0, u"\U0001F600", 2, "\xF0\x9F\x98\x80"},
    {"Utf8EmbeddedZeroStays", CP_UTF8, 0, std::u16string(u"a\0b", 3), 3, std::string("a\0b", 3)},
    {"Utf8LoneSurrogateSubstituted", CP_UTF8, 0, u"a\xDC00", 2, "a\xEF\xBF\xBD"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller-supplied default character replaces the unmappable U+0E01, and it may be two bytes
// long. `used` reports whether any substitution happened: it is 0 when every unit mapped.
TEST(WideCharToMultiByteTest, CallerDefaultCharacterAndUsedFlag) {
  struct Case {
    std::u16string units;
    const char* defaultChar;
    std::string expected;
    BOOL used;
  } cases[] = {
      {u"a\u0E01", "*", "a*", 1},
      {u"a\u0E01", "\xA1\xEF", "a\xA1\xEF", 1},  // a double-byte default character
      {u"a\u0E01", nullptr, "a?", 1},
      {u"a\u4E2D", "*", "a\xD6\xD0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    char out[8] = {};
    // Starting at -1 shows that the call really writes `used`, whether the result is 0 or 1.
    BOOL used = -1;
    // The count of 2 converts both units of each case. The 8-byte buffer holds any of the expected
    // results.
    ASSERT_EQ(WideCharToMultiByte(CP_GBK, 0, c.units.data(), 2, out, sizeof out, c.defaultChar, &used),
              static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(out, c.expected.size()), c.expected);
    EXPECT_EQ(used, c.used);
  }
}

// Each call returns 0 because of exactly one bad argument. The faults are: a code page other than
// CP_GBK or CP_UTF8, a count of 0 or below -1, a null source, a negative buffer size, a null
// buffer with a nonzero size, or an unaccepted flag value.
TEST(ConversionArgumentsTest, BadArgumentsFail) {
  char16_t wide[8];
  char narrow[8];
  BOOL used = 0;
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, "a", 0, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, "a", -2, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, nullptr, 1, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, "a", 1, wide, -1), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, "a", 1, nullptr, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0x8, "a", 1, wide, 8), 0);

  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"a", 1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, u"a", 0, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, nullptr, 1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0, u"a", 1, nullptr, 8, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_GBK, 0x80, u"a", 1, narrow, 8, nullptr, nullptr), 0);
  // UTF-8 holds every character: no flags, no default character.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_COMPOSITECHECK, u"a", 1, narrow, 8, nullptr, nullptr), 0);
  // The same holds for a default character or a used-flag pointer when the target is UTF-8.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used), 0);
}

// Every double-byte code of the code page, one after another: a source far
// larger than any internal buffer.
std::string AllDoubleByteCodes() {
  // Lead bytes run over 0x81–0xFE (126 values) and trail bytes over 0x40–0xFE without 0x7F (190
  // values). That gives 23940 codes, or 47880 bytes.
  std::string bytes;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      bytes += static_cast<char>(lead);
      bytes += static_cast<char>(trail);
    }
  }
  return bytes;
}

// Two-call conversion: a size query, then a fill of exactly that size. When `n` is 0 (empty input
// or failure) the second call is skipped, since a size of 0 would make it a size query. The result
// stays empty.
std::u16string Decode(unsigned codePage, const std::string& bytes) {
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// The same two-call pattern for encoding, with no default character and no used flag.
std::string Encode(unsigned codePage, DWORD flags, const std::u16string& units) {
  int n = WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  if (n > 0) {
    WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()), out.data(), n, nullptr,
                        nullptr);
  }
  return out;
}

TEST(RoundTripTest, LargeTextThroughUtf16AndUtf8) {
  const std::string gbk = AllDoubleByteCodes();
  const std::u16string wide = Decode(CP_GBK, gbk);
  // 47880 bytes must give 23940 units, and none of them may be U+FFFD.
  ASSERT_EQ(wide.size(), gbk.size() / 2);  // every code is one character
  EXPECT_EQ(wide.find(u'\uFFFD'), std::u16string::npos);

  // UTF-16 to UTF-8 and back must be lossless. Re-encoding to GBK must rebuild the original bytes,
  // and WC_COMPOSITECHECK is expected to leave this text unchanged.
  const std::string utf8 = Encode(CP_UTF8, 0, wide);
  EXPECT_EQ(Decode(CP_UTF8, utf8), wide);
  EXPECT_EQ(Encode(CP_GBK, 0, wide), gbk);
  EXPECT_EQ(Encode(CP_GBK, WC_COMPOSITECHECK, wide), gbk);
}

TEST(ThreadSafetyTest, ThreadsConvertAtOnce) {
  // Each thread alternates code pages and leaves unfinished input behind (a
  // cut-off sequence), so converter state shared between threads or left
  // over from an earlier call would show as a wrong result.
  const std::string gbk = AllDoubleByteCodes() + "\xD6";
  const std::u16string wide = Decode(CP_GBK, gbk);
  // The cut-off "\xE4\xB8" likewise ends `wideFromUtf8` with U+FFFD.
  const std::string utf8 = Encode(CP_UTF8, 0, wide) + "\xE4\xB8";
  const std::u16string wideFromUtf8 = Decode(CP_UTF8, utf8);
  const std::u16string marked = wide + u"e\u0301";
  // The expected outputs are computed once on the main thread before any worker starts.
  const std::string composed = Encode(CP_GBK, WC_COMPOSITECHECK, marked);

  constexpr int kThreads = 6;
  // Each thread writes only its own counter, so the counts need no locking. `t` is captured by
  // value so each lambda keeps its own index.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        if (Decode(CP_GBK, gbk) != wide) ++mismatches[t];
        if (Decode(CP_UTF8, utf8) != wideFromUtf8) ++mismatches[t];
        if (Encode(CP_GBK, WC_COMPOSITECHECK, marked) != composed) ++mismatches[t];
      }
    });
  }
  // All threads are joined before the counters are read.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// The whole-text pair against the two-call conversion of the text up to its
// first zero, over generated texts rich in zeros, lead bytes without trail
// bytes, cut-off UTF-8, lone surrogates and characters 936 lacks. A one-pass
// room too small for the worst case, or a zero treated differently in one
// direction, shows here.
TEST(WholeTextTest, MatchesTheTwoCallConversionUpToTheFirstZero) {
  // The fixed seed makes every run generate the same 20000 texts.
  std::mt19937 random(936);
  const unsigned char bytePool[] = {0,    'a',  0x80, 0x81, 0xFE, 0xFF, 0x40, 0x7F, 0xA1,
                                    0xD6, 0xD0, 0xE4, 0xB8, 0xAD, 0xC3, 0xED, 0xA0, 0xF4};
  const char16_t unitPool[] = {0, u'a', 0xD800, 0xDC00, 0x4E2D, 0x20AC, 0xFFFD, 0x00E9, 0x0301, 0xFEFF, 0x200B, 0x10};
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 8, so empty texts are covered too.
    const int length = static_cast<int>(random() % 9);
    std::string bytes;
    std::u16string units;
    for (int j = 0; j < length; ++j) {
      // About one position in three takes any byte or unit. The rest come from pools rich in
      // zeros, lead bytes, surrogates and unmappable characters.
      const bool any = random() % 3 == 0;
      bytes += static_cast<char>(any ? random() % 256 : bytePool[random() % sizeof bytePool]);
      units += static_cast<char16_t>(any ? random() % 65536 : unitPool[random() % std::size(unitPool)]);
    }
    // When there is no zero, `find` returns npos and the whole text is kept.
    const std::string bytesToZero = bytes.substr(0, bytes.find('\0'));
    const std::u16string unitsToZero = units.substr(0, units.find(u'\0'));
    for (unsigned codePage : {CP_GBK, CP_UTF8}) {
      SCOPED_TRACE(testing::Message() << "code page " << codePage << ", text " << i);
      const std::u16string decoded = CodePageToUtf16(codePage, bytes);
      ASSERT_EQ(decoded, Decode(codePage, bytesToZero));
      ASSERT_EQ(decoded.find(u'\0'), std::u16string::npos);
      const std::string encoded = Utf16ToCodePage(codePage, units);
      ASSERT_EQ(encoded, Encode(codePage, 0, unitsToZero));
      ASSERT_EQ(encoded.find('\0'), std::string::npos);
    }
  }
}

TEST(WholeTextTest, EmptyForAnEmptyTextAndForAnUnknownCodePage) {
  EXPECT_EQ(CodePageToUtf16(CP_GBK, ""), u"");
  // A leading zero ends the text at once, so the result is empty.
  EXPECT_EQ(CodePageToUtf16(CP_GBK, std::string_view("\0ab", 3)), u"");
  EXPECT_EQ(Utf16ToCodePage(CP_UTF8, u""), "");
  // A code page other than the two supported ones gives an empty result, not an error value.
  EXPECT_EQ(CodePageToUtf16(1252, "abc"), u"");
  EXPECT_EQ(Utf16ToCodePage(1252, u"abc"), "");
  // A long text takes the one pass; its worst case for UTF-8 is three bytes
  // a unit.
  const std::u16string chinese(100000, u'\u4E2D');
  // Each U+4E2D takes 3 UTF-8 bytes, so 100000 units give 300000 bytes.
  EXPECT_EQ(Utf16ToCodePage(CP_UTF8, chinese).size(), 300000u);
  EXPECT_EQ(CodePageToUtf16(CP_UTF8, Utf16ToCodePage(CP_UTF8, chinese)), chinese);
  // The same long text must survive a round trip through code page 936.
  EXPECT_EQ(CodePageToUtf16(CP_GBK, Utf16ToCodePage(CP_GBK, chinese)), chinese);
}

}  // namespace

}  // namespace quorvane
