// Decimal digits, bit fields and single bytes: GetDigit, SetDigit,
// ConvertToBitValue and GetByte.
//
// The digit operations work in 32-bit two's-complement arithmetic that wraps
// (computed in unsigned to stay defined); positions outside 0 to 9 give 0.
#include <cstdint>

#include "Utility/OrvUtility.h"

namespace {

constexpr int kMaxDigitPos = 9;

// 10^pos for pos 0..9; all fit in a signed 32-bit integer.
constexpr int32_t kPow10[kMaxDigitPos + 1] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};

bool ValidPos(int pos) {
  return pos >= 0 && pos <= kMaxDigitPos;
}

}  // namespace

int COrvUtility::GetDigit(int nValue, int nPos) {
  if (!ValidPos(nPos)) return 0;
  // 10^(nPos+1) needs 64 bits at position 9; the quotient and remainder are
  // then exact for every 32-bit value, the most negative one included.
  int64_t upper = int64_t{kPow10[nPos]} * 10;
  return static_cast<int>((nValue % upper) / kPow10[nPos]);
}

DWORD COrvUtility::SetDigit(int nValue, int nPos, int nDigit) {
  if (nDigit < 0 || nDigit > 9 || !ValidPos(nPos)) return 0;
  int32_t p = kPow10[nPos];
  // p * 10 in 32 bits: wraps to 1410065408 at position 9.
  auto q = static_cast<int32_t>(static_cast<uint32_t>(p) * 10u);
  int32_t high = nValue / q;  // q is positive for every position 0..9
  int32_t low = (nValue % q) % p;
  uint32_t result = static_cast<uint32_t>(p) * static_cast<uint32_t>(nDigit) +
                    static_cast<uint32_t>(low) +
                    static_cast<uint32_t>(high) * static_cast<uint32_t>(q);
  return result;
}

int COrvUtility::ConvertToBitValue(unsigned long long nValue, int nStart, int nBits) {
  if (nBits <= 0 || nBits > 32) return 0;
  uint64_t shifted = nValue >> (static_cast<unsigned>(nStart) & 63u);
  uint64_t mask = (uint64_t{1} << nBits) - 1;
  return static_cast<int>(static_cast<uint32_t>(shifted & mask));
}

unsigned char COrvUtility::GetByte(void* pBuffer, int nIndex) {
  if (pBuffer == nullptr) return 0;
  return static_cast<const unsigned char*>(pBuffer)[nIndex];
}
