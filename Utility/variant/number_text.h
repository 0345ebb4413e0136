// Number text for the variant operations, independent of the process locale:
// the decimal point is always '.', and reading follows strtod's grammar in the
// C locale whatever locale the host program has switched to.
//
// Pure functions; thread-safe; nothing here allocates except where the text
// itself is unbounded (a very long run of digits is copied once).
#ifndef ORV_UTILITY_VARIANT_NUMBER_TEXT_H_
#define ORV_UTILITY_VARIANT_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>

#include "framework/cstring.h"

namespace orv::utility {

// ---- Reading ----

// The number at the start of a text and how many units it takes.
struct NumberPrefix {
  double value;   // 0.0 when there is no number
  size_t length;  // units read, leading white space included; 0: no number
};

// Reads the longest prefix of `text` that strtod accepts: leading white space,
// an optional sign, then decimal digits with an optional fraction and exponent,
// "inf", "infinity", "nan" or "nan(chars)" in any case, or a hexadecimal
// number after "0x" (fraction and binary exponent "p" allowed). Values beyond
// the double range give an infinity, values below it zero, each with the sign.
// Any unit outside ASCII ends the number.
NumberPrefix ReadNumberPrefix(const unsigned short* text, size_t length);
NumberPrefix ReadNumberPrefix(const char* text, size_t length);

// An integer written in full: optional sign, then decimal digits or "0x" and
// hexadecimal digits.
struct IntegerText {
  bool negative;
  bool hex;
  uint64_t magnitude;
};

// True when `number`, what ReadNumberPrefix found at the start of `text`, is
// such an integer (no fraction, exponent, infinity or NaN) whose magnitude
// fits 64 bits; then `*out` holds it exactly. False leaves `*out` unspecified.
bool IntegerOfPrefix(const unsigned short* text, const NumberPrefix& number, IntegerText* out);

// ---- Writing ----

// Room for any text the writers below produce.
constexpr size_t kNumberTextCapacity = 1500;
// Digits after the point beyond which a double has only zeros; longer
// requests are shortened to this.
constexpr int kMaxFixedDecimals = 1074;

// Each writes ASCII text to `out` (kNumberTextCapacity chars, not terminated)
// and returns its length.
//
// printf's "%.Nf" with N = `decimals` (negative counts as 0, more than
// kMaxFixedDecimals as that many): rounded to nearest, "inf", "-inf", "nan"
// and "-nan" for the special values.
size_t WriteFixed(char* out, double value, int decimals);
// "%lld" and "%llu".
size_t WriteSigned(char* out, long long value);
size_t WriteUnsigned(char* out, unsigned long long value);
// "0x" and at least `min_digits` upper-case hexadecimal digits of `value`.
size_t WriteHex(char* out, unsigned long long value, int min_digits);
// "%0*d": at least `width` characters, zeros after the sign.
size_t WritePadded(char* out, long value, int width);

// A CString of `length` ASCII characters.
CString AsciiToCString(const char* text, size_t length);

}  // namespace orv::utility

#endif  // ORV_UTILITY_VARIANT_NUMBER_TEXT_H_
