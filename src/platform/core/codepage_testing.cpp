// One converter per thread, reset before each call.
#include "platform/core/codepage_testing.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace quorvane {

namespace {

// The substitute for every character the code page lacks. The converter's
// own callback would drop the invisible ones instead.
void WriteSubstitute(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                     UConverterCallbackReason reason, UErrorCode* error) {
  // Reset, close and clone calls come after the error reasons in the converter's enumeration and
  // have nothing to substitute, so they pass through.
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  // Clearing the error first lets the conversion go on past the character; the substitute goes out
  // in its place.
  ucnv_cbFromUWriteSub(args, 0, error);
}

struct Converter {
  UConverter* gbk = nullptr;
  Converter() {
    // The converter that codepage.cpp uses for code page 936.
    UErrorCode error = U_ZERO_ERROR;
    gbk = ucnv_open("windows-936", &error);
    if (U_FAILURE(error)) gbk = nullptr;
    error = U_ZERO_ERROR;
    if (gbk != nullptr) ucnv_setFromUCallBack(gbk, WriteSubstitute, nullptr, nullptr, nullptr, &error);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (gbk != nullptr) ucnv_close(gbk);
  }
};

UConverter* Gbk() {
  thread_local Converter converter;
  // Resetting drops any partial character or state a previous call left on this thread's
  // converter.
  ucnv_reset(converter.gbk);
  return converter.gbk;
}

}  // namespace

std::u16string GbkToUtf16ByConverter(std::string_view bytes) {
  UConverter* converter = Gbk();
  // Room for one unit per byte plus the zero ucnv_toUChars writes after the result.
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &error);
  // Only the units written are kept: "a\xD6\xD0" gives a buffer of 4 and n of 2. Any failure gives
  // an empty string.
  out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(n) : 0);
  return out;
}

std::string Utf16ToGbkByConverter(std::u16string_view units) {
  UConverter* converter = Gbk();
  // Two bytes per unit, the most code page 936 uses, plus the terminating zero.
  std::string out(2 * units.size() + 1, '\0');
  UErrorCode error = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), units.data(),
                                    static_cast<int32_t>(units.size()), &error);
  out.resize(U_SUCCESS(error) ? static_cast<std::size_t>(n) : 0);
  return out;
}

}  // namespace quorvane
