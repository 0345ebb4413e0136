// Equality of variants under three rules: same stored bits (IsVarSame), same
// value within a tolerance (IsValueSame), equal numeric value across types
// (IsDataEqual).
#include <cmath>
#include <cstring>

#include "Utility/OrvUtility.h"

namespace {

// Counted strings with the same bytes; a null BSTR is the empty string.
bool SameStringBytes(BSTR a, BSTR b) {
  UINT length = SysStringByteLen(a);
  if (length != SysStringByteLen(b)) return false;
  return length == 0 || std::memcmp(a, b, length) == 0;
}

// Strings equal up to their first zero unit, case counting.
bool SameText(BSTR a, BSTR b) {
  static const OLECHAR kEmpty[] = {0};
  const OLECHAR* p = a != nullptr ? a : kEmpty;
  const OLECHAR* q = b != nullptr ? b : kEmpty;
  while (*p != 0 && *p == *q) {
    ++p;
    ++q;
  }
  return *p == *q;
}

}  // namespace

int COrvUtility::IsVarSame(COleVariant const& var1, COleVariant const& var2) {
  if (var1.vt != var2.vt || var1.vt > VT_UI8) return 0;
  bool same;
  switch (var1.vt) {
    case VT_EMPTY:
    case VT_NULL:
      same = true;
      break;
    case VT_I1:
    case VT_UI1:
      same = var1.bVal == var2.bVal;
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      same = var1.uiVal == var2.uiVal;
      break;
    case VT_I4:
    case VT_UI4:
    case VT_ERROR:
      same = var1.ulVal == var2.ulVal;
      break;
    case VT_I8:
    case VT_UI8:
      same = var1.ullVal == var2.ullVal;
      break;
    case VT_CY:
      same = var1.cyVal.s.Lo == var2.cyVal.s.Lo && var1.cyVal.s.Hi == var2.cyVal.s.Hi;
      break;
    case VT_R4:
      same = var1.fltVal == var2.fltVal;
      break;
    case VT_R8:
      same = var1.dblVal == var2.dblVal;
      break;
    case VT_DATE:
      same = var1.date == var2.date;
      break;
    case VT_BSTR:
      same = SameStringBytes(var1.bstrVal, var2.bstrVal);
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      same = var1.punkVal == var2.punkVal;
      break;
    default:
      same = false;
      break;  // VT_VARIANT, VT_DECIMAL, 15
  }
  return same ? 1 : 0;
}

int COrvUtility::IsValueSame(COleVariant var1, COleVariant var2) {
  if (var1.vt != var2.vt) return 0;
  if (var1.vt == VT_EMPTY || var1.vt == VT_ERROR) return 1;
  // NaN differences fail the test.
  return std::fabs(VarToDouble(var1) - VarToDouble(var2)) < 0.000001 ? 1 : 0;
}

int COrvUtility::IsDataEqual(COleVariant var1, COleVariant var2) {
  if (var1.vt < VT_I2 && var2.vt < VT_I2) return 1;
  if (var1.vt == VT_DATE && var2.vt == VT_DATE) return var1.date == var2.date ? 1 : 0;
  if (var1.vt == VT_BSTR && var2.vt == VT_BSTR) return SameText(var1.bstrVal, var2.bstrVal) ? 1 : 0;
  return VarToDouble(var1) == VarToDouble(var2) ? 1 : 0;
}
