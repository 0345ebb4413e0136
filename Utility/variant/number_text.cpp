// Locale-independent number text: strtod's grammar on std::from_chars, and
// printf's integer, hexadecimal and fixed-point forms on std::to_chars.
#include "Utility/variant/number_text.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace orv::utility {

namespace {

// C-locale isspace: space plus the control codes 9 to 13, which are \t, \n, \v, \f and \r.
bool IsCSpace(unsigned c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(unsigned c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned c) {
  // OR-ing with 0x20 folds an ASCII capital onto its lower case: 'A' (0x41) becomes 'a' (0x61).
  return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Units that can occur in the number strtod reads; copying stops at any other.
bool MayBeInNumber(unsigned c) {
  // Letters cover the exponent markers, "x", the hexadecimal digits, "inf" and "nan"; the
  // parentheses and '_' cover "nan(chars)".
  return IsCSpace(c) || IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '.' ||
         c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

// For a number from_chars found out of range: whether it is too large (rather
// than too small), from the position of its first significant digit and its
// exponent. Out-of-range values lie hundreds of orders of magnitude from 1, so
// the sign of the estimate decides.
bool TooLarge(const char* p, const char* end, bool hex) {
  long long integer_digits = 0, leading_fraction_zeros = 0;
  bool significant = false, fraction = false;
  for (; p < end; ++p) {
    unsigned c = static_cast<unsigned char>(*p);
    if (c == '.') {
      fraction = true;
    } else if (hex ? IsHexDigit(c) : IsDigit(c)) {
      if (c != '0') significant = true;
      // Counts integer digits from the first non-zero one: "00123.4" counts 3.
      if (!fraction && significant) ++integer_digits;
      // Counts the zeros after the point that come before any significant digit: "0.0004" counts
      // 3.
      if (fraction && !significant) ++leading_fraction_zeros;
    } else {
      break;
    }
  }
  long long exponent = 0;
  if (p < end && (*p | 0x20) == (hex ? 'p' : 'e')) {
    ++p;
    bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    for (; p < end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
      // Stops growing the exponent at about 10^9, which keeps the sum below from overflowing while
      // still deciding the sign.
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  long long scale = hex ? 4 : 1;  // a hexadecimal digit is four binary places
  long long lead = integer_digits > 0 ? integer_digits * scale : -leading_fraction_zeros * scale;
  // "1e400": 1 + 400 > 0, too large. "0.001e-400": -2 - 400 < 0, too small, so 0. "0x1p2000": 4 +
  // 2000 > 0.
  return lead + exponent > 0;
}

// strtod on narrow text, without a terminator and without the locale.
NumberPrefix ReadNarrow(const char* text, size_t length) {
  const char* p = text;
  const char* end = text + length;
  while (p < end && IsCSpace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // from_chars would take a second sign; strtod does not.
  if (p == end || *p == '+' || *p == '-') return {0.0, 0};
  double value = 0.0;
  const char* stop;
  // std::chars_format::hex reads no "0x" prefix, so the prefix is handled here and digits starts
  // after it.
  if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
    const char* digits = p + 2;
    // At least one hexadecimal digit is required, either first or right after a point: "0x.8"
    // qualifies, "0x." does not.
    bool has_digits = digits < end && (IsHexDigit(static_cast<unsigned char>(digits[0])) ||
                                       (digits[0] == '.' && digits + 1 < end &&
                                        IsHexDigit(static_cast<unsigned char>(digits[1]))));
    std::from_chars_result r{digits, std::errc::invalid_argument};
    if (has_digits) r = std::from_chars(digits, end, value, std::chars_format::hex);
    if (r.ec == std::errc() || r.ec == std::errc::result_out_of_range) {
      stop = r.ptr;
      if (r.ec == std::errc::result_out_of_range) {
        value = TooLarge(digits, r.ptr, true) ? std::numeric_limits<double>::infinity() : 0.0;
      }
    } else {
      value = 0.0;  // "0x" without digits: the number is the 0
      // Only the "0" is taken, so "0xg" reads as 0 with its length ending after the '0'.
      stop = p + 1;
    }
  } else {
    std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    // Nothing numeric after the white space and sign: like strtod, nothing counts as read, not
    // even the white space.
    if (r.ec == std::errc::invalid_argument) return {0.0, 0};
    stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      value = TooLarge(p, r.ptr, false) ? std::numeric_limits<double>::infinity() : 0.0;
    }
  }
  // The length is measured from text, so the skipped white space and sign are included.
  return {negative ? -value : value, static_cast<size_t>(stop - text)};
}

}  // namespace

NumberPrefix ReadNumberPrefix(const char* text, size_t length) {
  return ReadNarrow(text, length);
}

NumberPrefix ReadNumberPrefix(const unsigned short* text, size_t length) {
  size_t count = 0;
  while (count < length && text[count] < 0x80 && MayBeInNumber(text[count])) ++count;
  char small[128];
  std::string large;
  char* narrow = small;
  // Runs up to 128 units use the stack buffer, and only longer ones allocate.
  if (count > sizeof small) {
    large.resize(count);
    narrow = large.data();
  }
  for (size_t i = 0; i < count; ++i) narrow[i] = static_cast<char>(text[i]);
  return ReadNarrow(narrow, count);
}

bool IntegerOfPrefix(const unsigned short* text, const NumberPrefix& number, IntegerText* out) {
  // Length 0: ReadNumberPrefix found no number.
  if (number.length == 0) return false;
  size_t i = 0;
  while (i < number.length && IsCSpace(text[i])) ++i;
  out->negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  // "0x" counts only with a hexadecimal digit inside the prefix: for "0xg" the prefix is "0",
  // which then reads as decimal 0 and returns true.
  out->hex = i + 2 < number.length && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
             IsHexDigit(text[i + 2]);
  if (out->hex) i += 2;
  const uint64_t base = out->hex ? 16 : 10;
  uint64_t magnitude = 0;
  for (; i < number.length && (out->hex ? IsHexDigit(text[i]) : IsDigit(text[i])); ++i) {
    unsigned c = text[i] | 0x20u;
    uint64_t digit = IsDigit(c) ? c - '0' : c - 'a' + 10;
    // magnitude * base + digit <= max exactly when magnitude <= (max - digit) / base;
    // 18446744073709551616 fails on its last digit.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base) return false;
    magnitude = magnitude * base + digit;
  }
  out->magnitude = magnitude;
  // Any unread unit of the prefix, such as the '.' in "1.5" (i = 1, length 3), or "e" or "inf",
  // makes it false.
  return i == number.length;
}

size_t WriteFixed(char* out, double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxFixedDecimals) decimals = kMaxFixedDecimals;
  // Fixed format with an explicit precision gives printf's "%.Nf" digits. The longest output is
  // the sign, 309 integer digits, the point and 1074 decimals, 1385 chars, which fits in
  // kNumberTextCapacity.
  std::to_chars_result r =
      std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::fixed, decimals);
  return static_cast<size_t>(r.ptr - out);
}

size_t WriteSigned(char* out, long long value) {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextCapacity, value).ptr - out);
}

