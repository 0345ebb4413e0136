// Reading a decimal integer the way atoi does, without its undefined
// behaviour: one reader for every place that turns text into a 32-bit number.
// Header only.
#ifndef ORV_PLATFORM_CORE_DECIMAL_H_
#define ORV_PLATFORM_CORE_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv::platform {

// Reads an optional sign and the decimal digits that follow it at the start of
// `text` (white space is the caller's to skip). The value saturates at
// INT32_MIN and INT32_MAX. `*used` (may be null) gets the number of characters
// read; it is 0, and so is the result, when no digit follows the sign.
inline int32_t ReadSaturatedDecimal(std::string_view text, size_t* used = nullptr) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t first_digit = i;
  int64_t value = 0;  // stops growing past 2^31, so it never overflows
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value <= INT64_C(2147483648)) value = value * 10 + (text[i] - '0');
  }
  if (i == first_digit) {
    if (used != nullptr) *used = 0;
    return 0;
  }
  if (used != nullptr) *used = i;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_DECIMAL_H_
