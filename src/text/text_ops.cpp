// The text primitives. The scanning ones share one character walk: a byte of
// 0x80 or above starts a two-byte character whatever follows it.
#include "text/text_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Byte = unsigned char;

constexpr Byte kFullWidthSpaceByte = 0xA1;  // the full-width space is A1 A1

inline Byte At(TextView t, std::size_t i) { return static_cast<Byte>(t[i]); }
inline bool IsLeadByte(Byte b) { return b >= 0x80; }
inline Byte FoldAscii(Byte b) { return (b >= 'A' && b <= 'Z') ? static_cast<Byte>(b + 0x20) : b; }

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where the run of lead bytes that ends just before c begins, looking no
// further back than `from`. The position after any byte below 0x80 is a
// character start (that byte is either a character or a second byte), so c
// is a character start exactly when the run has an even length.
inline bool IsCharacterStart(TextView text, std::size_t from, std::size_t c) {
  std::size_t k = c;
  while (k > from && IsLeadByte(At(text, k - 1))) --k;
  return (c - k) % 2 == 0;
}

// Whether the text's last byte is a lead byte that a walk from `from` meets
// as a character start.
inline bool IsCutOffFrom(TextView text, std::size_t from) {
  const std::size_t last = text.size() - 1;
  return last >= from && IsLeadByte(At(text, last)) && IsCharacterStart(text, from, last);
}

// A sub-text (not empty) made ready for a search that reads every byte of the
// text a bounded number of times, whatever the text and the sub-text.
//
// A search first looks for places where the sub-text's first and last bytes
// both stand (with memchr on the first byte while that byte is rare,
// sixteen places at a time otherwise) and compares the whole sub-text only
// there: on ordinary texts that finds a match at close to memory speed. A
// sub-text that nearly matches everywhere ("a" many times, then "b", over a
// text of "a") would make those comparisons cost the product of the two
// lengths, so once they have cost more than a few times the bytes passed, the
// search goes on with the Knuth-Morris-Pratt automaton over bytes instead,
// which reads each byte once. Letter case is folded when asked.
struct Pattern {
  TextView sub;
  bool foldCase = false;
  // The first and last bytes as the block scan compares them: a letter in
  // lower case when folding, with kCaseBit or-ed into the text's byte.
  Byte firstKey = 0;
  Byte firstMask = 0;
  Byte lastKey = 0;
  Byte lastMask = 0;

  // Border(i): the length of the longest proper prefix of the first i + 1
  // bytes that is also their suffix (compared folded when folding). Built
  // only when a search turns to the automaton. Kept in place for the short
  // sub-texts that are the rule; a longer one has storage of its own.
  static constexpr std::size_t kShort = 32;
  bool hasBorders = false;
  std::size_t shortBorder[kShort];
  std::vector<std::size_t> longBorder;

  std::size_t Border(std::size_t i) const { return sub.size() <= kShort ? shortBorder[i] : longBorder[i]; }
  Byte Key(Byte b) const { return foldCase ? FoldAscii(b) : b; }
  Byte KeyAt(std::size_t i) const { return Key(At(sub, i)); }
};

constexpr Byte kCaseBit = 0x20;

inline bool IsAsciiLetter(Byte b) { return FoldAscii(b) >= 'a' && FoldAscii(b) <= 'z'; }

Pattern MakePattern(TextView sub, bool foldCase) {
  Pattern p;
  p.sub = sub;
  p.foldCase = foldCase;
  // Or-ing the case bit into a byte gives a lower-case letter exactly for
  // that letter in either case, so the block scan needs no second compare.
  auto key = [foldCase](Byte b, Byte& key, Byte& mask) {
    mask = foldCase && IsAsciiLetter(b) ? kCaseBit : 0;
    key = static_cast<Byte>(b | mask);
  };
  key(At(sub, 0), p.firstKey, p.firstMask);
  key(At(sub, sub.size() - 1), p.lastKey, p.lastMask);
  return p;
}

void BuildBorders(Pattern& p) {
  if (p.hasBorders) return;
  p.hasBorders = true;
  const TextView sub = p.sub;
  if (sub.size() > Pattern::kShort) p.longBorder.resize(sub.size());
  std::size_t* border = sub.size() > Pattern::kShort ? p.longBorder.data() : p.shortBorder;
  border[0] = 0;
  for (std::size_t i = 1, k = 0; i < sub.size(); ++i) {
    const Byte b = p.KeyAt(i);
    while (k > 0 && p.KeyAt(k) != b) k = border[k - 1];
    if (p.KeyAt(k) == b) ++k;
    border[i] = k;
  }
}

