// Hexadecimal text of bytes, and hexadecimal text to a 32-bit value.
#include <cstdint>

#include "Utility/OrvUtility.h"

namespace {

// Uppercase digits, indexed directly by a nibble, so byte 0x0A reads as "0A".
constexpr char kHexDigits[] = "0123456789ABCDEF";

CString HexOf(const void* data, int count, bool spaced) {
  if (data == nullptr || count < 1) return CString();
  const auto* bytes = static_cast<const unsigned char*>(data);
  int step = spaced ? 3 : 2;
  // With step 3 the largest count allowed is (INT32_MAX - 1) / 3, which keeps count * step within
  // int; larger counts throw.
  if (count > (INT32_MAX - 1) / step) AfxThrowMemoryException();
  CString text;
  unsigned short* out = text.GetBufferSetLength(count * step);
  for (int i = 0; i < count; ++i) {
    out[i * step] = static_cast<unsigned short>(kHexDigits[bytes[i] >> 4]);
    out[i * step + 1] = static_cast<unsigned short>(kHexDigits[bytes[i] & 0x0F]);
    // Every byte, the last one included, is followed by a space, so three bytes give nine units.
    if (spaced) out[i * step + 2] = ' ';
  }
  text.ReleaseBuffer(count * step);
  return text;
}

}  // namespace

CString COrvUtility::FormatString(void* data, int count) { return HexOf(data, count, false); }

CString COrvUtility::FormatStringLog(void* data, int count) { return HexOf(data, count, true); }

unsigned char COrvUtility::ConvertHexCharToByte(unsigned short ch) {
  if (ch >= '0' && ch <= '9') return static_cast<unsigned char>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<unsigned char>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<unsigned char>(ch - 'A' + 10);
  // Any other unit reads as 0, yet it still takes a digit position.
  return 0;
}

DWORD COrvUtility::ConvertHexStringToDecimalValue(const CString& text) {
  DWORD value = 0;
  // Each unit shifts the value four bits left: "0x1F" gives 0, 0, 1, then 31, and "1G" gives 16.
  for (int i = 0; i < text.GetLength(); ++i) {
    value = value * 16u + ConvertHexCharToByte(text[i]);  // wraps modulo 2^32
  }
  return value;
}
