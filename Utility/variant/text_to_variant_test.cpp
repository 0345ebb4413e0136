/*
 * Tests COrvUtility::StrToVar for every numeric type, for dates and strings, and for unsupported
 * codes. Numeric text is read as a double and stored through the double bridge, which rounds half
 * away from zero and wraps into narrow members. The exceptions are whole integer texts, which
 * reach 64-bit members exactly, and hexadecimal integer texts, which become bit patterns. The last
 * test feeds ConVarToStr's decimal and hexadecimal output back through StrToVar and compares with
 * IsVarSame, so the two conversions must stay inverse for all integer types.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <cmath>
#include <limits>
#include <random>

#include "testing/variant_values.h"

namespace {

using orv::test_support::Narrow;
using orv::test_support::Typed;

VARENUM Code(int code) {
  return static_cast<VARENUM>(code);
}

// The value member, sign-extended from the width of `vt`.
long long Member(const COleVariant& var) {
  switch (var.vt) {
    case VT_I1:
      // The cast fixes the sign, because plain char may be signed or unsigned.
      return static_cast<signed char>(var.cVal);
    case VT_UI1:
      return var.bVal;
    case VT_I2:
    case VT_BOOL:
      return var.iVal;
    case VT_UI2:
      return var.uiVal;
    case VT_I4:
    case VT_INT:
      return var.lVal;
    case VT_UI4:
    case VT_UINT:
      return var.ulVal;
    default:
      return var.llVal;
  }
}

// Surrounding ASCII, ideographic and no-break spaces are trimmed, and trailing text such as "abc"
// or ",5" ends the number. Text without a number, and nan, store 0; VT_INT and VT_UINT keep their
// type but store nothing. 2147483647.5 rounds to 2^31 and wraps to -2^31.
TEST(StrToVar, StoresNumbersThroughTheDoubleBridge) {
  const struct {
    const char16_t* text;
    int vt;
    long long expected;
  } cases[] = {
      {u" 12.6 ", VT_I2, 13},
      {u"-12.5", VT_I2, -13},
      {u"12abc", VT_I4, 12},
      {u"0xFFFF", VT_I2, -1},
      {u"40000", VT_I2, -25536},
      {u"4294967295", VT_I4, -1},
      {u"2147483647.5", VT_I4, -2147483648LL},
      {u"3000000000", VT_UI4, 3000000000LL},
      {u"-1", VT_UI4, 4294967295LL},
      {u"1", VT_BOOL, 1},
      {u"0.5", VT_BOOL, 0},
      {u"-1", VT_BOOL, -1},
      {u"200", VT_I1, -56},
      {u"1.9", VT_UI1, 1},
      {u"1e3", VT_I4, 1000},
      {u"0x1p4", VT_I4, 16},
      {u"nan", VT_I4, 0},
      {u"-inf", VT_I8, std::numeric_limits<long long>::min()},
      {u"abc", VT_I4, 0},
      {u"", VT_UI2, 0},
      {u"12,5", VT_I4, 12},
      {u"\u3000 42\u00a0", VT_I4, 42},
      {u"7", VT_INT, 0},
      {u"7", VT_UINT, 0},
      // Whole integers reach 64-bit members exactly; beyond them the double
      // bridge saturates as before.
      {u"9223372036854775807", VT_I8, 9223372036854775807LL},
      {u"-9223372036854775808", VT_I8, std::numeric_limits<long long>::min()},
      {u"9007199254740993", VT_I8, 9007199254740993LL},
      {u"9223372036854775808", VT_I8, std::numeric_limits<long long>::min()},
      {u"9007199254740993.0", VT_I8, 9007199254740992LL},
      {u"18446744073709551615", VT_UI8, -1},
      {u"18446744073709551616", VT_UI8, std::numeric_limits<long long>::min()},
      {u"-1", VT_UI8, -1},
      {u"-9223372036854775807", VT_UI8, -9223372036854775807LL},
      // Hexadecimal integers are bit patterns, so ConVarToStr's texts read back.
      {u"0xFFFFFFFFFFFFFFFF", VT_I8, -1},
      {u"0x8000000000000000", VT_I8, std::numeric_limits<long long>::min()},
      {u"-0x1", VT_I8, -1},
      {u"0xFFFFFF80", VT_I1, -128},
      {u"0xFFFFFFFF", VT_BOOL, -1},
      {u"0x1FFFFFFFFFFFF0005", VT_I2, 0},  // beyond 64 bits: the double bridge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << CString(c.text) << " as " << c.vt);
    // Every case must keep the requested type, even when the text holds no number.
    COleVariant var = COrvUtility::StrToVar(CString(c.text), Code(c.vt));
    ASSERT_EQ(var.vt, c.vt);
    EXPECT_EQ(Member(var), c.expected);
  }
}

TEST(StrToVar, ReadsFloatsDatesAndStrings) {
  // Floating types skip the exact-integer path, so hex floats, overflow to HUGE_VAL and NaN arrive
  // unchanged. VT_R4 narrows the double to the float nearest 0.1.
  COleVariant r8 = COrvUtility::StrToVar(CString(u" 0x1p-2 "), VT_R8);
  ASSERT_EQ(r8.vt, VT_R8);
  EXPECT_EQ(r8.dblVal, 0.25);
  EXPECT_EQ(COrvUtility::StrToVar(CString(u"abc"), VT_R8).dblVal, 0.0);
  EXPECT_EQ(COrvUtility::StrToVar(CString(u"1e400"), VT_R8).dblVal, HUGE_VAL);
  EXPECT_EQ(COrvUtility::StrToVar(CString(u"0.1"), VT_R4).fltVal, 0.1f);
  EXPECT_EQ(COrvUtility::StrToVar(CString(u"-Infinity"), VT_R4).fltVal,
            -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(COrvUtility::StrToVar(CString(u"nan"), VT_R8).dblVal));

  // A text that is not a date, including the empty one, stores 0, while a date outside the
  // accepted range stores -1.
  const struct {
    const char16_t* text;
    double date;
  } dates[] = {
      {u" 1899-12-30 00:00:00 ", 0.0},
      {u"1899-12-29 06:00:00", -1.25},
      {u"2023-03-15 18:00", 45000.75},
      {u"x", 0.0},
      {u"", 0.0},
      {u"2023-02-30", 0.0},
      {u"0099-12-31", -1.0},  // out of range, not a mismatch
  };
  for (const auto& d : dates) {
    SCOPED_TRACE(CString(d.text));
    COleVariant var = COrvUtility::StrToVar(CString(d.text), VT_DATE);
    ASSERT_EQ(var.vt, VT_DATE);
    EXPECT_EQ(var.date, d.date);
  }

  // The text is trimmed before it is stored, so the BSTR holds 5 units.
  COleVariant text = COrvUtility::StrToVar(CString(u" hello "), VT_BSTR);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(CString(text.bstrVal), u"hello");
  EXPECT_EQ(SysStringLen(text.bstrVal), 5u);

  // Codes outside the numeric, date and string kinds, array and by-reference flags included, leave
  // the variant VT_EMPTY with a zeroed member.
  const int kUnsupported[] = {VT_EMPTY,           VT_NULL,          VT_CY, VT_ERROR, VT_DECIMAL,
                              VT_ARRAY | VT_DATE, VT_BYREF | VT_I4, 0xFFFF};
  for (int vt : kUnsupported) {
    SCOPED_TRACE(vt);
    COleVariant var = COrvUtility::StrToVar(CString(u"5"), Code(vt));
    EXPECT_EQ(var.vt, VT_EMPTY);
    EXPECT_EQ(var.llVal, 0);
  }
}

TEST(StrToVar, IgnoresTheHostLocale) {
  // Only this thread gets the decimal-comma locale. "12.5" must still read as 12.5 rather than
  // stop at the point.
  locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  locale_t previous = uselocale(comma);
  COleVariant var = COrvUtility::StrToVar(CString(u"12.5"), VT_R8);
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(var.dblVal, 12.5);
}

// Every integer type reads back its own decimal and hexadecimal text.
TEST(StrToVar, ReadsBackTheTextsOfConVarToStr) {
  const int kTypes[] = {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_I8, VT_UI8};
  std::mt19937_64 random(2024);
  for (int vt : kTypes) {
    for (int i = 0; i < 3000; ++i) {
      uint64_t bits = random();
      if (i % 3 == 1) bits >>= random() % 64;  // small values too
      // The first four iterations fix the edge patterns 0, all ones, 2^63-1 and 2^63; every third
      // value is shifted right to give small numbers.
      if (i < 4) bits = i < 2 ? 0 - static_cast<uint64_t>(i) : 0x7FFFFFFFFFFFFFFFull + (i - 2);
      COleVariant original = Typed(static_cast<VARTYPE>(vt), 0ull);
      const int width = COrvUtility::GetSizeByVT(Code(vt));
      // Only the type's width of bytes is copied into the zeroed member, so each narrow type takes
      // its part of the pattern.
      std::memcpy(&original.llVal, &bits, static_cast<size_t>(width));
      for (int hex : {0, 1}) {
        CString text = COrvUtility::ConVarToStr(original, 0, hex);
        COleVariant back = COrvUtility::StrToVar(text, Code(vt));
        if (!COrvUtility::IsVarSame(original, back)) {
          FAIL() << "vt " << vt << ": " << Narrow(text) << " reads back as " << Member(back);
        }
      }
    }
  }
  // BOOL shows 1 for every true value in decimal; its hexadecimal text is exact.
  for (short value : {0, 1, -1, 2}) {
    COleVariant original = Typed(VT_BOOL, value);
    EXPECT_TRUE(COrvUtility::IsVarSame(
        original, COrvUtility::StrToVar(COrvUtility::ConVarToStr(original, 0, 1), VT_BOOL)));
    EXPECT_EQ(COrvUtility::StrToVar(COrvUtility::ConVarToStr(original, 0, 0), VT_BOOL).iVal,
              value != 0 ? 1 : 0);
  }
}

}  // namespace