// Whether the sub-text stands at `at`, compared whole. The first and last
// bytes have been compared already.
inline bool SameAt(const Pattern& p, const char* at) {
  if (p.sub.size() <= 2) return true;
  if (!p.foldCase) return std::memcmp(at + 1, p.sub.data() + 1, p.sub.size() - 2) == 0;
  for (std::size_t i = 1; i + 1 < p.sub.size(); ++i) {
    const Byte a = static_cast<Byte>(at[i]);
    const Byte b = At(p.sub, i);
    if (a != b && FoldAscii(a) != FoldAscii(b)) return false;
  }
  return true;
}

// The first offset from `from` to `last` (inclusive) where the sub-text's
// first and last bytes both stand, or kNone.
inline std::size_t NextPair(const Pattern& p, TextView text, std::size_t from, std::size_t last) {
  const char* t = text.data();
  const std::size_t tail = p.sub.size() - 1;
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i firstKey = _mm_set1_epi8(static_cast<char>(p.firstKey));
  const __m128i firstMask = _mm_set1_epi8(static_cast<char>(p.firstMask));
  const __m128i lastKey = _mm_set1_epi8(static_cast<char>(p.lastKey));
  const __m128i lastMask = _mm_set1_epi8(static_cast<char>(p.lastMask));
  for (; last >= 15 && i <= last - 15; i += 16) {
    const __m128i firsts = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), firstMask);
    const __m128i lasts = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + tail)), lastMask);
    const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(firsts, firstKey), _mm_cmpeq_epi8(lasts, lastKey)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i <= last; ++i) {
    if ((At(text, i) | p.firstMask) == p.firstKey && (At(text, i + tail) | p.lastMask) == p.lastKey) return i;
  }
  return kNone;
}

// One search through one text, left to right, that goes on where it stopped:
// a run of searches over the same text (ReplaceSubtext, SplitText,
// FindTextReverse) reads each byte a bounded number of times in all.
struct Search {
  TextView text;
  Pattern& pattern;
  std::size_t pos = 0;      // the next offset a match may start at (automaton: the next byte to read)
  std::size_t walk = 0;     // a character start of the walk, at or before the next match
  // What whole comparisons of the sub-text have cost, in bytes, against the
  // bytes the search has passed since `origin`.
  std::size_t origin = 0;
  std::size_t compared = 0;
  // Whether candidates come from the pair scan rather than from memchr on
  // the first byte, and how often memchr's have failed.
  bool pairScan = false;
  std::size_t misses = 0;
  // Where the sub-text's first letter occurs next, when at or after pos,
  // and its other case (NextFirstByte); kNone lies beyond every position, so
  // a letter found nowhere is not looked for again.
  bool nextKnown = false;
  std::size_t nextFirst = kNone;
  std::size_t nextOther = kNone;
  // The automaton, once the search has turned to it.
  bool automaton = false;
  std::size_t matched = 0;  // how many bytes of the sub-text end just before pos
};

// A first byte that is rare in the text is best skipped to with memchr,
// which outruns the pair scan by far; once its occurrences have failed more
// than once per kPairScanDistance bytes passed, the pair scan takes over. A
// text shorter than kShortText goes to the pair scan at once.
constexpr std::size_t kPairScanDistance = 32;
constexpr std::size_t kShortText = 256;

// How many times the bytes passed whole comparisons may cost before the
// search turns to the automaton, and the allowance every search has.
constexpr std::size_t kCompareRatio = 4;
constexpr std::size_t kCompareAllowance = 256;

// The last offset a match can start at, kNone when the sub-text is longer
// than the text.
inline std::size_t LastStart(const Search& s) {
  return s.text.size() < s.pattern.sub.size() ? kNone : s.text.size() - s.pattern.sub.size();
}

