// Text typed for a value to a variant of the value's type.
#include <cstdint>

#include "Utility/OrvUtility.h"
#include "platform/dates/ole_date.h"
#include "Utility/variant/number_text.h"

namespace {

using orv::utility::IntegerText;

// Integer text that a double cannot carry exactly reaches an integer member
// without the double. Returns false where the double bridge gives the same
// value or where its rules govern (fractions, exponents, values beyond the
// member), and for members that are not integers.
//
// Hexadecimal text is a bit pattern: its low bits fill the member, so that the
// hexadecimal texts of ConVarToStr read back (0xFFFFFF80 in a VT_I1 is -128,
// 0xFFFFFFFFFFFFFFFF in a VT_I8 is -1, 0xFFFFFFFF in a VT_BOOL is true).
// Decimal text fills a 64-bit member exactly when the value lies in its range
// (for VT_UI8, negative values down to -2^63 wrap, as the double bridge does).
bool StoreExactInteger(const IntegerText& integer, COleVariant& var) {
  constexpr uint64_t kTopBit = 0x8000000000000000ull;
  const uint64_t m = integer.magnitude;
  if (integer.negative && m > kTopBit) return false;
  const uint64_t bits = integer.negative ? 0 - m : m;  // two's complement, modulo 2^64
  switch (var.vt) {
    case VT_I8:
      if (!integer.hex && !integer.negative && m >= kTopBit) return false;
      var.llVal = static_cast<long long>(bits);
      return true;
    case VT_UI8:
      var.ullVal = bits;
      return true;
    case VT_I1:
    case VT_UI1:
      if (!integer.hex) return false;
      var.bVal = static_cast<BYTE>(bits);
      return true;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      if (!integer.hex) return false;
      var.uiVal = static_cast<USHORT>(bits);
      return true;
    case VT_I4:
    case VT_UI4:
      if (!integer.hex) return false;
      var.ulVal = static_cast<ULONG>(bits);
      return true;
    default:
      return false;
  }
}

}  // namespace

COleVariant COrvUtility::StrToVar(CString strText, VARENUM vt) {
  COleVariant result;
  result.llVal = 0;
  strText.Trim();
  const VARTYPE type = static_cast<VARTYPE>(vt);
  if (IsNumVar(vt)) {
    result.vt = type;
    if (type == VT_INT || type == VT_UINT) return result;  // no value is stored for these
    const unsigned short* text = strText.GetString();
    orv::utility::NumberPrefix number =
        orv::utility::ReadNumberPrefix(text, static_cast<size_t>(strText.GetLength()));
    IntegerText integer;
    bool exact = type != VT_R4 && type != VT_R8 &&
                 orv::utility::IntegerOfPrefix(text, number, &integer) &&
                 StoreExactInteger(integer, result);
    if (!exact) DoubleToVar(number.value, result);
  } else if (type == VT_DATE) {
    DATE date = 0.0;
    HRESULT hr = VarDateFromStr(strText.GetString(), LOCALE_USER_DEFAULT, 0, &date);
    result.vt = VT_DATE;
    result.date = SUCCEEDED(hr) ? date : hr == DISP_E_TYPEMISMATCH ? 0.0 : -1.0;
  } else if (type == VT_BSTR) {
    result = strText;
  }
  return result;
}
