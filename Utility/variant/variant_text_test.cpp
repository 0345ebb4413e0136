/*
 * Fixes the exact text COrvUtility::VarToStr and ConVarToStr give for each variant type. VarToStr
 * has one format per type. ConVarToStr takes a decimals count and a hex flag that shape integers,
 * booleans and floats; dates, strings and the "***" of the remaining types ignore both. Further
 * tests show that ConVarToStr takes its invalid-date text from a registered string resource when
 * one exists. They also show that a locale with a decimal comma leaves the output unchanged.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <cmath>
#include <limits>

#include "platform/files/string_resource.h"
#include "testing/variant_values.h"

namespace {

using orv::test_support::Bstr;
using orv::test_support::Narrow;
using orv::test_support::Typed;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(VarToStr, RendersEachTypeWithItsFixedFormat) {
  // Dates with no calendar fields, here 2958466.0 (one day past the 9999-12-31 row) and NaN, print
  // -1 in every field, with the year padded to four places as "-001". Strings are trimmed and cut
  // at the first zero unit. VT_INT, VT_UINT, VT_CY, VT_ERROR and arrays have no case in VarToStr
  // and give "***".
  const struct {
    COleVariant var;
    const char* text;
  } cases[] = {
      {Typed(VT_I2, static_cast<short>(-32768)), "-32768"},
      {Typed(VT_I4, -2147483647 - 1), "-2147483648"},
      {Typed(VT_R4, 0.1f), "0.100000"},
      {Typed(VT_R4, -1.5f), "-1.500000"},
      {Typed(VT_R8, 0.1), "0.100000000000000"},
      {Typed(VT_R8, -0.0), "-0.000000000000000"},  // no negative-zero step here
      {Typed(VT_R8, kInf), "inf"},
      {Typed(VT_DATE, 0.0), "1899-12-30 00:00:00"},
      {Typed(VT_DATE, -1.25), "1899-12-29 06:00:00"},
      {Typed(VT_DATE, -657434.0), "0100-01-01 00:00:00"},
      {Typed(VT_DATE, 2958465.0 + 86399.0 / 86400), "9999-12-31 23:59:59"},
      {Typed(VT_DATE, 2958466.0), "-001--1--1 -1:-1:-1"},
      {Typed(VT_DATE, kNan), "-001--1--1 -1:-1:-1"},
      {Bstr(u" a "), "a"},
      {Bstr(u"\tx y\r\n"), "x y"},
      {Bstr(std::u16string_view(u"ab\0cd", 5)), "ab"},
      {Typed(VT_BSTR, static_cast<BSTR>(nullptr)), ""},
      {Typed(VT_BOOL, static_cast<short>(-1)), "1"},
      {Typed(VT_BOOL, static_cast<short>(2)), "1"},
      {Typed(VT_BOOL, static_cast<short>(0)), "0"},
      {Typed(VT_I1, static_cast<char>(-128)), "-128"},
      {Typed(VT_UI1, static_cast<unsigned char>(255)), "255"},
      {Typed(VT_UI2, static_cast<unsigned short>(65535)), "65535"},
      {Typed(VT_UI4, 4294967295u), "4294967295"},
      {Typed(VT_I8, -9223372036854775807LL - 1), "-9223372036854775808"},
      {Typed(VT_UI8, 18446744073709551615ull), "18446744073709551615"},
      {COleVariant(), "***"},
      {Typed(VT_NULL, 0), "***"},
      {Typed(VT_INT, 5), "***"},
      {Typed(VT_UINT, 5u), "***"},
      {Typed(VT_CY, 5LL), "***"},
      {Typed(VT_ERROR, 5), "***"},
      {Typed(VT_ARRAY | VT_I2, 5), "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Narrow(COrvUtility::VarToStr(c.var)), c.text);
  }
  // 1e300 has 301 integer digits; those digits, the point and 15 decimals make 301 + 16
  // characters, so the whole fixed form comes out.
  EXPECT_EQ(COrvUtility::VarToStr(Typed(VT_R8, 1e300)).GetLength(), 301 + 16);
}

TEST(ConVarToStr, FollowsTheIntegerRuleInDecimalFixedAndHex) {
  // Hex takes precedence over decimals: I2 -32768 with 3 decimals and hex gives "0x8000". Hex pads
  // to a width per type (4 for I2 and UI2, 8 for the 32- and 64-bit types, 2 for I1, UI1 and BOOL)
  // but never cuts digits. So I8 0x123456789 keeps 9 digits, and I1 -128, sign-extended to 32
  // bits, prints as 0xFFFFFF80. Decimals of zero or below give the plain integer; the decimals
  // form goes through a double, so UI8 max shows 18446744073709551616.0.
  const struct {
    COleVariant var;
    int decimals, hex;
    const char* text;
  } cases[] = {
      {Typed(VT_I2, static_cast<short>(-1)), 0, 1, "0xFFFF"},
      {Typed(VT_I2, static_cast<short>(255)), 0, 1, "0x00FF"},
      {Typed(VT_I2, static_cast<short>(-32768)), 3, 1, "0x8000"},
      {Typed(VT_I2, static_cast<short>(-32768)), 0, 0, "-32768"},
      {Typed(VT_I2, static_cast<short>(7)), 2, 0, "7.00"},
      {Typed(VT_UI2, static_cast<unsigned short>(65535)), 0, 1, "0xFFFF"},
      {Typed(VT_UI2, static_cast<unsigned short>(65535)), 0, 0, "65535"},
      {Typed(VT_UI2, static_cast<unsigned short>(10)), 0, 1, "0x000A"},
      {Typed(VT_I4, -2), 3, 0, "-2.000"},
      {Typed(VT_I4, -2), 0, 0, "-2"},
      {Typed(VT_I4, -2), -4, 0, "-2"},
      {Typed(VT_I4, -2), 0, 1, "0xFFFFFFFE"},
      {Typed(VT_I4, 26), 0, 1, "0x0000001A"},
      {Typed(VT_INT, -5), 0, 0, "-5"},
      {Typed(VT_INT, -5), 1, 0, "-5.0"},
      {Typed(VT_INT, 255), 0, 1, "0x000000FF"},
      {Typed(VT_UI4, 4294967295u), 0, 0, "4294967295"},
      {Typed(VT_UI4, 4294967295u), 0, 1, "0xFFFFFFFF"},
      {Typed(VT_UINT, 4294967295u), 0, 0, "4294967295"},
      {Typed(VT_UINT, 1u), 2, 0, "1.00"},
      {Typed(VT_I8, 1LL), 0, 1, "0x00000001"},
      {Typed(VT_I8, 0x123456789LL), 0, 1, "0x123456789"},
      {Typed(VT_I8, -1LL), 0, 1, "0xFFFFFFFFFFFFFFFF"},
      {Typed(VT_I8, -9223372036854775807LL - 1), 0, 0, "-9223372036854775808"},
      {Typed(VT_I8, 9007199254740993LL), 1, 0, "9007199254740992.0"},  // via the double
      {Typed(VT_UI8, 18446744073709551615ull), 0, 0, "18446744073709551615"},
      {Typed(VT_UI8, 18446744073709551615ull), 0, 1, "0xFFFFFFFFFFFFFFFF"},
      {Typed(VT_UI8, 18446744073709551615ull), 1, 0, "18446744073709551616.0"},
      {Typed(VT_I1, static_cast<char>(5)), 0, 1, "0x05"},
      {Typed(VT_I1, static_cast<char>(-128)), 0, 1, "0xFFFFFF80"},
      {Typed(VT_I1, static_cast<char>(-128)), 0, 0, "-128"},
      {Typed(VT_I1, static_cast<char>(-1)), 2, 0, "-1.00"},
      {Typed(VT_UI1, static_cast<unsigned char>(200)), 0, 1, "0xC8"},
      {Typed(VT_UI1, static_cast<unsigned char>(200)), 0, 0, "200"},
      {Typed(VT_BOOL, static_cast<short>(-1)), 1, 0, "1.0"},
      {Typed(VT_BOOL, static_cast<short>(-1)), 2, 0, "1.00"},
      {Typed(VT_BOOL, static_cast<short>(-1)), 0, 0, "1"},
      {Typed(VT_BOOL, static_cast<short>(-1)), 0, 1, "0xFFFFFFFF"},
      {Typed(VT_BOOL, static_cast<short>(1)), 0, 1, "0x01"},
      {Typed(VT_BOOL, static_cast<short>(0)), 0, 1, "0x00"},
      {Typed(VT_BOOL, static_cast<short>(0)), 3, 0, "0.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Narrow(COrvUtility::ConVarToStr(c.var, c.decimals, c.hex)), c.text);
  }
}

TEST(ConVarToStr, ShowsFloatsFixedOrAsTheirBitPatternWithoutNegativeZero) {
  // The negative-zero step drops a '-' only when the whole text reads as 0: -0.0004 to 3 places
  // becomes "0.000", but to 4 places it stays "-0.0004". Hex shows the raw bit pattern and ignores
  // decimals, so -0.0 keeps its sign bit as 0x8000000000000000.
  const struct {
    COleVariant var;
    int decimals, hex;
    const char* text;
  } cases[] = {
      {Typed(VT_R4, 1.25f), 0, 0, "1"},
      {Typed(VT_R4, 1.25f), 1, 0, "1.2"},  // the exact binary value rounds to even
      {Typed(VT_R4, 1.25f), 0, 1, "0x3FA00000"},
      {Typed(VT_R4, 1.0f), 0, 1, "0x3F800000"},
      {Typed(VT_R4, 0.1f), 10, 0, "0.1000000015"},
      {Typed(VT_R8, 1.0), 0, 1, "0x3FF0000000000000"},
      {Typed(VT_R8, -0.0), 0, 1, "0x8000000000000000"},
      {Typed(VT_R8, 2.0), 5, 1, "0x4000000000000000"},
      {Typed(VT_R8, -0.0004), 3, 0, "0.000"},
      {Typed(VT_R8, -0.0004), 4, 0, "-0.0004"},
      {Typed(VT_R8, -0.0001), 2, 0, "0.00"},
      {Typed(VT_R8, -1.0), 2, 0, "-1.00"},
      {Typed(VT_R8, -0.0), 0, 0, "0"},
      {Typed(VT_R8, -0.4), 0, 0, "0"},
      {Typed(VT_R8, -0.6), 0, 0, "-1"},
      {Typed(VT_R8, -0.0004), -3, 0, "0"},
      {Typed(VT_R8, 2.5), 0, 0, "2"},
      {Typed(VT_R8, 1234.5678), 3, 0, "1234.568"},
      {Typed(VT_R8, kInf), 2, 0, "inf"},
      {Typed(VT_R8, -kInf), 2, 0, "-inf"},
      {Typed(VT_R8, -kNan), 2, 0, "-nan"},
      {Typed(VT_R4, -0.0f), 1, 0, "0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Narrow(COrvUtility::ConVarToStr(c.var, c.decimals, c.hex)), c.text);
  }
  // Requests beyond every digit a double has stop there.
  CString many = COrvUtility::ConVarToStr(Typed(VT_R8, 1.0), 1 << 30, 0);
  // The smallest positive double, 2^-1074, has 1074 decimal places, so 1.0 comes out as "1."
  // followed by 1074 zeros.
  EXPECT_EQ(many.GetLength(), 2 + 1074);
}

TEST(ConVarToStr, ShowsDatesStringsAndNothingElse) {
  // Dates go through VarUdateFromDate here, so a failure gives "Invalid DateTime" instead of -1
  // fields, and -657435.0, one day before the 0100-01-01 row, already fails. Strings are cut at a
  // zero unit but, unlike in VarToStr, not trimmed.
  const struct {
    COleVariant var;
    const char* text;
  } cases[] = {
      {Typed(VT_DATE, 0.0), "1899-12-30 00:00:00"},
      {Typed(VT_DATE, 45000.75), "2023-03-15 18:00:00"},
      {Typed(VT_DATE, -1.25), "1899-12-29 06:00:00"},
      {Typed(VT_DATE, -657434.0), "0100-01-01 00:00:00"},
      {Typed(VT_DATE, 2958465.0 + 86399.0 / 86400), "9999-12-31 23:59:59"},
      {Typed(VT_DATE, -657435.0), "Invalid DateTime"},
      {Typed(VT_DATE, 2958466.0), "Invalid DateTime"},
      {Typed(VT_DATE, kNan), "Invalid DateTime"},
      {Bstr(u" a "), " a "},
      {Bstr(std::u16string_view(u"ab\0cd", 5)), "ab"},
      {Typed(VT_BSTR, static_cast<BSTR>(nullptr)), ""},
      {COleVariant(), "***"},
      {Typed(VT_NULL, 0), "***"},
      {Typed(VT_CY, 1LL), "***"},
      {Typed(VT_DISPATCH, 0), "***"},
      {Typed(VT_ERROR, 1), "***"},
      {Typed(VT_VARIANT, 1), "***"},
      {Typed(VT_UNKNOWN, 0), "***"},
      {Typed(VT_DECIMAL, 1), "***"},
      {Typed(15, 1), "***"},
      {Typed(VT_VOID, 1), "***"},
      {Typed(VT_ARRAY | VT_I2, 1), "***"},
      {Typed(VT_BYREF | VT_I4, 1), "***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Every row here ignores decimals and hex, so each is checked with hex off and on.
    for (int hex : {0, 1}) {
      EXPECT_EQ(Narrow(COrvUtility::ConVarToStr(c.var, 2, hex)), c.text);
    }
  }
}

TEST(ConVarToStr, TakesTheHostsTextForAnInvalidDate) {
  // 55296 is the resource number InvalidDateText looks up, so registering it under the null module
  // lets LoadStringW find this text.
  const orv::platform::StringResource strings[] = {{55296, u"Ung\u00fcltiges Datum"}};
  ASSERT_TRUE(orv::platform::RegisterStringTable(nullptr, strings, 1));
  // 1e9 lies far past the last date with calendar fields, so this call takes the invalid-date
  // path.
  CString text = COrvUtility::ConVarToStr(Typed(VT_DATE, 1e9), 0, 0);
  CString valid = COrvUtility::ConVarToStr(Typed(VT_DATE, 0.0), 0, 0);
  orv::platform::UnregisterStringTable(nullptr);
  EXPECT_EQ(text, u"Ung\u00fcltiges Datum");
  EXPECT_EQ(Narrow(valid), "1899-12-30 00:00:00");
  // The lookup runs on every call, so once the table is gone the same date falls back to the
  // built-in text.
  EXPECT_EQ(Narrow(COrvUtility::ConVarToStr(Typed(VT_DATE, 1e9), 0, 0)), "Invalid DateTime");
}

TEST(VariantText, IgnoresTheHostLocale) {
  locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  // uselocale changes only this thread's locale; the three texts are produced under it, and the
  // previous locale is restored and the new one freed before checking.
  locale_t previous = uselocale(comma);
  CString plain = COrvUtility::VarToStr(Typed(VT_R4, 0.1f));
  CString fixed = COrvUtility::ConVarToStr(Typed(VT_R8, -1234.5), 2, 0);
  // -0.001 to two places is written as "-0.00", which the negative-zero step must still read as 0
  // under this locale.
  CString zero = COrvUtility::ConVarToStr(Typed(VT_R8, -0.001), 2, 0);
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(Narrow(plain), "0.100000");
  EXPECT_EQ(Narrow(fixed), "-1234.50");
  EXPECT_EQ(Narrow(zero), "0.00");
}

}  // namespace