// The next offset at or after `from` (not beyond `last`) that holds `b`.
inline std::size_t NextByte(TextView text, Byte b, std::size_t from, std::size_t last) {
  if (last == kNone || from > last) return kNone;
  const void* hit = std::memchr(text.data() + from, b, last - from + 1);
  return hit == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Goes on at `from`, at or after where the search stopped, which the walk
// takes as a character start; nothing before it matches any more.
void SearchFrom(Search& s, std::size_t from) {
  s.pos = from;
  s.matched = 0;
  s.walk = from;
}

Search StartSearch(TextView text, Pattern& pattern, std::size_t from) {
  Search s{text, pattern};
  SearchFrom(s, from);
  s.origin = from;
  return s;
}

// Whether a match found at c counts: it must start a character of the walk.
// Moves the walk up to c.
inline bool AcceptMatch(Search& s, std::size_t c) {
  const bool isStart = IsCharacterStart(s.text, s.walk, c);
  // c starts a character, or else c - 1 did and c + 1 starts the next one.
  s.walk = isStart ? c : c + 1;
  return isStart;
}

// The next place from s.pos on that holds the sub-text's first byte, in
// either letter case when folding. Where each case occurs next is
// remembered, so a rare one is looked for once, not once per match.
inline std::size_t NextFirstByte(Search& s, std::size_t last) {
  const Pattern& p = s.pattern;
  if (p.firstMask == 0) return NextByte(s.text, p.firstKey, s.pos, last);
  const Byte other = static_cast<Byte>(p.firstKey ^ kCaseBit);
  if (!s.nextKnown || s.nextFirst < s.pos) s.nextFirst = NextByte(s.text, p.firstKey, s.pos, last);
  if (!s.nextKnown || s.nextOther < s.pos) s.nextOther = NextByte(s.text, other, s.pos, last);
  s.nextKnown = true;
  return std::min(s.nextFirst, s.nextOther);
}

// Out of the way of the block scan, which is what nearly every search runs.
[[gnu::noinline, gnu::cold]] void TurnToAutomaton(Search& s) {
  BuildBorders(s.pattern);
  s.automaton = true;
  s.matched = 0;
}

// The automaton's next match that starts at a character start of the walk.
// While nothing of the sub-text is matched it skips with memchr to the next
// byte that can start a match, as NextFirstByte does.
[[gnu::noinline]] std::size_t NextMatchByAutomaton(Search& s) {
  const Pattern& p = s.pattern;
  const std::size_t m = p.sub.size();
  const std::size_t last = LastStart(s);
  const TextView text = s.text;
  if (s.matched == m) s.matched = p.Border(m - 1);
  while (true) {
    if (s.matched == 0) {
      if (s.pos > last) return kNone;
      const std::size_t c = NextFirstByte(s, last);
      if (c == kNone) {
        s.pos = text.size();
        return kNone;
      }
      s.pos = c + 1;
      s.matched = 1;
    } else {
      // Too few bytes left to finish any match.
      if (text.size() - s.pos < m - s.matched) return kNone;
      const Byte b = p.Key(At(text, s.pos));
      while (s.matched > 0 && p.KeyAt(s.matched) != b) s.matched = p.Border(s.matched - 1);
      if (p.KeyAt(s.matched) == b) ++s.matched;
      ++s.pos;
    }
    if (s.matched == m) {
      const std::size_t c = s.pos - m;
      if (AcceptMatch(s, c)) return c;
      s.matched = p.Border(m - 1);
    }
  }
}

// The offset of the next match that starts at a character start of the walk,
// or kNone. Matches may overlap the one found before; call SearchFrom to go
// on after a match instead.
std::size_t NextMatch(Search& s) {
  if (s.automaton) return NextMatchByAutomaton(s);
  const std::size_t last = LastStart(s);
  if (last == kNone) return kNone;
  const Pattern& p = s.pattern;
  const std::size_t tail = p.sub.size() - 1;
  // Over a short text a call of memchr costs more than it saves.
  if (last - s.pos < kShortText) s.pairScan = true;
  while (true) {
    if (s.pos > last) return kNone;
    const std::size_t c = s.pairScan ? NextPair(p, s.text, s.pos, last) : NextFirstByte(s, last);
    if (c == kNone) {
      s.pos = s.text.size();
      return kNone;
    }
    s.pos = c + 1;
    if (!s.pairScan && (At(s.text, c + tail) | p.lastMask) != p.lastKey) {
      ++s.misses;
      if (s.misses * kPairScanDistance > s.pos - s.origin + kPairScanDistance) s.pairScan = true;
      continue;
    }
    s.compared += p.sub.size();
    if (SameAt(p, s.text.data() + c) && AcceptMatch(s, c)) return c;
    if (s.compared > kCompareRatio * (s.pos - s.origin) + kCompareAllowance) {
      // Matches starting at or before c are settled, so the automaton may
      // start from nothing matched at c + 1.
      TurnToAutomaton(s);
      return NextMatchByAutomaton(s);
    }
  }
}

// Length of the space character at p (1 or 2), or 0 when there is none.
inline std::size_t SpaceAt(TextView t, std::size_t p) {
  if (At(t, p) == ' ') return 1;
  if (At(t, p) == kFullWidthSpaceByte && p + 1 < t.size() && At(t, p + 1) == kFullWidthSpaceByte) return 2;
  return 0;
}

inline Text Slice(TextView t, std::size_t from, std::size_t count) { return Text(t.substr(from, count)); }

}  // namespace

int TextLength(TextView text) { return static_cast<int>(text.size()); }

int CompareText(TextView a, TextView b) {
  int c = a.compare(b);  // char_traits<char>::compare compares as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Text TextLeft(TextView text, int n) {
  if (n <= 0) return {};
  return Slice(text, 0, static_cast<std::size_t>(n));
}

Text TextRight(TextView text, int n) {
  if (n <= 0) return {};
  std::size_t count = std::min(static_cast<std::size_t>(n), text.size());
  return Slice(text, text.size() - count, count);
}

