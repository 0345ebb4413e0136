/*
 * Tests the number-text helpers against the C library. ReadNumberPrefix must consume the same
 * prefix and yield the same value as strtod in the C locale, for 8-bit and 16-bit text alike.
 * IntegerOfPrefix must pick out whole integers that fit 64 bits from a prefix already read. The
 * writers must match printf's output. Each wide case is made by widening the narrow text unit by
 * unit, so one table checks both overloads. CommaLocale puts the thread in a decimal-comma locale
 * so the comparisons also show the host locale has no effect; those parts are skipped where no
 * such locale exists.
 */
#include "Utility/variant/number_text.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using orv::utility::NumberPrefix;
using orv::utility::ReadNumberPrefix;

// Each byte becomes one UTF-16 unit, which keeps the meaning of the ASCII texts used here.
std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

NumberPrefix ReadWide(const std::u16string& text) {
  // The unit count bounds the read, not a terminator, so text.size() is passed as the length.
  return ReadNumberPrefix(reinterpret_cast<const unsigned short*>(text.data()), text.size());
}

// Same double, NaNs with the same sign alike.
bool SameDouble(double a, double b) {
  // NaN never compares equal, so NaNs match on kind and sign alone. For other values the signbit
  // check tells 0.0 from -0.0, which == treats as equal; the "-1e-400" row needs this.
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return a == b && std::signbit(a) == std::signbit(b);
}

// Switches the calling thread to a locale with a decimal comma while alive;
// `active()` is false when the machine has none.
class CommaLocale {
 public:
  CommaLocale() {
    // Tries the names in turn and keeps the first locale newlocale creates. If none exists,
    // locale_ stays null and the thread's locale is left as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      locale_ = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
      if (locale_ != nullptr) break;
    }
    // uselocale changes only the calling thread and returns the thread's previous locale, which is
    // kept so the destructor can restore it.
    if (locale_ != nullptr) previous_ = uselocale(locale_);
  }
  ~CommaLocale() {
    if (locale_ == nullptr) return;
    // The previous locale goes back in place before freelocale, so the thread is never left using
    // a freed locale.
    uselocale(previous_);
    freelocale(locale_);
  }
  bool active() const { return locale_ != nullptr; }

 private:
  locale_t locale_ = nullptr;
  locale_t previous_ = nullptr;
};

locale_t CLocale() {
  // Created once and kept for the whole run. strtod_l needs an explicit C locale so the expected
  // values do not follow the thread's locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Each row gives strtod's value and the number of units it consumes; a length of 0 means no number
// and value 0. "0x" and "0xg" consume only the "0" because no hex digit follows, and "1e" or
// "0x1p" stop before an exponent without digits. "1,5" stops at the comma. Overflow gives signed
// infinity and underflow signed zero, with the whole text consumed.
TEST(ReadNumberPrefix, FollowsStrtodGrammar) {
  const double inf = HUGE_VAL;
  const struct {
    const char* text;
    double value;
    size_t length;
  } cases[] = {
      {"", 0.0, 0},
      {"abc", 0.0, 0},
      {"+", 0.0, 0},
      {"-", 0.0, 0},
      {".", 0.0, 0},
      {"+-1", 0.0, 0},
      {"--1", 0.0, 0},
      {"12.5", 12.5, 4},
      {" \t12abc", 12.0, 4},
      {"-12.5e1x", -125.0, 7},
      {"+.5", 0.5, 3},
      {"5.", 5.0, 2},
      {"1e", 1.0, 1},
      {"1e+", 1.0, 1},
      {"1E-2", 0.01, 4},
      {"0xFFFF", 65535.0, 6},
      {"0Xff.8p1z", 511.0, 8},
      {"-0x.8", -0.5, 5},
      {"0x", 0.0, 1},
      {"0xg", 0.0, 1},
      {"0x.p1", 0.0, 1},
      {"0x-1", 0.0, 1},
      {"0xinf", 0.0, 1},
      {"0x1p", 1.0, 3},
      {"inf", inf, 3},
      {"-Infinity", -inf, 9},
      {"INFINITE", inf, 3},
      {"1e400", inf, 5},
      {"-1e400", -inf, 6},
      {"1e-400", 0.0, 6},
      {"-1e-400", -0.0, 7},
      {"0.0000000000000000000000000000001e999999999999999999999", inf, 55},
      {"100000000000000000000e-999999999999999999", 0.0, 41},
      {"0x1p99999", inf, 9},
      {"0x0.0001p-1074", 0.0, 14},
      {"4.9406564584124654e-324", 4.9406564584124654e-324, 23},
      {"1,5", 1.0, 1},
  };
  // Every row goes through the narrow and the wide overload with the same expectations.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NumberPrefix narrow = ReadNumberPrefix(c.text, std::strlen(c.text));
    EXPECT_TRUE(SameDouble(narrow.value, c.value)) << narrow.value;
    EXPECT_EQ(narrow.length, c.length);
    NumberPrefix wide = ReadWide(Wide(c.text));
    EXPECT_TRUE(SameDouble(wide.value, c.value));
    EXPECT_EQ(wide.length, c.length);
  }
  // A NaN's payload is not fixed, so NaN is checked apart from the table. "-nan(a_1)" consumes 9
  // units, including the parenthesised characters. "NaN(" with no closing parenthesis stops after
  // "NaN", at 3.
  NumberPrefix nan = ReadNumberPrefix("-nan(a_1)x", 10);
  EXPECT_TRUE(std::isnan(nan.value) && std::signbit(nan.value));
  EXPECT_EQ(nan.length, 9u);
  EXPECT_EQ(ReadNumberPrefix("NaN(", 4).length, 3u);
}

