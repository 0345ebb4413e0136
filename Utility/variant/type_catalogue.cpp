// The data type catalogue: which variant type codes the library handles, their
// display names, controller sizes and numeric ranges.
#include <iterator>
#include <limits>

#include "Utility/OrvUtility.h"

namespace {

struct TypeInfo {
  const char16_t* name;
  int size;
  bool numeric;
  bool has_range;
  double min;
  double max;
};

constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();

// Indexed by the type code; codes beyond the table are unsupported.
constexpr TypeInfo kUnsupported = {u"NULL", -1, false, false, 0, 0};
constexpr TypeInfo kTypes[] = {
    /* VT_EMPTY   0 */ {u"NULL", -1, false, false, 0, 0},
    /* VT_NULL    1 */ {u"NULL", -1, false, false, 0, 0},
    /* VT_I2      2 */ {u"INT16", 2, true, true, -32768.0, 32767.0},
    /* VT_I4      3 */ {u"INT32", 4, true, true, -2147483648.0, 2147483647.0},
    /* VT_R4      4 */ {u"Float32", 4, true, true, -kFloatMax, kFloatMax},
    /* VT_R8      5 */ {u"Double64", 8, true, true, -kDoubleMax, kDoubleMax},
    /* VT_CY      6 */ kUnsupported,
    /* VT_DATE    7 */ {u"Date", 8, false, false, 0, 0},
    /* VT_BSTR    8 */ {u"String", -1, false, false, 0, 0},
    /* VT_DISPATCH 9 */ kUnsupported,
    /* VT_ERROR  10 */ kUnsupported,
    /* VT_BOOL   11 */ {u"BOOL", 1, true, true, 0.0, 1.0},
    /* VT_VARIANT 12 */ kUnsupported,
    /* VT_UNKNOWN 13 */ kUnsupported,
    /* VT_DECIMAL 14 */ kUnsupported,
    /* 15 */ kUnsupported,
    /* VT_I1     16 */ {u"char", 1, true, true, -128.0, 127.0},
    /* VT_UI1    17 */ {u"Uchar", 1, true, true, 0.0, 255.0},
    /* VT_UI2    18 */ {u"UINT16", 2, true, true, 0.0, 65535.0},
    /* VT_UI4    19 */ {u"UINT32", 4, true, true, 0.0, 4294967295.0},
    // 2^63 and 2^64: the doubles nearest the largest 64-bit integers.
    /* VT_I8     20 */ {u"Long64", 8, true, true, -9223372036854775808.0, 9223372036854775808.0},
    /* VT_UI8    21 */ {u"ULong64", 8, true, true, 0.0, 18446744073709551616.0},
    /* VT_INT    22 */ {u"NULL", -1, true, false, 0, 0},
    /* VT_UINT   23 */ {u"NULL", -1, true, false, 0, 0},
};

// The entry of a whole 16-bit code: flags such as VT_ARRAY or VT_BYREF make it
// unsupported.
const TypeInfo& Info(unsigned code) {
  return code < std::size(kTypes) ? kTypes[code] : kUnsupported;
}

unsigned CodeOf(VARENUM vt) {
  return static_cast<unsigned>(vt) & 0xFFFFu;
}

// Largest value shown in `format` digits (decimal mode) for the ten integer and
// floating types; -1 for other types.
double DecimalDigitLimit(int format, unsigned code) {
  switch (code) {
    case VT_I1:
      return format == 13 ? 79 : 99;
    case VT_UI1:
      return 99;
    case VT_I2:
    case VT_UI2:
      if (format == 6) return 999;
      if (format == 13) return code == VT_I2 ? 7999 : 9999;
      return 9999;
    case VT_I4:
    case VT_I8:
    case VT_R4:
    case VT_R8:
    case VT_UI4:
    case VT_UI8: {
      bool signed_integer = code == VT_I4 || code == VT_I8;
      if (format == 6) return 999;
      if (format == 7) return 9999;
      if (format == 8) return 99999999;
      return signed_integer ? 7999 : 9999;
    }
    default:
      return -1;
  }
}

}  // namespace

int COrvUtility::IsNumVar(VARENUM vt) {
  return Info(CodeOf(vt)).numeric ? 1 : 0;
}

int COrvUtility::IsNumVar(COleVariant const& var) {
  return Info(var.vt).numeric ? 1 : 0;
}

void COrvUtility::StringFromVartype(VARENUM vt, CString& strName) {
  unsigned code = CodeOf(vt);
  bool array = (code & VT_ARRAY) != 0;
  strName = Info(code & ~static_cast<unsigned>(VT_ARRAY)).name;
  if (array) strName += u" Array";
}

int COrvUtility::GetSizeByVT(VARENUM vt) {
  return Info(CodeOf(vt)).size;
}

int COrvUtility::GetVarTypeLimit(VARENUM vt, double& dMin, double& dMax) {
  const TypeInfo& info = Info(CodeOf(vt));
  if (!info.has_range) return 0;
  dMin = info.min;
  dMax = info.max;
  return 1;
}

int COrvUtility::GetVarLimit(int nMode, int nFormat, VARENUM vt, double& dMin, double& dMax) {
  switch (nFormat) {
    case 0:
    case 5:
    case 14:
      return GetVarTypeLimit(vt, dMin, dMax);
    case 1:
    case 2:
      dMin = 0;
      dMax = 4095;
      return 1;
    case 3:
    case 4:
      dMin = 0;
      dMax = 32767;
      return 1;
    case 9:
    case 10:
      dMin = 0;
      dMax = 8191;
      return 1;
    case 11:
    case 12:
      dMin = 0;
      dMax = 255;
      return 1;
    case 6:
    case 7:
    case 8:
    case 13: {
      dMin = 0;
      if (nMode != 0 && nMode != 1) return 1;
      double limit = DecimalDigitLimit(nFormat, CodeOf(vt));
      if (limit < 0) return 0;
      if (nMode == 1) {
        // Hexadecimal: the value whose hexadecimal digits are all 9.
        limit = nFormat == 6 ? 0x999 : nFormat == 8 ? 0x99999999 : 0x9999;
      }
      dMax = limit;
      return 1;
    }
    default:
      return 1;  // no such format: nothing to limit
  }
}
