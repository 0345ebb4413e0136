// Tests of GetDigit, SetDigit, ConvertToBitValue and GetByte.
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"

namespace {

// Negative values give negative digits because C++ % and / truncate toward zero. For example, -123
// at position 0 is -123 % 10 = -3, then / 1 = -3. For INT_MIN at 9, the divisor 10^10 is taken in
// 64 bits, so INT_MIN % 10^10 stays -2147483648 and / 10^9 gives -2.
TEST(GetDigitTest, Table) {
  struct Case {
    int value, pos, expected;
  };
  const Case cases[] = {
      {1234, 0, 4},       {1234, 1, 3},       {1234, 3, 1},     {1234, 4, 0},
      {2147483647, 9, 2}, {2147483647, 0, 7}, {5, 12, 0},       {5, 10, 0},
      {-123, 0, -3},      {-123, 2, -1},      {-123, 3, 0},     {INT_MIN, 0, -8},
      {INT_MIN, 9, -2},   {INT_MAX, 10, 0},   {INT_MIN, 10, 0}, {1234, -1, 0},
      {1234, INT_MIN, 0}, {1234, INT_MAX, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each failure is labelled with its inputs, since every case goes through this one
    // expectation.
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.pos);
    EXPECT_EQ(COrvUtility::GetDigit(c.value, c.pos), c.expected);
  }
}

// Trace of {2147483647, 9, 9}: q is 1410065408, high = 1 and low = 737418239. 9 * 10^9 wraps to
// 410065408, and 410065408 + 737418239 + 1410065408 = 2557549055. For -123 at 0, high = -12 and
// low = 0, so 5 - 120 = -115, stored as 2^32 - 115.
TEST(SetDigitTest, Table) {
  struct Case {
    int value, pos, digit;
    DWORD expected;
  };
  const Case cases[] = {
      {1234, 1, 7, 1274},
      {5, 3, 2, 2005},
      {1234, 0, 10, 0},
      {1234, 0, -1, 0},
      {0, 0, 9, 9},
      {-123, 0, 5, 4294967181u},  // -115: the signed parts mix
      {2147483647, 0, 0, 2147483640u},
      {2147483647, 8, 0, 2047483647u},
      {0, 9, 1, 1000000000u},
      {0, 9, 3, 3000000000u},  // wraps past the signed range; still defined
      // q wraps to 1410065408 at position 9, so large values mix their parts.
      {2147483647, 9, 9, 2557549055u},
      {INT_MIN, 9, 9, 2557549056u},
      {1234, 10, 1, 0},
      {1234, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.pos << " digit " << c.digit);
    EXPECT_EQ(COrvUtility::SetDigit(c.value, c.pos, c.digit), c.expected);
  }
}

// The start is masked to its low six bits, so 68 and -60 act as 4, and 64 acts as 0. In the last
// case the value shifted right by 4 ends in 0x890ABCDE, and the 31-bit mask drops its top bit.
TEST(ConvertToBitValueTest, Table) {
  struct Case {
    unsigned long long value;
    int start, bits, expected;
  };
  const Case cases[] = {
      {0xABCD, 4, 8, 0xBC},
      {0xFFFFFFFFFFFFFFFF, 0, 32, -1},
      {0xFFFFFFFFFFFFFFFF, 32, 32, -1},
      {0xFFFFFFFFFFFFFFFF, 40, 32, 0x00FFFFFF},
      {1ULL << 63, 63, 1, 1},
      {0xF0, 68, 4, 15},
      {0xF0, 4, 4, 15},
      {0xF0, -60, 4, 15},  // -60 modulo 64 is 4
      {0xF0, 64, 8, 0xF0},
      {0xFFFF, 0, 0, 0},
      {0xFFFF, 0, -5, 0},
      {0xFFFF, 0, 33, 0},
      {0xFFFF, 0, INT_MAX, 0},
      {0x1234567890ABCDEF, 4, 31, 0x090ABCDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.value << std::dec << " start " << c.start << " bits " << c.bits);
    EXPECT_EQ(COrvUtility::ConvertToBitValue(c.value, c.start, c.bits), c.expected);
  }
}

TEST(GetByteTest, ReadsTheByteAtASignedIndexAndZeroForNull) {
  unsigned char bytes[] = {0x00, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(COrvUtility::GetByte(bytes, 0), 0x00);
  EXPECT_EQ(COrvUtility::GetByte(bytes, 3), 0xFF);
  // The index is signed: index -1 from bytes + 2 reads bytes[1].
  EXPECT_EQ(COrvUtility::GetByte(bytes + 2, -1), 0x7F);
  EXPECT_EQ(COrvUtility::GetByte(nullptr, 0), 0);
  EXPECT_EQ(COrvUtility::GetByte(nullptr, 12345), 0);
}

}  // namespace
