/*
 * Tests COrvUtility's type catalogue. Each row of kRows gives a code's display name, size, numeric
 * flag and range. The test checks StringFromVartype, GetSizeByVT, both IsNumVar overloads and
 * GetVarTypeLimit against every row, then checks GetVarLimit case by case. Sentinels 11.5 and 12.5
 * are stored in the outputs before each call, so a row can show which outputs a call leaves alone.
 * Codes past the table, and codes with by-reference or vector flags, give the unsupported entry,
 * while VT_ARRAY appends " Array" to the base name.
 */
#include <gtest/gtest.h>

#include <limits>

#include "testing/variant_values.h"

namespace {

using orv::test_support::Narrow;
using orv::test_support::Typed;

VARENUM Code(unsigned code) {
  return static_cast<VARENUM>(code);
}

// numeric is an int because both IsNumVar overloads return 0 or 1.
struct CatalogueRow {
  unsigned code;
  const char* name;
  int size;
  int numeric;
  bool has_range;
  double min, max;
};

constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();

// Covers each code in the table, some beyond it, and flagged codes. 0xFFFF carries the VT_ARRAY
// bit, so its name ends in " Array" though the remaining code is unsupported.
const CatalogueRow kRows[] = {
    {VT_EMPTY, "NULL", -1, 0, false, 0, 0},
    {VT_NULL, "NULL", -1, 0, false, 0, 0},
    {VT_I2, "INT16", 2, 1, true, -32768.0, 32767.0},
    {VT_I4, "INT32", 4, 1, true, -2147483648.0, 2147483647.0},
    {VT_R4, "Float32", 4, 1, true, -3.4028234663852886e+38, 3.4028234663852886e+38},
    {VT_R8, "Double64", 8, 1, true, -1.7976931348623157e+308, 1.7976931348623157e+308},
    {VT_CY, "NULL", -1, 0, false, 0, 0},
    {VT_DATE, "Date", 8, 0, false, 0, 0},
    {VT_BSTR, "String", -1, 0, false, 0, 0},
    {VT_DISPATCH, "NULL", -1, 0, false, 0, 0},
    {VT_ERROR, "NULL", -1, 0, false, 0, 0},
    {VT_BOOL, "BOOL", 1, 1, true, 0.0, 1.0},
    {VT_VARIANT, "NULL", -1, 0, false, 0, 0},
    {VT_UNKNOWN, "NULL", -1, 0, false, 0, 0},
    {VT_DECIMAL, "NULL", -1, 0, false, 0, 0},
    {15, "NULL", -1, 0, false, 0, 0},
    {VT_I1, "char", 1, 1, true, -128.0, 127.0},
    {VT_UI1, "Uchar", 1, 1, true, 0.0, 255.0},
    {VT_UI2, "UINT16", 2, 1, true, 0.0, 65535.0},
    {VT_UI4, "UINT32", 4, 1, true, 0.0, 4294967295.0},
    {VT_I8, "Long64", 8, 1, true, -9223372036854775808.0, 9223372036854775808.0},
    {VT_UI8, "ULong64", 8, 1, true, 0.0, 18446744073709551616.0},
    {VT_INT, "NULL", -1, 1, false, 0, 0},
    {VT_UINT, "NULL", -1, 1, false, 0, 0},
    {VT_VOID, "NULL", -1, 0, false, 0, 0},
    {VT_HRESULT, "NULL", -1, 0, false, 0, 0},
    {100, "NULL", -1, 0, false, 0, 0},
    {VT_BYREF | VT_I2, "NULL", -1, 0, false, 0, 0},
    {VT_VECTOR | VT_I4, "NULL", -1, 0, false, 0, 0},
    {VT_ARRAY, "NULL Array", -1, 0, false, 0, 0},
    {VT_ARRAY | VT_I2, "INT16 Array", -1, 0, false, 0, 0},
    {VT_ARRAY | VT_UI1, "Uchar Array", -1, 0, false, 0, 0},
    {VT_ARRAY | VT_BSTR, "String Array", -1, 0, false, 0, 0},
    {VT_ARRAY | VT_CY, "NULL Array", -1, 0, false, 0, 0},
    {VT_ARRAY | VT_BYREF | VT_I2, "NULL Array", -1, 0, false, 0, 0},
    {0xFFFF, "NULL Array", -1, 0, false, 0, 0},
};

TEST(TypeCatalogue, EveryCodeHasItsNameSizeKindAndRange) {
  // The float maximum is compared within a few ULPs, the double maximum exactly.
  EXPECT_DOUBLE_EQ(kFloatMax, 3.4028234663852886e+38);
  EXPECT_EQ(kDoubleMax, 1.7976931348623157e+308);
  for (const CatalogueRow& row : kRows) {
    SCOPED_TRACE(row.code);
    // Starting with other content shows that the name is replaced, not appended to.
    CString name(u"previous content");
    COrvUtility::StringFromVartype(Code(row.code), name);
    EXPECT_EQ(Narrow(name), row.name);
    EXPECT_EQ(COrvUtility::GetSizeByVT(Code(row.code)), row.size);
    EXPECT_EQ(COrvUtility::IsNumVar(Code(row.code)), row.numeric);
    // The variant overload must agree with the VARENUM overload for the same code.
    EXPECT_EQ(COrvUtility::IsNumVar(Typed(static_cast<VARTYPE>(row.code), 0)), row.numeric);
    double min = 11.5, max = 12.5;
    EXPECT_EQ(COrvUtility::GetVarTypeLimit(Code(row.code), min, max), row.has_range ? 1 : 0);
    EXPECT_EQ(min, row.has_range ? row.min : 11.5);
    EXPECT_EQ(max, row.has_range ? row.max : 12.5);
  }
}

// Format is checked first. Formats 0, 5 and 14 defer to the type's range; 1-4 and 9-12 give fixed
// ranges whatever the mode and type. For 6, 7, 8 and 13 the minimum is set to 0 first. Mode 0 then
// takes a per-type digit limit, and mode 1 takes the hex value with all digits 9: 0x999 = 2457 for
// format 6, 0x99999999 = 2576980377 for format 8. Any other mode returns 1 without writing the
// maximum.
TEST(TypeCatalogue, VarLimitFollowsFormatThenModeThenType) {
  const struct {
    int mode, format;
    unsigned code;
    int result;
    double min, max;  // 11.5 and 12.5: left as they were
  } cases[] = {
      // Formats outside 0..14 limit nothing.
      {0, 15, VT_I2, 1, 11.5, 12.5},
      {0, -1, VT_I2, 1, 11.5, 12.5},
      // 0, 5 and 14: the type's own range.
      {0, 0, VT_UI1, 1, 0, 255},
      {1, 5, VT_I8, 1, -9223372036854775808.0, 9223372036854775808.0},
      {7, 14, VT_R4, 1, -kFloatMax, kFloatMax},
      {0, 14, VT_DATE, 0, 11.5, 12.5},
      // Fixed ranges ignore mode and type.
      {0, 1, VT_BSTR, 1, 0, 4095},
      {5, 2, VT_EMPTY, 1, 0, 4095},
      {0, 3, VT_I1, 1, 0, 32767},
      {1, 4, VT_R8, 1, 0, 32767},
      {0, 9, VT_UI8, 1, 0, 8191},
      {0, 10, VT_DATE, 1, 0, 8191},
      {1, 11, VT_I2, 1, 0, 255},
      {0, 12, VT_BOOL, 1, 0, 255},
      // Digit ranges, decimal mode.
      {0, 6, VT_I2, 1, 0, 999},
      {0, 6, VT_I1, 1, 0, 99},
      {0, 7, VT_UI8, 1, 0, 9999},
      {0, 7, VT_UI1, 1, 0, 99},
      {0, 8, VT_I2, 1, 0, 9999},
      {0, 8, VT_UI2, 1, 0, 9999},
      {0, 8, VT_I4, 1, 0, 99999999},
      {0, 8, VT_R4, 1, 0, 99999999},
      {0, 8, VT_UI4, 1, 0, 99999999},
      {0, 8, VT_I1, 1, 0, 99},
      {0, 13, VT_I2, 1, 0, 7999},
      {0, 13, VT_I8, 1, 0, 7999},
      {0, 13, VT_R8, 1, 0, 9999},
      {0, 13, VT_UI2, 1, 0, 9999},
      {0, 13, VT_UI4, 1, 0, 9999},
      {0, 13, VT_I1, 1, 0, 79},
      {0, 13, VT_UI1, 1, 0, 99},
      // Digit ranges, hexadecimal mode: all digits 9.
      {1, 6, VT_I1, 1, 0, 2457},
      {1, 7, VT_R8, 1, 0, 39321},
      {1, 8, VT_UI2, 1, 0, 2576980377.0},
      {1, 13, VT_UI1, 1, 0, 39321},
      // Other types: 0, though the minimum is already written.
      {0, 6, VT_BOOL, 0, 0, 12.5},
      {1, 7, VT_INT, 0, 0, 12.5},
      {0, 8, VT_ARRAY | VT_I2, 0, 0, 12.5},
      {1, 13, VT_DATE, 0, 0, 12.5},
      // Other modes: 1 with only the minimum written.
      {2, 7, VT_I2, 1, 0, 12.5},
      {-1, 13, VT_BOOL, 1, 0, 12.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " format " << c.format << " vt " << c.code);
    // Types without a digit limit return 0 with the minimum already written as 0, which the
    // sentinels make visible.
    double min = 11.5, max = 12.5;
    EXPECT_EQ(COrvUtility::GetVarLimit(c.mode, c.format, Code(c.code), min, max), c.result);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
  }
}

}  // namespace