size_t WriteUnsigned(char* out, unsigned long long value) {
  return static_cast<size_t>(std::to_chars(out, out + kNumberTextCapacity, value).ptr - out);
}

size_t WriteHex(char* out, unsigned long long value, int min_digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  int digits = 1;
  while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
  if (digits < min_digits) digits = min_digits > 16 ? 16 : min_digits;
  out[0] = '0';
  out[1] = 'x';
  for (int i = 0; i < digits; ++i) {
    out[2 + i] = kDigits[(value >> (4 * (digits - 1 - i))) & 0xF];
  }
  return static_cast<size_t>(2 + digits);
}

size_t WritePadded(char* out, long value, int width) {
  char digits[24];
  // Negating in unsigned arithmetic gives LONG_MIN its magnitude without signed overflow.
  unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  size_t count =
      static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  size_t n = 0;
  if (value < 0) out[n++] = '-';
  // The width counts the sign: -5 at width 4 gives "-005"; a width of 0 or less adds no zeros.
  for (size_t i = n + count; i < static_cast<size_t>(width > 0 ? width : 0); ++i) out[n++] = '0';
  for (size_t i = 0; i < count; ++i) out[n++] = digits[i];
  return n;
}

CString AsciiToCString(const char* text, size_t length) {
  CString result;
  unsigned short* units = result.GetBufferSetLength(static_cast<int>(length));
  // Each byte is read as unsigned and widened to one UTF-16 unit.
  for (size_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
  result.ReleaseBuffer(static_cast<int>(length));
  return result;
}

}  // namespace orv::utility
