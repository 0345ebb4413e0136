// Single bits of scalars and variants: SetBit and GetBit.
//
// Bits count from 0, the least significant. Members with a 32-bit mask use the
// bit number modulo 32, members with a 64-bit mask modulo 64; floats and
// doubles are handled as their IEEE 754 bit patterns, never as numbers.
#include <bit>
#include <cstdint>

#include "Utility/OrvUtility.h"

namespace {

constexpr uint32_t Mask32(int bit) {
  return uint32_t{1} << (static_cast<unsigned>(bit) & 31u);
}
constexpr uint64_t Mask64(int bit) {
  return uint64_t{1} << (static_cast<unsigned>(bit) & 63u);
}

template <typename U>
constexpr U Apply(U value, U mask, bool set) {
  return set ? static_cast<U>(value | mask) : static_cast<U>(value & ~mask);
}

// Sets or clears bit `bit` (modulo 32) of the narrow unsigned value `bits`;
// a bit number beyond the width of U changes nothing.
template <typename U>
U ApplyNarrow(U bits, int bit, bool set) {
  return static_cast<U>(Apply<uint32_t>(bits, Mask32(bit), set));
}

constexpr int Read32(uint32_t value, int bit) {
  uint32_t mask = Mask32(bit);
  return (value & mask) == mask ? 1 : 0;
}

constexpr int Read64(uint64_t value, int bit) {
  uint64_t mask = Mask64(bit);
  return (value & mask) == mask ? 1 : 0;
}

// Sign extension of narrow signed values to the 32 bits the readers work on.
constexpr uint32_t SignExtended(int32_t value) {
  return static_cast<uint32_t>(value);
}

}  // namespace

void COrvUtility::SetBit(bool& value, int /*nBit*/, bool bSet) {
  value = bSet;
}

void COrvUtility::SetBit(char& value, int nBit, bool bSet) {
  value = static_cast<char>(ApplyNarrow(static_cast<uint8_t>(value), nBit, bSet));
}

void COrvUtility::SetBit(unsigned char& value, int nBit, bool bSet) {
  value = ApplyNarrow(value, nBit, bSet);
}

void COrvUtility::SetBit(short& value, int nBit, bool bSet) {
  value = static_cast<short>(ApplyNarrow(static_cast<uint16_t>(value), nBit, bSet));
}

void COrvUtility::SetBit(unsigned short& value, int nBit, bool bSet) {
  value = ApplyNarrow(value, nBit, bSet);
}

void COrvUtility::SetBit(int& value, int nBit, bool bSet) {
  value = static_cast<int>(Apply(static_cast<uint32_t>(value), Mask32(nBit), bSet));
}

void COrvUtility::SetBit(unsigned int& value, int nBit, bool bSet) {
  value = Apply<uint32_t>(value, Mask32(nBit), bSet);
}

void COrvUtility::SetBit(float& value, int nBit, bool bSet) {
  value = std::bit_cast<float>(Apply(std::bit_cast<uint32_t>(value), Mask32(nBit), bSet));
}

void COrvUtility::SetBit(double& value, int nBit, bool bSet) {
  value = std::bit_cast<double>(Apply(std::bit_cast<uint64_t>(value), Mask64(nBit), bSet));
}

void COrvUtility::SetBit(long long& value, int nBit, bool bSet) {
  value = static_cast<long long>(Apply(static_cast<uint64_t>(value), Mask64(nBit), bSet));
}

void COrvUtility::SetBit(COleVariant& var, int nBit, bool bSet) {
  switch (var.vt) {
    case VT_I1:
      SetBit(var.cVal, nBit, bSet);
      break;
    case VT_UI1:
      SetBit(var.bVal, nBit, bSet);
      break;
    case VT_I2:
      SetBit(var.iVal, nBit, bSet);
      break;
    case VT_UI2:
      SetBit(var.uiVal, nBit, bSet);
      break;
    case VT_I4:
      SetBit(var.lVal, nBit, bSet);
      break;
    case VT_UI4:
      SetBit(var.ulVal, nBit, bSet);
      break;
    case VT_R4:
      SetBit(var.fltVal, nBit, bSet);
      break;
    case VT_I8:
      // Only the lower 32 bits are reachable through a variant.
      var.llVal = static_cast<long long>(
          Apply(static_cast<uint64_t>(var.llVal), uint64_t{Mask32(nBit)}, bSet));
      break;
    case VT_UI8:
      var.ullVal = Apply<uint64_t>(var.ullVal, Mask32(nBit), bSet);
      break;
    case VT_R8:
      var.dblVal = std::bit_cast<double>(
          Apply(std::bit_cast<uint64_t>(var.dblVal), uint64_t{Mask32(nBit)}, bSet));
      break;
    case VT_BOOL: {
      uint32_t bits = Apply(SignExtended(var.boolVal), Mask32(nBit), bSet);
      var.boolVal = bits != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    default:
      break;
  }
}

int COrvUtility::GetBit(char value, int nBit) {
  return Read32(SignExtended(static_cast<signed char>(value)), nBit);
}

int COrvUtility::GetBit(unsigned char value, int nBit) {
  return Read32(value, nBit);
}

int COrvUtility::GetBit(short value, int nBit) {
  return Read32(SignExtended(value), nBit);
}

int COrvUtility::GetBit(unsigned short value, int nBit) {
  return Read32(value, nBit);
}

int COrvUtility::GetBit(int value, int nBit) {
  return Read32(static_cast<uint32_t>(value), nBit);
}

int COrvUtility::GetBit(unsigned int value, int nBit) {
  return Read32(value, nBit);
}

int COrvUtility::GetBit(unsigned long value, int nBit) {
  return Read32(static_cast<uint32_t>(value), nBit);
}

int COrvUtility::GetBit(float value, int nBit) {
  return Read32(std::bit_cast<uint32_t>(value), nBit);
}

int COrvUtility::GetBit(long long& value, int nBit) {
  return Read64(static_cast<uint64_t>(value), nBit);
}

int COrvUtility::GetBit(double value, int nBit) {
  return Read64(std::bit_cast<uint64_t>(value), nBit);
}

int COrvUtility::GetBit(COleVariant var, int nBit) {
  // Every variant type is read with a 32-bit mask, so only its low 32 bits
  // (after sign or zero extension of narrow values) can answer.
  uint32_t bits = 0;
  switch (var.vt) {
    case VT_I1:
      bits = SignExtended(static_cast<signed char>(var.cVal));
      break;
    case VT_UI1:
      bits = var.bVal;
      break;
    case VT_I2:
      bits = SignExtended(var.iVal);
      break;
    case VT_UI2:
      bits = var.uiVal;
      break;
    case VT_I4:
      bits = SignExtended(var.lVal);
      break;
    case VT_UI4:
      bits = var.ulVal;
      break;
    case VT_R4:
      bits = std::bit_cast<uint32_t>(var.fltVal);
      break;
    case VT_I8:
      bits = static_cast<uint32_t>(static_cast<uint64_t>(var.llVal));
      break;
    case VT_UI8:
      bits = static_cast<uint32_t>(var.ullVal);
      break;
    case VT_R8:
      bits = static_cast<uint32_t>(std::bit_cast<uint64_t>(var.dblVal));
      break;
    case VT_BOOL:
      bits = SignExtended(var.boolVal);
      break;
    default:
      break;
  }
  return Read32(bits, nBit);
}
