// The double bridge: every numeric variant read as a double and written back
// from one, keeping its type.
#include "Utility/variant/double_bridge.h"

#include <limits>

#include "Utility/OrvUtility.h"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "double to float conversion relies on IEEE 754 rounding and infinities");

namespace orv::utility {

namespace {

constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
constexpr uint64_t kTopBit = 0x8000000000000000ull;

double AddHalfAwayFromZero(double value) {
  return value >= 0 ? value + 0.5 : value - 0.5;
}

}  // namespace

int32_t TruncateToInt32(double value) {
  // The negated test also catches NaN.
  if (!(value > -kTwo31 - 1.0 && value < kTwo31)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t TruncateToInt64(double value) {
  if (!(value >= -kTwo63 && value < kTwo63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int32_t RoundToInt32(double value) {
  return TruncateToInt32(AddHalfAwayFromZero(value));
}

int64_t RoundToInt64(double value) {
  return TruncateToInt64(AddHalfAwayFromZero(value));
}

uint64_t RoundToUint64(double value) {
  double rounded = AddHalfAwayFromZero(value);
  if (rounded >= kTwo64) return kTopBit;
  if (rounded >= kTwo63) return static_cast<uint64_t>(TruncateToInt64(rounded - kTwo63)) | kTopBit;
  return static_cast<uint64_t>(TruncateToInt64(rounded));  // NaN gives the top bit alone
}

}  // namespace orv::utility

double COrvUtility::VarToDouble(COleVariant const& var) {
  switch (var.vt) {
    case VT_I2:
      return var.iVal;
    case VT_I4:
      return var.lVal;
    case VT_I1:
      return static_cast<signed char>(var.cVal);
    case VT_I8:
      return static_cast<double>(var.llVal);
    case VT_UI1:
      return var.bVal;
    case VT_UI2:
      return var.uiVal;
    case VT_UI4:
      return var.ulVal;
    case VT_UI8:
      return static_cast<double>(var.ullVal);
    case VT_R4:
      return var.fltVal;
    case VT_R8:
      return var.dblVal;
    case VT_BOOL:
      return var.boolVal != 0 ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

double COrvUtility::VarToDouble(COleVariant const& var, VARENUM /*vt*/, int /*nFormat*/) {
  return VarToDouble(var);
}

void COrvUtility::DoubleToVar(double dValue, COleVariant& var) {
  using namespace orv::utility;
  // Integer members take the low bits of the two's-complement value: the
  // conversions to unsigned types below are modulo 2^n by definition.
  switch (var.vt) {
    case VT_R8:
      var.dblVal = dValue;
      break;
    case VT_R4:
      var.fltVal = static_cast<float>(dValue);  // nearest single; beyond its range an infinity
      break;
    case VT_I2: {
      bool outside = dValue < -32768.0 || dValue > 32767.0;  // NaN counts as inside
      uint64_t bits = outside ? static_cast<uint64_t>(TruncateToInt64(dValue))
                              : static_cast<uint32_t>(RoundToInt32(dValue));
      var.iVal = static_cast<SHORT>(static_cast<uint16_t>(bits));
      break;
    }
    case VT_UI2:
      var.uiVal = static_cast<USHORT>(static_cast<uint64_t>(RoundToInt64(dValue)));
      break;
    case VT_I4:
      if (dValue < kTwo31) {  // negative values included
        var.lVal = RoundToInt32(dValue);
      } else {
        // 2^31 and above (and NaN): the low 32 bits, without rounding, so that
        // unsigned 32-bit values fill the member.
        var.lVal = static_cast<LONG>(static_cast<uint32_t>(TruncateToInt64(dValue)));
      }
      break;
    case VT_UI4:
      var.ulVal = static_cast<ULONG>(static_cast<uint64_t>(RoundToInt64(dValue)));
      break;
    case VT_I8:
      var.llVal = RoundToInt64(dValue);
      break;
    case VT_UI8:
      var.ullVal = RoundToUint64(dValue);
      break;
    case VT_BOOL:
      var.boolVal = static_cast<VARIANT_BOOL>(static_cast<uint16_t>(TruncateToInt32(dValue)));
      break;
    case VT_I1:
    case VT_UI1:
      var.bVal = static_cast<BYTE>(static_cast<uint32_t>(TruncateToInt32(dValue)));
      break;
    default:
      break;  // not a number this bridge stores
  }
}