// Only ASCII units count. The Arabic-Indic digit ends the number after "12". The é inside the NaN
// parentheses voids the parenthesised part, so only "nan" (3 units) is read.
TEST(ReadNumberPrefix, StopsAtTheFirstUnitOutsideAscii) {
  const char16_t text[] = u"12\u0663";  // an Arabic-Indic digit three
  EXPECT_EQ(ReadNumberPrefix(reinterpret_cast<const unsigned short*>(text), 3).length, 2u);
  const char16_t nan[] = u"nan(a\u00e9)";
  EXPECT_EQ(ReadNumberPrefix(reinterpret_cast<const unsigned short*>(nan), 7).length, 3u);
  // 5000 leading zeros check that a long digit run is consumed in full without disturbing the
  // value: the text reads as 0.015 over all 5005 units.
  std::string digits(5000, '0');
  digits += "15e-3";
  NumberPrefix big = ReadWide(Wide(digits));
  EXPECT_EQ(big.value, 0.015);
  EXPECT_EQ(big.length, digits.size());
}

// Random texts over strtod's alphabet agree with strtod in the C locale, while
// the thread runs in a locale with a decimal comma.
TEST(ReadNumberPrefix, AgreesWithStrtodWhateverTheLocale) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  // Digits, signs, both separators, exponent and hex markers, and the letters of inf, infinity and
  // nan. Random strings over them therefore hit many partial forms; the fixed seed keeps every run
  // on the same texts.
  static const char kAlphabet[] = "0123456789.,+-eEpPxXaAfFnNiItTyY()_ ";
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    // Lengths run from 0 to 11, so empty text is among the inputs; every third text also gets a
    // "0x" prefix.
    size_t length = random() % 12;
    if (i % 3 == 0) text = "0x";
    for (size_t k = 0; k < length; ++k)
      text.push_back(kAlphabet[random() % (sizeof kAlphabet - 1)]);
    char* end;
    // The expected value and end come from strtod_l in the C locale, whatever locale the thread is
    // in.
    double expected = strtod_l(text.c_str(), &end, CLocale());
    NumberPrefix got = ReadWide(Wide(text));
    // FAIL returns from the test, so one mismatch is reported instead of thousands.
    if (!SameDouble(got.value, expected) || got.length != static_cast<size_t>(end - text.c_str())) {
      FAIL() << "\"" << text << "\": " << got.value << " / " << got.length << " but strtod "
             << expected << " / " << end - text.c_str();
    }
  }
  // Whole numbers too, against the correctly rounded strtod.
  std::mt19937_64 bits(11);
  // Random 64-bit patterns reach every kind of double, including NaNs, infinities and subnormals.
  // Each is printed with %.17g, enough digits to pin the double, or %a, exact hex, and must read
  // back as strtod reads it.
  for (int i = 0; i < 100000; ++i) {
    double value;
    uint64_t pattern = bits();
    std::memcpy(&value, &pattern, sizeof value);
    char text[64];
    std::snprintf(text, sizeof text, i % 2 ? "%.17g" : "%a", value);
    NumberPrefix got = ReadNumberPrefix(text, std::strlen(text));
    ASSERT_TRUE(SameDouble(got.value, strtod_l(text, nullptr, CLocale()))) << text;
  }
}

