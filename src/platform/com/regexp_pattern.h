// The pattern text the regular-expression component compiles, made from the
// text a caller gave it.
//
//   PatternForCompiling(u"<b>([\\s|\\S]*?)</b>")   -> u"<b>(\\p{Any}*?)</b>"
//   PatternForCompiling(u"[a[\\s\\S]")             -> unchanged (inside a class)
//
// Scripting patterns spell "any character, line breaks included" as a class
// of every space and every non-space ([\s\S], [\S\s], [\s|\S], [\S|\s]),
// since their dot stops at line breaks. PCRE2's JIT tests such a class
// against both halves character by character; the property of every
// character, \p{Any}, which matches exactly the same characters, it steps
// over almost twice as fast on a page of results. Only those four classes
// are rewritten, and only where they stand as classes of their own: not
// inside another class, not escaped, not in \Q...\E or in a (?#...)
// comment. Everything else is kept unit for unit.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

std::u16string PatternForCompiling(std::u16string_view pattern);

}  // namespace quorvane
