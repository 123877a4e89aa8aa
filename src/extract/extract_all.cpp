// All-occurrences extraction on RegexObject.
#include "extract/extract_all.h"

#include <utility>

#include "extract/delimited.h"
#include "extract/regex_object.h"
#include "text/text_array.h"
#include "text/text_ops.h"

namespace {

// Any character, line breaks included, as few as possible.
constexpr TextView kLazyCapture = "([\\s|\\S]*?)";

}  // namespace

Text EscapePattern(TextView text) {
  Text once = ReplaceFivePairs(text, {}, 1, false, "?", "\\?", "*", "\\*", "+", "\\+", "[", "\\[", "]", "\\]");
  return ReplaceFivePairs(once, {}, 1, false, "(", "\\(", ")", "\\)", "{", "\\{", "}", "\\}", kQuotePlaceholder,
                          "\"");
}

int ExtractAllBetween(TextView subject, TextView left, TextView right, TextArray& results, int lengthLimit,
                      TextView prefix, TextView suffix, bool includeLeft, bool includeRight) {
  RegexObject regex;
  TextArray().swap(results);
  const Text pattern = ConcatTexts(EscapePattern(left), kLazyCapture, EscapePattern(right));
  regex.Create(pattern, subject);
  const int n = regex.MatchCount();
  for (int i = 1; i <= n; ++i) {
    Text capture = regex.SubmatchText(i, 1);
    if (lengthLimit != 0 && TextLength(capture) > lengthLimit) continue;
    // Decorated in place: a capture comes back with room to spare, so the
    // prefix usually costs no new text.
    capture.insert(0, prefix.data(), prefix.size());
    if (includeLeft) capture.insert(0, left.data(), left.size());
    capture.append(suffix);
    if (includeRight) capture.append(right);
    results.push_back(std::move(capture));  // as TextArrayAppend, without a second copy
  }
  return TextArrayCount(results);
}
