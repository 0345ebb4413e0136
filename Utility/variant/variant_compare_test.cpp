/*
 * Runs one table of variant pairs through COrvUtility::IsVarSame, IsValueSame and IsDataEqual, and
 * checks every row with its two variants in both orders. Each row holds the expected result of all
 * three rules, so the rows mark where the rules part ways. The table expects IsVarSame to need
 * matching types, so I4 5 against UI4 5 is 0 there while IsDataEqual gives 1. IsValueSame lets
 * through differences the other two reject, such as "ab" against "AB".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/variant_values.h"

namespace {

using orv::test_support::Bstr;
using orv::test_support::Typed;

// The table expects two NaN R8 or R4 values to match under no rule, while two NaN dates still
// count as the same under IsValueSame.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// One row: a label shown when a check fails, the two variants, and the expected return of
// IsVarSame, IsValueSame and IsDataEqual, in that order.
struct Pair {
  const char* what;
  COleVariant a, b;
  // Compared with EXPECT_EQ, so a rule must return exactly 1 for a match; any other nonzero value
  // fails the row.
  int var_same, value_same, data_equal;
};

TEST(VariantCompare, ThreeRulesOverPairsOfVariants) {
  // Tolerance rows: R8 1 against 1.0000005 expects IsValueSame 1, but against 1.000002 it expects
  // 0. I8 9007199254740993 against 9007199254740992 also expects 1: the two integers are one apart
  // but round to the same double. Empty against I4 0 and a string against I4 0 both expect
  // IsDataEqual 1.
  const Pair cases[] = {
      {"empty/empty", COleVariant(), COleVariant(), 1, 1, 1},
      {"null/null", Typed(VT_NULL, 0), Typed(VT_NULL, 0), 1, 1, 1},
      {"empty/null", COleVariant(), Typed(VT_NULL, 0), 0, 0, 1},
      {"empty/I4 0", COleVariant(), Typed(VT_I4, 0), 0, 0, 1},
      {"I4 5/UI4 5", Typed(VT_I4, 5), Typed(VT_UI4, 5u), 0, 0, 1},
      {"I4 3/R4 3", Typed(VT_I4, 3), Typed(VT_R4, 3.0f), 0, 0, 1},
      {"I2 5/R8 5", Typed(VT_I2, static_cast<short>(5)), Typed(VT_R8, 5.0), 0, 0, 1},
      {"I2 1/I4 1", Typed(VT_I2, static_cast<short>(1)), Typed(VT_I4, 1), 0, 0, 1},
      {"UI1 1/BOOL true", Typed(VT_UI1, static_cast<unsigned char>(1)),
       Typed(VT_BOOL, static_cast<short>(-1)), 0, 0, 1},
      {"BOOL 1/BOOL -1", Typed(VT_BOOL, static_cast<short>(1)),
       Typed(VT_BOOL, static_cast<short>(-1)), 0, 1, 1},
      {"I1 -1/I1 -1", Typed(VT_I1, static_cast<char>(-1)), Typed(VT_I1, static_cast<char>(-1)), 1,
       1, 1},
      {"UI2 7/UI2 8", Typed(VT_UI2, static_cast<unsigned short>(7)),
       Typed(VT_UI2, static_cast<unsigned short>(8)), 0, 0, 0},
      {"I8 2^53+1/I8 2^53", Typed(VT_I8, 9007199254740993LL), Typed(VT_I8, 9007199254740992LL), 0,
       1, 1},
      {"UI8 max/UI8 max", Typed(VT_UI8, ~0ull), Typed(VT_UI8, ~0ull), 1, 1, 1},
      {"R8 1/1.0000005", Typed(VT_R8, 1.0), Typed(VT_R8, 1.0000005), 0, 1, 0},
      {"R8 1/1.000002", Typed(VT_R8, 1.0), Typed(VT_R8, 1.000002), 0, 0, 0},
      {"R8 0/-0", Typed(VT_R8, 0.0), Typed(VT_R8, -0.0), 1, 1, 1},
      {"R8 nan/nan", Typed(VT_R8, kNan), Typed(VT_R8, kNan), 0, 0, 0},
      {"R4 nan/nan", Typed(VT_R4, std::numeric_limits<float>::quiet_NaN()),
       Typed(VT_R4, std::numeric_limits<float>::quiet_NaN()), 0, 0, 0},
      {"R8 inf/inf", Typed(VT_R8, HUGE_VAL), Typed(VT_R8, HUGE_VAL), 1, 0, 1},
      {"R8 0.1/R4 0.1", Typed(VT_R8, 0.1), Typed(VT_R4, 0.1f), 0, 0, 0},
      {"date/date", Typed(VT_DATE, 45000.5), Typed(VT_DATE, 45000.5), 1, 1, 1},
      {"date/other date", Typed(VT_DATE, 45000.5), Typed(VT_DATE, 45001.5), 0, 1, 0},
      {"date nan/nan", Typed(VT_DATE, kNan), Typed(VT_DATE, kNan), 0, 1, 0},
      {"date/I4 0", Typed(VT_DATE, 45000.5), Typed(VT_I4, 0), 0, 0, 1},
      {"ab/AB", Bstr(u"ab"), Bstr(u"AB"), 0, 1, 0},
      {"abc/abc", Bstr(u"abc"), Bstr(u"abc"), 1, 1, 1},
      {"a\\0b/a\\0c", Bstr(std::u16string_view(u"a\0b", 3)), Bstr(std::u16string_view(u"a\0c", 3)),
       0, 1, 1},
      {"a/a\\0", Bstr(u"a"), Bstr(std::u16string_view(u"a\0", 2)), 0, 1, 1},
      {"null bstr/empty", Typed(VT_BSTR, static_cast<BSTR>(nullptr)), Bstr(u""), 1, 1, 1},
      {"bstr 5/I4 5", Bstr(u"5"), Typed(VT_I4, 5), 0, 0, 0},
      {"bstr/I4 0", Bstr(u"x"), Typed(VT_I4, 0), 0, 0, 1},
      {"INT 5/INT 5", Typed(VT_INT, 5), Typed(VT_INT, 5), 0, 1, 1},
      {"UINT 5/UINT 6", Typed(VT_UINT, 5u), Typed(VT_UINT, 6u), 0, 1, 1},
      {"error 1/error 2", Typed(VT_ERROR, 1), Typed(VT_ERROR, 2), 0, 1, 1},
      {"error 1/error 1", Typed(VT_ERROR, 1), Typed(VT_ERROR, 1), 1, 1, 1},
      {"CY/CY", Typed(VT_CY, 0x100000001LL), Typed(VT_CY, 0x100000001LL), 1, 1, 1},
      {"CY/CY high", Typed(VT_CY, 0x100000001LL), Typed(VT_CY, 0x200000001LL), 0, 1, 1},
      {"unknown/unknown", Typed(VT_UNKNOWN, 0x1000LL), Typed(VT_UNKNOWN, 0x1000LL), 1, 1, 1},
      {"dispatch/dispatch", Typed(VT_DISPATCH, 0x1000LL), Typed(VT_DISPATCH, 0x2000LL), 0, 1, 1},
      {"variant/variant", Typed(VT_VARIANT, 1), Typed(VT_VARIANT, 1), 0, 1, 1},
      {"decimal/decimal", Typed(VT_DECIMAL, 1), Typed(VT_DECIMAL, 1), 0, 1, 1},
      {"15/15", Typed(15, 1), Typed(15, 1), 0, 1, 1},
      {"array/array", Typed(VT_ARRAY | VT_I4, 1), Typed(VT_ARRAY | VT_I4, 1), 0, 1, 1},
  };
  for (const Pair& c : cases) {
    // All rows share one test, so the trace names the failing row in each message.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(COrvUtility::IsVarSame(c.a, c.b), c.var_same);
    EXPECT_EQ(COrvUtility::IsValueSame(c.a, c.b), c.value_same);
    EXPECT_EQ(COrvUtility::IsDataEqual(c.a, c.b), c.data_equal);
    // All three rules are symmetric.
    EXPECT_EQ(COrvUtility::IsVarSame(c.b, c.a), c.var_same);
    EXPECT_EQ(COrvUtility::IsValueSame(c.b, c.a), c.value_same);
    EXPECT_EQ(COrvUtility::IsDataEqual(c.b, c.a), c.data_equal);
  }
}

}  // namespace
