/*
 * Tests the double-to-integer conversions of double_bridge and the two COrvUtility variant bridges
 * built on them. Table-driven cases cover the edges of the 32- and 64-bit ranges, the half-way
 * values that rounding pushes across them, and NaN and the infinities, which saturate to the
 * minimum. Further cases check the top-bit result of RoundToUint64, the width and wrap rules
 * DoubleToVar uses for each variant type, and that DoubleToVar leaves other types alone.
 * VarToDouble is checked for every numeric type it reads and for the zero it gives for the rest.
 */
#include "Utility/variant/double_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/variant_values.h"

namespace {

using orv::test_support::Typed;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Above 2^53 doubles are spaced 2 apart, so kTwo53 + 2 is exact while kTwo53 + 1 is not.
constexpr double kTwo53 = 9007199254740992.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

TEST(DoubleBridge, TruncationAndRoundingSaturateToTheMinimum) {
  const struct {
    double value;
    int32_t trunc32, round32;
    // The half cases show rounding crossing a limit. 2147483647.5 rounds to 2147483648, which
    // leaves int32 and gives kMin32, while the 64-bit result keeps it. Note that -2147483648.0
    // gives kMin32 as its own value, the same as the saturation result.
    int64_t trunc64, round64;
  } cases[] = {
      {0.0, 0, 0, 0, 0},
      {-0.0, 0, 0, 0, 0},
      {2.5, 2, 3, 2, 3},
      {-2.5, -2, -3, -2, -3},
      {2.4999, 2, 2, 2, 2},
      {-0.5, 0, -1, 0, -1},
      {0.49999999999999994, 0, 1, 0, 1},  // the added 0.5 rounds the sum up
      {2147483647.0, 2147483647, 2147483647, 2147483647, 2147483647},
      {2147483647.5, 2147483647, kMin32, 2147483647, 2147483648LL},
      {2147483648.0, kMin32, kMin32, 2147483648LL, 2147483648LL},
      {-2147483648.0, kMin32, kMin32, -2147483648LL, -2147483648LL},
      {-2147483648.9, kMin32, kMin32, -2147483648LL, -2147483649LL},
      {-2147483649.0, kMin32, kMin32, -2147483649LL, -2147483649LL},
      {kTwo53 + 2, kMin32, kMin32, 9007199254740994LL, 9007199254740994LL},
      {kTwo63, kMin32, kMin32, kMin64, kMin64},
      {-kTwo63, kMin32, kMin32, kMin64, kMin64},
      {9223372036854774784.0, kMin32, kMin32, 9223372036854774784LL, 9223372036854774784LL},
      {kInf, kMin32, kMin32, kMin64, kMin64},
      {-kInf, kMin32, kMin32, kMin64, kMin64},
      {kNan, kMin32, kMin32, kMin64, kMin64},
      {1e300, kMin32, kMin32, kMin64, kMin64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(orv::utility::TruncateToInt32(c.value), c.trunc32);
    EXPECT_EQ(orv::utility::RoundToInt32(c.value), c.round32);
    EXPECT_EQ(orv::utility::TruncateToInt64(c.value), c.trunc64);
    EXPECT_EQ(orv::utility::RoundToInt64(c.value), c.round64);
  }
}

// 9223372036854774784 is 2^63 - 1024, the largest double below 2^63, so it still converts exactly.
TEST(DoubleBridge, RoundsIntoTheWholeUnsigned64BitRange) {
  const struct {
    double value;
    uint64_t expected;
  } cases[] = {
      {0.4, 0},
      {0.5, 1},
      {kTwo63, 0x8000000000000000ull},
      {kTwo63 + 4096, 0x8000000000001000ull},
      {kTwo64 - 2048, 0xFFFFFFFFFFFFF800ull},
      {kTwo64, 0x8000000000000000ull},
      {kInf, 0x8000000000000000ull},
      {-1.0, 0xFFFFFFFFFFFFFFFFull},
      {-1.4, 0xFFFFFFFFFFFFFFFFull},
      {-kTwo63, 0x8000000000000000ull},
      {-1e300, 0x8000000000000000ull},
      {kNan, 0x8000000000000000ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Traces: kTwo64 - 2048 is at least 2^63, so 2^63 is taken off, 2^63 - 2048 truncates, and the
    // top bit is put back, giving ...F800. -1.4 rounds to -1.9, truncates to -1, and wraps to all
    // ones. -1e300 is out of range, which gives INT64_MIN's bits.
    EXPECT_EQ(orv::utility::RoundToUint64(c.value), c.expected);
  }
}

// DoubleToVar keeps the type and stores the value by its type's rule; the
// stored member is compared through the signed 64-bit view of the whole value.
TEST(DoubleBridge, DoubleToVarStoresByTheTypeRules) {
  const struct {
    VARTYPE vt;
    double value;
    // Traces: VT_I2 at 40000 is outside its range, so it truncates to 40000, which is 0x9C40 and
    // reads as -25536. VT_UI2 at 70000 keeps 70000 - 65536 = 4464. VT_UI4 at 4294967295.5 rounds
    // to 2^32, whose low 32 bits are 0. VT_BOOL and VT_I1 at 3e9 go through TruncateToInt32's
    // 0x80000000, whose low 16 and low 8 bits are 0.
    long long expected;  // the member, sign-extended from its width
  } cases[] = {
      {VT_I2, 12.5, 13},
      {VT_I2, -12.5, -13},
      {VT_I2, 32767.0, 32767},
      {VT_I2, 32767.4, 32767},  // outside: truncated, not rounded
      {VT_I2, -32768.0, -32768},
      {VT_I2, -32768.6, -32768},
      {VT_I2, 40000.0, -25536},
      {VT_I2, 65535.0, -1},
      {VT_I2, kNan, 0},
      {VT_I2, kInf, 0},
      {VT_UI2, -1.0, 65535},
      {VT_UI2, 70000.0, 4464},
      {VT_UI2, 65534.5, 65535},
      {VT_I4, -2.5, -3},
      {VT_I4, -2147483648.4, -2147483648LL},
      {VT_I4, -2147483648.6, -2147483648LL},
      {VT_I4, -1e20, -2147483648LL},
      {VT_I4, 2147483646.5, 2147483647},
      {VT_I4, 2147483647.5, -2147483648LL},
      {VT_I4, 2147483648.0, -2147483648LL},
      {VT_I4, 4294967295.0, -1},
      {VT_I4, 4294967295.9, -1},  // truncated, not rounded
      {VT_I4, 4294967296.0, 0},
      {VT_I4, kNan, 0},
      {VT_I4, kInf, 0},
      {VT_UI4, -1.0, 4294967295LL},
      {VT_UI4, 3000000000.0, 3000000000LL},
      {VT_UI4, 4294967295.5, 0},
      {VT_I8, 2.5, 3},
      {VT_I8, kTwo53 + 2, 9007199254740994LL},
      {VT_I8, kTwo63, kMin64},
      {VT_I8, kNan, kMin64},
      {VT_UI8, kTwo64 - 2048, static_cast<long long>(0xFFFFFFFFFFFFF800ull)},
      {VT_UI8, -2.0, -2},
      {VT_UI8, kTwo64, kMin64},
      {VT_BOOL, 1.0, 1},
      {VT_BOOL, 0.7, 0},
      {VT_BOOL, -1.0, -1},
      {VT_BOOL, 65536.0, 0},
      {VT_BOOL, 3e9, 0},
      {VT_I1, 1.9, 1},
      {VT_I1, 200.0, -56},
      {VT_I1, -128.7, -128},
      {VT_I1, 3e9, 0},
      {VT_UI1, -1.0, 255},
      {VT_UI1, 3.7, 3},
      {VT_UI1, 256.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "vt " << c.vt << " value " << c.value);
    // The variant starts non-zero, so a store that wrote nothing could not pass for an expected 0.
    COleVariant var = Typed(c.vt, 0x5A5A5A5A5A5A5A5ALL);
    COrvUtility::DoubleToVar(c.value, var);
    ASSERT_EQ(var.vt, c.vt);
    long long stored;
    switch (c.vt) {
      case VT_I1:
        stored = static_cast<signed char>(var.cVal);
        break;
      case VT_UI1:
        stored = var.bVal;
        break;
      case VT_I2:
      // VARIANT_BOOL is a 16-bit signed short, so iVal reads the same bits.
      case VT_BOOL:
        stored = var.iVal;
        break;
      case VT_UI2:
        stored = var.uiVal;
        break;
      case VT_I4:
        stored = var.lVal;
        break;
      case VT_UI4:
        stored = var.ulVal;
        break;
      // VT_I8 and VT_UI8 are both read as llVal, so unsigned results are compared in their signed
      // 64-bit view, for example -2.0 stored in VT_UI8 is compared as -2.
      default:
        stored = var.llVal;
        break;
    }
    EXPECT_EQ(stored, c.expected);
  }
}

TEST(DoubleBridge, DoubleToVarWritesFloatsAndLeavesOtherTypesAlone) {
  COleVariant r8 = Typed(VT_R8, 0.0);
  COrvUtility::DoubleToVar(-0.1, r8);
  EXPECT_EQ(r8.dblVal, -0.1);
  COleVariant r4 = Typed(VT_R4, 0.0f);
  COrvUtility::DoubleToVar(0.1, r4);
  // 0.1 rounded to the nearest single is the same value as the literal 0.1f.
  EXPECT_EQ(r4.fltVal, 0.1f);
  COrvUtility::DoubleToVar(1e300, r4);
  EXPECT_EQ(r4.fltVal, std::numeric_limits<float>::infinity());
  COrvUtility::DoubleToVar(3.4028235e38, r4);  // rounds down to the largest single
  EXPECT_EQ(r4.fltVal, std::numeric_limits<float>::max());

  // DoubleToVar has no case for any of these. The VT_ARRAY and VT_BYREF combinations carry numeric
  // low bits, but their whole vt matches no case.
  const int kOtherTypes[] = {VT_EMPTY, VT_NULL, VT_DATE,          VT_INT,          VT_UINT,
                             VT_ERROR, VT_CY,   VT_ARRAY | VT_I4, VT_BYREF | VT_I2};
  for (int vt : kOtherTypes) {
    SCOPED_TRACE(vt);
    COleVariant var = Typed(static_cast<VARTYPE>(vt), 0x1122334455667788LL);
    COrvUtility::DoubleToVar(3.7, var);
    EXPECT_EQ(var.vt, vt);
    // The full 64 bits are unchanged, not just a member of the type's width.
    EXPECT_EQ(var.llVal, 0x1122334455667788LL);
  }
  // A string variant is also outside the switch, so its BSTR has to survive the call.
  COleVariant text(CString(u"abc"));
  COrvUtility::DoubleToVar(3.7, text);
  EXPECT_EQ(CString(text.bstrVal), u"abc");
}

TEST(DoubleBridge, VarToDoubleReadsNumbersAndZeroForTheRest) {
  const struct {
    COleVariant var;
    double expected;
  } cases[] = {
      {Typed(VT_I2, static_cast<short>(-32768)), -32768.0},
      {Typed(VT_I4, -7), -7.0},
      {Typed(VT_I1, static_cast<char>(-128)), -128.0},
      {Typed(VT_I8, -9223372036854775807LL - 1), -kTwo63},
      {Typed(VT_UI1, static_cast<unsigned char>(255)), 255.0},
      {Typed(VT_UI2, static_cast<unsigned short>(65535)), 65535.0},
      {Typed(VT_UI4, 4294967295u), 4294967295.0},
      {Typed(VT_UI8, 0xFFFFFFFFFFFFFFFFull), kTwo64},
      {Typed(VT_UI8, 9007199254740993ull), kTwo53},
      {Typed(VT_R4, 0.1f), static_cast<double>(0.1f)},
      {Typed(VT_R8, -0.25), -0.25},
      {Typed(VT_BOOL, static_cast<short>(-1)), 1.0},
      {Typed(VT_BOOL, static_cast<short>(2)), 1.0},
      {Typed(VT_BOOL, static_cast<short>(0)), 0.0},
      {Typed(VT_DATE, 45000.5), 0.0},
      {Typed(VT_INT, 5), 0.0},
      {Typed(VT_UINT, 5u), 0.0},
      {Typed(VT_ERROR, 5), 0.0},
      {Typed(VT_ARRAY | VT_I4, 5), 0.0},
      {COleVariant(CString(u"5")), 0.0},
      {COleVariant(), 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.var.vt);
    EXPECT_EQ(COrvUtility::VarToDouble(c.var), c.expected);
    // The three-argument overload ignores its type and format and must give the same result.
    EXPECT_EQ(COrvUtility::VarToDouble(c.var, VT_I2, 7), c.expected);
  }
  // Checked apart from the table, because EXPECT_EQ never holds for NaN.
  EXPECT_TRUE(std::isnan(COrvUtility::VarToDouble(Typed(VT_R8, kNan))));
}

}  // namespace
