// Byte-set primitives.
#include "text/byte_set.h"

#include <algorithm>
#include <cstring>

#include "text/runtime_error.h"

ByteSet ToByteSet(TextView text) { return ByteSet(text.begin(), text.end()); }

Text ByteSetToText(const ByteSet& bytes) { return Text(ByteSetTextView(bytes)); }

TextView ByteSetTextView(const ByteSet& bytes) {
  // The view stops at the first zero byte, or at the end when there is none: bytes 61 00 62 give
  // the one-byte text "a".
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return TextView(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(end - bytes.begin()));
}

int ByteSetLength(const ByteSet& bytes) { return static_cast<int>(bytes.size()); }

ByteSet ByteSetLeft(const ByteSet& bytes, int n) {
  // n is clamped to 0..size, so n of 10 over three bytes gives all three, and a negative n gives
  // none.
  std::size_t count = n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), bytes.size());
  return ByteSet(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

int FindByteSet(const ByteSet& bytes, const ByteSet& pattern) {
  // A pattern longer than the bytes cannot match, so memmem is skipped.
  if (pattern.empty() || pattern.size() > bytes.size()) return -1;
  const void* hit = ::memmem(bytes.data(), bytes.size(), pattern.data(), pattern.size());
  if (hit == nullptr) return -1;
  // memmem's offset becomes a 1-based position: a hit at offset 2 returns 3.
  return static_cast<int>(static_cast<const unsigned char*>(hit) - bytes.data()) + 1;
}

ByteSet BlankByteSet(int n) {
  if (n <= 0) return {};
  return ByteSet(static_cast<std::size_t>(n), 0);
}

int ByteSetAt(const ByteSet& bytes, int position) {
  // Each bad position reports and ends the process, so the read below sees only 1..size, position
  // 1 reading index 0.
  if (position < 1) ReportRuntimeError(kErrorIndexBelowOne, "数组成员引用下标必须大于等于1");
  if (static_cast<std::size_t>(position) > bytes.size()) {
    ReportRuntimeError(kErrorIndexTooLarge, "数组成员引用下标超出定义范围");
  }
  return bytes[static_cast<std::size_t>(position - 1)];
}
