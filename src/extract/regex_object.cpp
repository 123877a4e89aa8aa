// RegexObject on the automation stand-in: every member is reached by name.
#include "extract/regex_object.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "extract/delimited.h"
#include "platform/core/codepage.h"
#include "text/number.h"

using quorvane::CodePageToUtf16;
using quorvane::GbkBytesOfUnits;
using quorvane::GbkToUtf16Exactly;
using quorvane::Utf16ToCodePage;

namespace {

std::u16string ToWide(TextView text) { return CodePageToUtf16(CP_GBK, text); }

// A U+0000 from the component ends the text: texts hold no zero byte.
Text FromWide(std::u16string_view wide) { return Utf16ToCodePage<Text>(CP_GBK, wide); }

// Room left in a text cut out of the subject: the scrape puts a label in
// front of every capture, and that should not cost a second text.
constexpr std::size_t kRoomToDecorate = 16;

// A boolean becomes "True" or "False"; any other type than string, 4-byte integer or boolean gives
// the empty text.
Text VariantToText(const Variant& v) {
  switch (v.vt) {
    case VT_BSTR: return FromWide(v.bstrVal.view());
    case VT_I4: return NumberToText(v.lVal);
    case VT_BOOL: return Text(v.boolVal ? "True" : "False");
    default: return Text();
  }
}

// A finite double within int range is truncated toward zero, so 2.9 gives 2; every other type
// gives 0.
int VariantToInt(const Variant& v) {
  if (v.vt == VT_I4) return v.lVal;
  if (v.vt == VT_R8 && std::isfinite(v.dblVal) && std::fabs(v.dblVal) < std::numeric_limits<int>::max()) {
    return static_cast<int>(v.dblVal);
  }
  return 0;
}

// The match at a 1-based index of the collection, or nothing.
DispatchPtr MatchAt(IDispatch* matches, int matchIndex) {
  if (matches == nullptr || matchIndex < 1) return DispatchPtr();
  Variant match;
  // The collection counts from 0, so matchIndex 2 asks for Item(1).
  GetProperty(matches, u"Item", &match, {Variant::Int(matchIndex - 1)});
  return match.object() != nullptr ? std::move(match.pdispVal) : DispatchPtr();
}

}  // namespace

RegexObject::RegexObject() { CoInitialize(nullptr); }

bool RegexObject::Create(TextView pattern, TextView subject, bool caseSensitive, bool multiline, bool global,
                         bool usePlaceholder) {
  // Both are dropped first, so a run that fails leaves no matches from the previous subject.
  engine.reset();
  matches.reset();
  CreateObject(u"VBScript.RegExp", &engine);
  PutProperty(engine.get(), u"IgnoreCase", Variant::Bool(!caseSensitive));
  PutProperty(engine.get(), u"Multiline", Variant::Bool(multiline));
  PutProperty(engine.get(), u"Singleline", Variant::Bool(true));
  PutProperty(engine.get(), u"Global", Variant::Bool(global));
  PutProperty(engine.get(), u"Pattern",
              Variant::String(ToWide(usePlaceholder ? TextView(ReplaceQuotePlaceholder(pattern)) : pattern)));
  bool exact = false;
  // The buffer has one unit per subject byte, since a byte never yields more than one unit;
  // `exact` reports whether the units convert back byte for byte.
  const BStr wide =
      BStr::Filled(subject.size(), [&](char16_t* units) { return GbkToUtf16Exactly(subject, units, &exact); });
  Variant collection;
  CallMethod(engine.get(), u"Execute", &collection, {Variant::String(wide)});
  // With no collection, Create returns false and the match queries work on a null object.
  matches = collection.object() != nullptr ? collection.pdispVal : DispatchPtr();
  this->subject = Text(subject);
  // Kept only when exact, so TextOf can cut bytes out of `subject`; otherwise TextOf converts the
  // component's text back.
  wideSubject = exact ? wide : BStr();
  // The cut positions refer to the previous subject and must start over.
  cutUnits = 0;
  cutBytes = 0;
  return static_cast<bool>(matches);
}

Text RegexObject::GetPattern() const {
  Variant pattern;
  GetProperty(engine.get(), u"Pattern", &pattern);
  return VariantToText(pattern);
}

Text RegexObject::ReplaceMatches(TextView replacement) const {
  Variant result;
  // The stored subject is converted again rather than reusing wideSubject, which may be empty.
  CallMethod(engine.get(), u"Replace", &result, {Variant::String(ToWide(subject)), Variant::String(ToWide(replacement))});
  return VariantToText(result);
}

int RegexObject::MatchCount() const {
  Variant count;
  GetProperty(matches.get(), u"Count", &count);
  return VariantToInt(count);
}

Text RegexObject::MatchText(int matchIndex) const {
  DispatchPtr match = MatchAt(matches.get(), matchIndex);
  Variant value;
  GetProperty(match.get(), u"Value", &value);
  return TextOf(value);
}

Text RegexObject::SubmatchText(int matchIndex, int groupIndex) const {
  if (groupIndex < 1) return Text();
  DispatchPtr match = MatchAt(matches.get(), matchIndex);
  Variant submatches;
  GetProperty(match.get(), u"SubMatches", &submatches);
  Variant value;
  // The component counts groups from 0, so group 1 is Item(0).
  GetProperty(submatches.object(), u"Item", &value, {Variant::Int(groupIndex - 1)});
  return TextOf(value);
}

Text RegexObject::TextOf(const Variant& value) const {
  const std::optional<std::size_t> at = value.vt == VT_BSTR ? value.bstrVal.OffsetIn(wideSubject) : std::nullopt;
  if (!at) return VariantToText(value);
  // A value before the last cut starts the walk from the subject's start again; with cutUnits 10
  // and a value at unit 4, the walk begins at unit 0, byte 0.
  if (*at < cutUnits) cutUnits = cutBytes = 0;
  const TextView bytes = subject;
  // Only the units between the last cut and the value are walked; with cutUnits 5, cutBytes 7 and
  // the value at unit 8, three units are counted from byte 7.
  const std::size_t begin = cutBytes + GbkBytesOfUnits(bytes.substr(cutBytes), *at - cutUnits);
  const std::size_t end = begin + GbkBytesOfUnits(bytes.substr(begin), value.bstrVal.size());
  cutUnits = *at + value.bstrVal.size();
  cutBytes = end;
  Text text;
  // Extra room lets a caller prefix the capture without a new allocation.
  text.reserve(end - begin + kRoomToDecorate);
  text.append(bytes.substr(begin, end - begin));
  return text;
}

int RegexObject::SubmatchCount() const {
  // Only the first match is asked, as every match of one pattern has the same groups.
  DispatchPtr match = MatchAt(matches.get(), 1);
  Variant submatches;
  GetProperty(match.get(), u"SubMatches", &submatches);
  Variant count;
  GetProperty(submatches.object(), u"Count", &count);
  return VariantToInt(count);
}

RegexObject::~RegexObject() {
  engine.reset();
  matches.reset();
  subject = Text();
  wideSubject = BStr();
  // The component's objects are released above, before the apartment is left.
  CoUninitialize();
}