Text TextMid(TextView text, int start, int n) {
  if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) return {};
  return Slice(text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n));
}

int FindText(TextView text, TextView sub, int start, bool ignoreCase) {
  const std::size_t begin = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (begin >= text.size()) return -1;
  if (sub.empty()) return 1;
  Pattern pattern = MakePattern(sub, ignoreCase);
  Search search = StartSearch(text, pattern, begin);
  const std::size_t p = NextMatch(search);
  return p == kNone ? -1 : static_cast<int>(p + 1);
}

int FindTextReverse(TextView text, TextView sub, bool ignoreCase) {
  if (text.empty()) return -1;
  if (sub.empty()) return 1;
  // Every match of the walk in turn, overlapping ones too: the last one
  // counts.
  Pattern pattern = MakePattern(sub, ignoreCase);
  Search search = StartSearch(text, pattern, 0);
  std::size_t found = kNone;
  for (std::size_t q = NextMatch(search); q != kNone; q = NextMatch(search)) found = q;
  return found == kNone ? -1 : static_cast<int>(found + 1);
}

Text ReplaceSubtext(TextView text, TextView find, TextView replacement, int start, int count, bool respectCase) {
  if (start < 1) start = 1;
  const std::size_t begin = static_cast<std::size_t>(start - 1);
  if (text.empty() || find.empty() || begin >= text.size() || count == 0) return Text(text);

  const std::size_t n = text.size();
  Text out;
  out.reserve(text.size());
  out.append(text.substr(0, begin));
  Pattern pattern = MakePattern(find, !respectCase);
  Search search = StartSearch(text, pattern, begin);
  std::size_t p = begin;  // a character start; everything before it is in `out`
  int left = count;       // negative: no limit
  while (n - p >= find.size()) {
    const std::size_t q = NextMatch(search);
    if (q == kNone) {
      // The walk would drop a cut-off character it reaches while the search
      // text still fits, which happens only for a one-byte search text.
      if (find.size() == 1 && IsCutOffFrom(text, p)) return out.append(text.substr(p, n - 1 - p));
      break;
    }
    out.append(text.substr(p, q - p));
    out.append(replacement);
    p = q + find.size();
    SearchFrom(search, p);
    if (left > 0 && --left == 0) break;
  }
  out.append(text.substr(p));
  return out;
}

TextArray SplitText(TextView text, TextView delimiter) {
  TextArray parts;
  if (text.empty()) return parts;
  if (delimiter.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  Pattern pattern = MakePattern(delimiter, false);
  Search search = StartSearch(text, pattern, 0);
  std::size_t element = 0;
  for (std::size_t q = NextMatch(search); q != kNone; q = NextMatch(search)) {
    parts.emplace_back(text.substr(element, q - element));
    element = q + delimiter.size();
    SearchFrom(search, element);
  }
  if (element < text.size()) parts.emplace_back(text.substr(element));
  return parts;
}

Text TrimBothEnds(TextView text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t s = SpaceAt(text, begin);
    if (s == 0) break;
    begin += s;
  }
  const std::size_t n = text.size();
  std::size_t runStart = n;  // where the latest run of spaces began, n for none
  std::size_t p = begin;
  while (p < n) {
    std::size_t s = SpaceAt(text, p);
    if (s != 0) {
      if (runStart == n) runStart = p;
      p += s;
      continue;
    }
    if (IsLeadByte(At(text, p))) {
      // A cut-off character is cut off instead, and the spaces before it stay.
      if (p + 1 >= n) return Slice(text, begin, p - begin);
      p += 2;
    } else {
      p += 1;
    }
    runStart = n;
  }
  return Slice(text, begin, runStart - begin);
}

Text RemoveAllSpaces(TextView text) {
  Text out;
  out.reserve(text.size());
  std::size_t pending = 0;
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n) {
    std::size_t s = SpaceAt(text, p);
    if (s != 0) {
      out.append(text.substr(pending, p - pending));
      p += s;
      pending = p;
      continue;
    }
    if (IsLeadByte(At(text, p))) {
      if (p + 1 >= n) {
        out.append(text.substr(pending, p - pending));
        return out;  // the cut-off character is left out
      }
      p += 2;
    } else {
      p += 1;
    }
  }
  out.append(text.substr(pending));
  return out;
}

Text ToLowerCase(TextView text) {
  Text out(text);
  const std::size_t n = out.size();
  std::size_t p = 0;
  while (p < n) {
    Byte b = static_cast<Byte>(out[p]);
    if (IsLeadByte(b)) {
      p += 2;  // second bytes keep their case; a cut-off lead stays as it is
    } else {
      out[p] = static_cast<char>(FoldAscii(b));
      p += 1;
    }
  }
  return out;
}

Text BlankText(int n) {
  if (n <= 0) return {};
  return Text(static_cast<std::size_t>(n), ' ');
}
