// Tests of SetBit and GetBit: masks modulo 32 or 64, sign and zero extension,
// IEEE patterns and the per-type variant rules.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"

namespace {

// The bit numbers every overload is walked over.
constexpr int kBits[] = {-1, 0, 7, 8, 15, 16, 31, 32, 33, 40, 63, 64};

// Reference: the bit number a mask of `width` bits selects.
int Wrap(int bit, int mask_width) {
  // Reference model of the code's masking: with a width of 32 or 64, bit & (width - 1) equals the
  // bit number taken as unsigned modulo the width, so -1 gives 31 (or 63) and 33 gives 1, as
  // Mask32 and Mask64 do.
  return bit & (mask_width - 1);
}

// Walks every number in kBits for one integer type. Starting from 0, setting must give exactly the
// selected bit. Starting from all ones, clearing must remove just that bit. When the selected bit,
// modulo 32, lies at or beyond `width`, both values must come back unchanged. Results are compared
// through the unsigned type, so char and short compare as bit patterns, not as sign-extended
// numbers.
template <typename T>
void CheckSetBitNarrowOrWord(int width) {
  using U = std::make_unsigned_t<T>;
  for (int bit : kBits) {
    SCOPED_TRACE(testing::Message() << "bit " << bit << " width " << width);
    // For char, bit 40 selects 8, which is outside its 8 bits, so 0 stays 0 and all ones stay all
    // ones.
    int selected = Wrap(bit, 32);
    bool inside = selected < width;
    T value = 0;
    COrvUtility::SetBit(value, bit, true);
    U expected_set = inside ? static_cast<U>(U{1} << selected) : U{0};
    EXPECT_EQ(static_cast<U>(value), expected_set);
    value = static_cast<T>(~U{0});
    COrvUtility::SetBit(value, bit, false);
    U expected_clear = inside ? static_cast<U>(~(U{1} << selected)) : static_cast<U>(~U{0});
    EXPECT_EQ(static_cast<U>(value), expected_clear);
  }
}

TEST(SetBitTest, IntegersUseTheBitNumberModulo32AndIgnoreBitsBeyondTheWidth) {
  CheckSetBitNarrowOrWord<char>(8);
  CheckSetBitNarrowOrWord<unsigned char>(8);
  CheckSetBitNarrowOrWord<short>(16);
  CheckSetBitNarrowOrWord<unsigned short>(16);
  CheckSetBitNarrowOrWord<int>(32);
  CheckSetBitNarrowOrWord<unsigned int>(32);
}

TEST(SetBitTest, KnownValues) {
  short s = 0;
  COrvUtility::SetBit(s, 15, true);
  EXPECT_EQ(s, -32768);
  s = 0;
  // Bit 16 is a valid 32-bit mask position but lies beyond a short's 16 bits, so the value stays
  // 0.
  COrvUtility::SetBit(s, 16, true);
  EXPECT_EQ(s, 0);
  int i = 0;
  COrvUtility::SetBit(i, 32, true);
  EXPECT_EQ(i, 1);
  i = 0;
  // -1 selects bit 31, the sign bit, which gives the most negative int.
  COrvUtility::SetBit(i, -1, true);
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  char c = 0;
  COrvUtility::SetBit(c, 7, true);
  EXPECT_EQ(static_cast<signed char>(c), -128);
  // Clearing a bit that is already clear changes nothing.
  unsigned int u = 0xF0F0F0F0u;
  COrvUtility::SetBit(u, 0, false);
  EXPECT_EQ(u, 0xF0F0F0F0u);
}

// The bool overload ignores the bit number entirely: the flag alone decides the value, even for -1
// or 64.
TEST(SetBitTest, BoolTakesTheFlagWhateverTheBitNumber) {
  for (int bit : kBits) {
    SCOPED_TRACE(bit);
    bool value = false;
    COrvUtility::SetBit(value, bit, true);
    EXPECT_TRUE(value);
    COrvUtility::SetBit(value, bit, false);
    EXPECT_FALSE(value);
  }
}

TEST(SetBitTest, SixtyFourBitValuesUseTheBitNumberModulo64) {
  for (int bit : kBits) {
    SCOPED_TRACE(bit);
    // The 64-bit overloads mask modulo 64, so -1 selects 63 rather than 31, and 64 wraps to bit 0.
    uint64_t mask = uint64_t{1} << Wrap(bit, 64);
    long long ll = 0;
    COrvUtility::SetBit(ll, bit, true);
    EXPECT_EQ(static_cast<uint64_t>(ll), mask);
    ll = -1;
    COrvUtility::SetBit(ll, bit, false);
    EXPECT_EQ(static_cast<uint64_t>(ll), ~mask);
    double d = 0.0;
    COrvUtility::SetBit(d, bit, true);
    EXPECT_EQ(std::bit_cast<uint64_t>(d), mask);
  }
  long long big = 0;
  COrvUtility::SetBit(big, 40, true);
  EXPECT_EQ(big, 1LL << 40);
  // GetBit for long long takes a non-const reference, so it needs a named variable such as `big`;
  // a temporary could not bind to it.
  EXPECT_EQ(COrvUtility::GetBit(big, 40), 1);
  EXPECT_EQ(COrvUtility::GetBit(big, 104), 1);  // 104 modulo 64 is 40
}

TEST(SetBitTest, FloatingPointWorksOnTheBitPattern) {
  float f = 1.0f;
  COrvUtility::SetBit(f, 31, true);
  EXPECT_EQ(f, -1.0f);
  // Clearing bit 31 again restores the sign, giving 1.0f back.
  COrvUtility::SetBit(f, -1, false);  // -1 is bit 31
  EXPECT_EQ(f, 1.0f);
  double d = 2.0;
  COrvUtility::SetBit(d, 63, true);
  EXPECT_EQ(d, -2.0);
  // Setting the lowest mantissa bit moves to the next representable value.
  d = 1.0;
  COrvUtility::SetBit(d, 0, true);
  // 1.0 is 0x3FF0000000000000, so setting bit 0 gives the pattern ending in 1: the next double
  // above 1.0.
  EXPECT_EQ(d, std::nextafter(1.0, 2.0));
  // A NaN pattern survives untouched bits.
  f = std::numeric_limits<float>::quiet_NaN();
  // The expectation is built from the NaN's own pattern, so the check holds whatever payload the
  // library's quiet NaN carries.
  uint32_t before = std::bit_cast<uint32_t>(f);
  COrvUtility::SetBit(f, 31, true);
  EXPECT_EQ(std::bit_cast<uint32_t>(f), before | 0x80000000u);
}

TEST(GetBitTest, NarrowValuesAreSignOrZeroExtended) {
  struct Case {
    int bit;
    int char_minus_128, uchar_128, short_min, ushort_32768, char_5;
  };
  // char -128 is read as 0xFFFFFF80, so bit 39 (selecting 7) and bit 63 (selecting 31) both give
  // 1. unsigned char 128 is 0x00000080, so only bits 7 and 39 are set. char 5 is binary 101, so
  // bits 0, 2, 32 and 64 are set, the last two wrapping to 0.
  const Case cases[] = {
      // bit  char -128  uchar 128  short min  ushort 32768  char 5
      {-1, 1, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1},  {2, 0, 0, 0, 0, 1},  {7, 1, 1, 0, 0, 0},
      {8, 1, 0, 0, 0, 0},  {12, 1, 0, 0, 0, 0}, {15, 1, 0, 1, 1, 0}, {16, 1, 0, 1, 0, 0},
      {31, 1, 0, 1, 0, 0}, {32, 0, 0, 0, 0, 1}, {39, 1, 1, 0, 0, 0}, {63, 1, 0, 1, 0, 0},
      {64, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    EXPECT_EQ(COrvUtility::GetBit(static_cast<char>(-128), c.bit), c.char_minus_128);
    EXPECT_EQ(COrvUtility::GetBit(static_cast<unsigned char>(128), c.bit), c.uchar_128);
    EXPECT_EQ(COrvUtility::GetBit(static_cast<short>(-32768), c.bit), c.short_min);
    EXPECT_EQ(COrvUtility::GetBit(static_cast<unsigned short>(32768), c.bit), c.ushort_32768);
    EXPECT_EQ(COrvUtility::GetBit(static_cast<char>(5), c.bit), c.char_5);
  }
}

TEST(GetBitTest, WordsReadTheirLow32BitsModulo32) {
  for (int bit : kBits) {
    SCOPED_TRACE(bit);
    int selected = Wrap(bit, 32);
    uint32_t one = uint32_t{1} << selected;
    EXPECT_EQ(COrvUtility::GetBit(static_cast<int>(one), bit), 1);
    EXPECT_EQ(COrvUtility::GetBit(one, bit), 1);
    EXPECT_EQ(COrvUtility::GetBit(~one, bit), 0);
    // The unsigned long overload reads only the low 32 bits.
    unsigned long wide = 0xFFFFFFFF00000000ul | one;
    EXPECT_EQ(COrvUtility::GetBit(wide, bit), 1);
    // The selected bit is always between 0 and 31, so a value with bits only in its upper half
    // reads 0 everywhere.
    EXPECT_EQ(COrvUtility::GetBit(0xFFFFFFFF00000000ul, bit), 0);
    EXPECT_EQ(COrvUtility::GetBit(std::bit_cast<float>(one), bit), 1);
  }
}

TEST(GetBitTest, SixtyFourBitReadersUseTheWholePattern) {
  for (int bit : kBits) {
    SCOPED_TRACE(bit);
    uint64_t one = uint64_t{1} << Wrap(bit, 64);
    // Held in a named variable because the long long reader binds only to lvalues.
    long long ll = static_cast<long long>(one);
    EXPECT_EQ(COrvUtility::GetBit(ll, bit), 1);
    EXPECT_EQ(COrvUtility::GetBit(std::bit_cast<double>(one), bit), 1);
    ll = static_cast<long long>(~one);
    EXPECT_EQ(COrvUtility::GetBit(ll, bit), 0);
  }
  EXPECT_EQ(COrvUtility::GetBit(-2.0, 63), 1);
  EXPECT_EQ(COrvUtility::GetBit(2.0, 63), 0);
  // -0.0f compares equal to 0.0f, yet its sign bit 31 is set; the reader sees the pattern, not the
  // number.
  EXPECT_EQ(COrvUtility::GetBit(-0.0f, 31), 1);
  EXPECT_EQ(COrvUtility::GetBit(0.0f, 31), 0);
}

TEST(GetBitTest, OverloadsResolveForLiteralsAndEachScalarType) {
  // Each call would give another answer if another overload were chosen.
  EXPECT_EQ(COrvUtility::GetBit(static_cast<unsigned char>(0x80), 31), 0);  // not sign-extended
  EXPECT_EQ(COrvUtility::GetBit(static_cast<char>(0x80), 31), 1);           // sign-extended
  EXPECT_EQ(COrvUtility::GetBit(0x100000000ul, 32), 0);  // low 32 bits only, bit 0
  EXPECT_EQ(COrvUtility::GetBit(1.0, 62), 0);            // double pattern 0x3FF0...
  EXPECT_EQ(COrvUtility::GetBit(1.0, 61), 1);
  EXPECT_EQ(COrvUtility::GetBit(1.0f, 29), 1);  // float pattern 0x3F800000
  EXPECT_EQ(COrvUtility::GetBit(-1, 31), 1);
  EXPECT_EQ(COrvUtility::GetBit(0x80000000u, 31), 1);
}

// Sets vt directly, then writes the member the type names. ullVal is zeroed first, so a narrow
// member leaves no stale bytes in the 8-byte union. Types without a case (VT_I8, VT_UI8, VT_DATE,
// VT_CY, VT_EMPTY, VT_INT) take the raw 64 bits through ullVal.
COleVariant Variant(VARTYPE vt, uint64_t bits) {
  COleVariant var;
  var.vt = vt;
  var.ullVal = 0;
  switch (vt) {
    case VT_I1:
      var.cVal = static_cast<char>(bits);
      break;
    case VT_UI1:
      var.bVal = static_cast<BYTE>(bits);
      break;
    case VT_I2:
      var.iVal = static_cast<short>(bits);
      break;
    case VT_UI2:
      var.uiVal = static_cast<unsigned short>(bits);
      break;
    case VT_I4:
      var.lVal = static_cast<LONG>(bits);
      break;
    case VT_UI4:
      var.ulVal = static_cast<ULONG>(bits);
      break;
    case VT_R4:
      var.fltVal = std::bit_cast<float>(static_cast<uint32_t>(bits));
      break;
    case VT_BOOL:
      var.boolVal = static_cast<VARIANT_BOOL>(bits);
      break;
    case VT_R8:
      var.dblVal = std::bit_cast<double>(bits);
      break;
    default:
      var.ullVal = bits;
      break;
  }
  return var;
}

// The variant's value bits, read from the member its type names.
uint64_t Bits(const COleVariant& var) {
  switch (var.vt) {
    case VT_I1:
      return static_cast<uint8_t>(var.cVal);
    case VT_UI1:
      return var.bVal;
    case VT_I2:
      return static_cast<uint16_t>(var.iVal);
    case VT_UI2:
      return var.uiVal;
    case VT_I4:
      return static_cast<uint32_t>(var.lVal);
    case VT_UI4:
      return var.ulVal;
    case VT_R4:
      return std::bit_cast<uint32_t>(var.fltVal);
    case VT_BOOL:
      // VT_BOOL is read as its 16-bit pattern, so VARIANT_TRUE appears as 0xFFFF in the tables.
      return static_cast<uint16_t>(var.boolVal);
    case VT_R8:
      return std::bit_cast<uint64_t>(var.dblVal);
    default:
      return var.ullVal;
  }
}

// Each case applies one SetBit to `before` and expects `after`. VT_I8, VT_UI8 and VT_R8 use a
// 32-bit mask, so bit 63 lands on bit 31, bit 40 on bit 8, and the upper 32 bits never change.
// VT_BOOL is sign-extended, changed, then normalised: 2 with bit 0 set becomes 3, which is
// nonzero, so the result is 0xFFFF; 1 with bit 0 cleared becomes 0.
TEST(VariantBitTest, SetBitPerType) {
  struct Case {
    VARTYPE vt;
    uint64_t before;
    int bit;
    bool set;
    uint64_t after;
  };
  const Case cases[] = {
      {VT_I1, 0, 7, true, 0x80},
      {VT_I1, 0, 8, true, 0},  // beyond the width
      {VT_UI1, 0xFF, 32, false, 0xFE},
      {VT_I2, 0, 15, true, 0x8000},
      {VT_I2, 0, 16, true, 0},
      {VT_UI2, 0, -1, true, 0},  // bit 31
      {VT_I4, 0, -1, true, 0x80000000},
      {VT_UI4, 0, 33, true, 2},
      {VT_R4, 0x3F800000, 31, true, 0xBF800000},  // 1.0f becomes -1.0f
      {VT_UI8, 0, 35, true, 8},                   // 35 modulo 32 is 3
      {VT_I8, 0, 63, true, 0x80000000},
      {VT_I8, ~uint64_t{0}, 0, false, ~uint64_t{1}},  // upper half never changes
      {VT_UI8, 0xFFFFFFFF00000000, 40, true, 0xFFFFFFFF00000100},
      {VT_R8, 0x4000000000000000, 63, true, 0x4000000080000000},  // only bit 31 is reachable
      {VT_R8, ~uint64_t{0}, 1, false, ~uint64_t{2}},
      // VT_BOOL is normalised to -1 or 0 after the change.
      {VT_BOOL, 0xFFFF, 0, false, 0xFFFF},
      {VT_BOOL, 1, 0, false, 0},
      {VT_BOOL, 0, 5, true, 0xFFFF},
      {VT_BOOL, 0, 31, true, 0xFFFF},
      {VT_BOOL, 2, 0, true, 0xFFFF},
      {VT_DATE, 0x40E5F48000000000, 0, true, 0x40E5F48000000000},
      {VT_EMPTY, 0, 0, true, 0},
      {VT_INT, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vt " << c.vt << " bit " << c.bit);
    COleVariant var = Variant(c.vt, c.before);
    COrvUtility::SetBit(var, c.bit, c.set);
    // The type must survive every call, including calls on types SetBit leaves alone.
    EXPECT_EQ(var.vt, c.vt);
    EXPECT_EQ(Bits(var), c.after);
  }
  // A BSTR variant falls to the default branch, so neither its type nor its text changes.
  COleVariant text(u"abc");
  COrvUtility::SetBit(text, 0, true);
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(CString(text.bstrVal), CString(u"abc"));
}

// VT_BOOL is not normalised when read. 1 has bit 0 set and bit 1 clear, while 0xFFFF sign-extends
// to all ones, so every bit reads 1, even 64. VT_DATE and VT_CY have no case and read 0 whatever
// they hold.
TEST(VariantBitTest, GetBitPerType) {
  struct Case {
    VARTYPE vt;
    uint64_t bits;
    int bit;
    int expected;
  };
  const Case cases[] = {
      {VT_I1, 0x80, 12, 1},
      {VT_UI1, 0x80, 12, 0},
      {VT_I1, 0x80, 7, 1},
      {VT_I2, 0x8000, 31, 1},
      {VT_UI2, 0x8000, 31, 0},
      {VT_UI2, 0x8000, 15, 1},
      {VT_I4, 0x80000000, -1, 1},
      {VT_UI4, 1, 32, 1},
      {VT_R4, 0x80000000, 31, 1},
      {VT_I8, uint64_t{1} << 40, 40, 0},  // 40 modulo 32 is 8
      {VT_I8, uint64_t{1} << 8, 40, 1},
      {VT_UI8, 0x8000000000000000, 63, 0},
      {VT_R8, 0x8000000000000000, 63, 0},  // the sign bit is out of reach
      {VT_R8, 0x80000000, 63, 1},
      {VT_BOOL, 0xFFFF, 0, 1},
      {VT_BOOL, 0xFFFF, 31, 1},
      {VT_BOOL, 0xFFFF, 64, 1},
      {VT_BOOL, 1, 0, 1},
      {VT_BOOL, 1, 1, 0},
      {VT_BOOL, 0, 0, 0},
      {VT_DATE, ~uint64_t{0}, 0, 0},
      {VT_CY, ~uint64_t{0}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vt " << c.vt << " bit " << c.bit);
    EXPECT_EQ(COrvUtility::GetBit(Variant(c.vt, c.bits), c.bit), c.expected);
  }
  for (int bit : kBits) {
    SCOPED_TRACE(bit);
    // A string variant's data is never consulted, so even an all-ones text reads 0 at every bit
    // number.
    EXPECT_EQ(COrvUtility::GetBit(COleVariant(u"\xFFFF\xFFFF"), bit), 0);
  }
}

}  // namespace