// magnitude is checked only where the text reads as an integer. "0x" and "0xg" count as the
// decimal integer 0, since only the "0" is read. A fraction, exponent, infinity, non-number or
// value above 2^64-1 is refused.
TEST(IntegerOfPrefix, AcceptsWholeIntegersThatFit64Bits) {
  const struct {
    const char* text;
    bool integer;
    bool negative, hex;
    uint64_t magnitude;
  } cases[] = {
      {"0", true, false, false, 0},
      {" -12abc", true, true, false, 12},
      {"+18446744073709551615", true, false, false, 18446744073709551615ull},
      {"18446744073709551616", false, false, false, 0},
      {"0xFFFFFFFFFFFFFFFF", true, false, true, 0xFFFFFFFFFFFFFFFFull},
      {"-0x00000000000000000001", true, true, true, 1},
      {"0x10000000000000000", false, false, true, 0},
      {"0x", true, false, false, 0},
      {"0xg", true, false, false, 0},
      {"12.", false, false, false, 0},
      {"12e3", false, false, false, 0},
      {"0x1p3", false, false, false, 0},
      {"0x1.8", false, false, false, 0},
      {"inf", false, false, false, 0},
      {"abc", false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::u16string text = Wide(c.text);
    orv::utility::IntegerText integer{};
    // IntegerOfPrefix takes the prefix ReadNumberPrefix found in the same text, so that read must
    // come first.
    bool read = orv::utility::IntegerOfPrefix(reinterpret_cast<const unsigned short*>(text.data()),
                                              ReadWide(text), &integer);
    ASSERT_EQ(read, c.integer);
    if (!read) continue;
    EXPECT_EQ(integer.negative, c.negative);
    EXPECT_EQ(integer.hex, c.hex);
    EXPECT_EQ(integer.magnitude, c.magnitude);
  }
}

// The string is built from the returned length, so no terminator is needed in the buffer.
std::string Fixed(double value, int decimals) {
  char text[orv::utility::kNumberTextCapacity];
  return std::string(text, orv::utility::WriteFixed(text, value, decimals));
}

TEST(WriteFixed, MatchesPrintfInTheCLocale) {
  std::mt19937_64 random(3);
  // Odd iterations replace the pattern with a 53-bit integer scaled by 2^-60 to 2^29. Many of
  // these values have short exact binary fractions, where rounding at the chosen decimal count is
  // delicate.
  for (int i = 0; i < 100000; ++i) {
    double value;
    uint64_t pattern = random();
    std::memcpy(&value, &pattern, sizeof value);
    if (i % 2)
      value = std::ldexp(static_cast<double>(pattern >> 11), static_cast<int>(i % 90) - 60);
    int decimals = static_cast<int>(random() % 20);
    // Every 500th iteration uses the largest decimal count the writer supports.
    if (i % 500 == 0) decimals = orv::utility::kMaxFixedDecimals;
    char expected[orv::utility::kNumberTextCapacity];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    ASSERT_EQ(Fixed(value, decimals), expected) << value << " " << decimals;
  }
  // A negative decimal count writes no decimals. -1/3 then rounds to "-0" and keeps its sign.
  EXPECT_EQ(Fixed(-1.0 / 3, -2), "-0");
  EXPECT_EQ(Fixed(0.5, 0), "0");  // to even, as printf
  EXPECT_EQ(Fixed(1.5, 0), "2");
  // Counts above kMaxFixedDecimals are cut to it, giving "1." followed by that many zeros.
  EXPECT_EQ(Fixed(1.0, 100000).size(), 2u + orv::utility::kMaxFixedDecimals);
  EXPECT_EQ(Fixed(-HUGE_VAL, 3), "-inf");
  EXPECT_EQ(Fixed(-std::nan(""), 3), "-nan");
  // The largest finite double has 309 integer digits. With the sign, the point and 1074 decimals,
  // the 1385 characters must fit in kNumberTextCapacity.
  EXPECT_EQ(Fixed(-1.7976931348623157e308, 1074).size(), 1 + 309 + 1 + 1074u);
  CommaLocale comma;
  if (comma.active()) {
    // A decimal-comma locale on the thread still gives a point.
    EXPECT_EQ(Fixed(0.1, 6), "0.100000");
  }
}

// WriteHex gives a 0x prefix and uppercase digits, padded to at least the given width and never
// cut. WritePadded pads with zeros after the sign, and the minus counts toward the width: -1 at
// width 4 is "-001".
TEST(WriteIntegers, WritesDecimalHexAndPaddedForms) {
  char text[orv::utility::kNumberTextCapacity];
  auto str = [&](size_t n) { return std::string(text, n); };
  // The minimum is written as -max-1 because its magnitude is not a valid long long literal.
  EXPECT_EQ(str(orv::utility::WriteSigned(text, -9223372036854775807LL - 1)),
            "-9223372036854775808");
  EXPECT_EQ(str(orv::utility::WriteUnsigned(text, 18446744073709551615ull)),
            "18446744073709551615");
  EXPECT_EQ(str(orv::utility::WriteHex(text, 0, 2)), "0x00");
  EXPECT_EQ(str(orv::utility::WriteHex(text, 0xABC, 2)), "0xABC");
  EXPECT_EQ(str(orv::utility::WriteHex(text, 1, 8)), "0x00000001");
  EXPECT_EQ(str(orv::utility::WriteHex(text, 0xFFFFFFFFFFFFFFFFull, 8)), "0xFFFFFFFFFFFFFFFF");
  EXPECT_EQ(str(orv::utility::WriteHex(text, 0x123456789ull, 1)), "0x123456789");
  EXPECT_EQ(str(orv::utility::WritePadded(text, 5, 4)), "0005");
  EXPECT_EQ(str(orv::utility::WritePadded(text, -1, 4)), "-001");
  EXPECT_EQ(str(orv::utility::WritePadded(text, -1, 2)), "-1");
  EXPECT_EQ(str(orv::utility::WritePadded(text, 12345, 2)), "12345");
  EXPECT_EQ(orv::utility::AsciiToCString("a1", 2), u"a1");
}

}  // namespace
