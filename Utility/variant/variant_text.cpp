// Variants to display text: the plain rendering (VarToStr) and the controller
// value rendering with decimals or hexadecimal (ConVarToStr).
#include <bit>
#include <cstdint>
#include <type_traits>

#include "Utility/OrvUtility.h"
#include "platform/dates/date_format.h"
#include "platform/dates/ole_date.h"
#include "platform/files/string_resource.h"
#include "Utility/variant/number_text.h"

namespace {

using orv::utility::kNumberTextCapacity;

const char16_t kNoValue[] = u"***";

CString Ascii(const char* text, size_t length) {
  return orv::utility::AsciiToCString(text, length);
}

// A string value up to its first zero unit (a null BSTR is empty).
CString StringValue(BSTR text) {
  return CString(text);
}

// "%04d-%02d-%02d %02d:%02d:%02d" of the calendar fields, or of -1 in every
// field when the date has none.
CString PlainDateText(double date) {
  SYSTEMTIME st;
  long fields[6] = {-1, -1, -1, -1, -1, -1};
  if (VariantTimeToSystemTime(date, &st)) {
    fields[0] = st.wYear;
    fields[1] = st.wMonth;
    fields[2] = st.wDay;
    fields[3] = st.wHour;
    fields[4] = st.wMinute;
    fields[5] = st.wSecond;
  }
  static const char kBefore[6] = {0, '-', '-', ' ', ':', ':'};
  char text[64];
  size_t n = orv::utility::WritePadded(text, fields[0], 4);
  for (int i = 1; i < 6; ++i) {
    text[n++] = kBefore[i];
    n += orv::utility::WritePadded(text + n, fields[i], 2);
  }
  return Ascii(text, n);
}

// The text for a date without calendar fields: the host program's own text
// under the framework's resource number for it, if it registered one.
CString InvalidDateText() {
  constexpr UINT kInvalidDateTimeId = 55296;
  WCHAR text[256];
  int length = LoadStringW(nullptr, kInvalidDateTimeId, text, 256);
  if (length > 0) return CString(text, length);
  return CString(u"Invalid DateTime");
}

// The date text of the controller rendering.
CString DateText(double date) {
  UDATE fields;
  if (VarUdateFromDate(date, 0, &fields) != S_OK) return InvalidDateText();
  unsigned short text[256];
  size_t n = orv::platform::FormatTime(text, 256, u"%Y-%m-%d %H:%M:%S",
                                       orv::platform::TmFromUdate(fields));
  return CString(text, static_cast<int>(n));
}

// The integer rule: hexadecimal when asked, else the fixed-point form when
// decimals are asked, else plain decimal.
template <typename T>
size_t IntegerRuleText(char* out, T value, uint64_t pattern, int hex_digits, bool hex,
                       int decimals) {
  if (hex) return orv::utility::WriteHex(out, pattern, hex_digits);
  if (decimals > 0) return orv::utility::WriteFixed(out, static_cast<double>(value), decimals);
  if constexpr (std::is_signed_v<T>) {
    return orv::utility::WriteSigned(out, value);
  } else {
    return orv::utility::WriteUnsigned(out, value);
  }
}

// A 32-bit pattern of a value sign-extended to 32 bits, as "%X" shows it.
uint64_t SignExtended32(int32_t value) {
  return static_cast<uint32_t>(value);
}

// No negative zero: a text with a '-' that reads as 0 loses its '-'.
size_t DropNegativeZero(char* text, size_t length) {
  bool has_minus = false;
  for (size_t i = 0; i < length && !has_minus; ++i) has_minus = text[i] == '-';
  if (!has_minus || orv::utility::ReadNumberPrefix(text, length).value != 0) return length;
  size_t kept = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '-') text[kept++] = text[i];
  }
  return kept;
}

}  // namespace

CString COrvUtility::VarToStr(COleVariant const& var) {
  using namespace orv::utility;
  char text[kNumberTextCapacity];
  size_t n;
  switch (var.vt) {
    case VT_I2:
      n = WriteSigned(text, var.iVal);
      break;
    case VT_I4:
      n = WriteSigned(text, var.lVal);
      break;
    case VT_I1:
      n = WriteSigned(text, static_cast<signed char>(var.cVal));
      break;
    case VT_I8:
      n = WriteSigned(text, var.llVal);
      break;
    case VT_UI1:
      n = WriteUnsigned(text, var.bVal);
      break;
    case VT_UI2:
      n = WriteUnsigned(text, var.uiVal);
      break;
    case VT_UI4:
      n = WriteUnsigned(text, var.ulVal);
      break;
    case VT_UI8:
      n = WriteUnsigned(text, var.ullVal);
      break;
    case VT_R4:
      n = WriteFixed(text, var.fltVal, 6);
      break;
    case VT_R8:
      n = WriteFixed(text, var.dblVal, 15);
      break;
    case VT_BOOL:
      n = WriteUnsigned(text, var.boolVal != 0 ? 1 : 0);
      break;
    case VT_DATE:
      return PlainDateText(var.date);
    case VT_BSTR:
      return StringValue(var.bstrVal).Trim();
    default:
      return CString(kNoValue);
  }
  return Ascii(text, n);  // numbers carry no white space to trim
}

CString COrvUtility::ConVarToStr(COleVariant const& var, int nDecimals, int bHex) {
  using namespace orv::utility;
  const bool hex = bHex != 0;
  const int decimals = nDecimals;
  char text[kNumberTextCapacity];
  size_t n;
  switch (var.vt) {
    case VT_I2:
      // The 16-bit pattern: a negative value's sign extension is cut to 4 digits.
      n = IntegerRuleText(text, var.iVal, static_cast<uint16_t>(var.iVal), 4, hex, decimals);
      break;
    case VT_UI2:
      n = IntegerRuleText(text, var.uiVal, var.uiVal, 4, hex, decimals);
      break;
    case VT_I4:
      n = IntegerRuleText(text, var.lVal, SignExtended32(var.lVal), 8, hex, decimals);
      break;
    case VT_INT:
      n = IntegerRuleText(text, var.intVal, SignExtended32(var.intVal), 8, hex, decimals);
      break;
    case VT_UI4:
      n = IntegerRuleText(text, var.ulVal, var.ulVal, 8, hex, decimals);
      break;
    case VT_UINT:
      n = IntegerRuleText(text, var.uintVal, var.uintVal, 8, hex, decimals);
      break;
    case VT_I8:
      n = IntegerRuleText(text, var.llVal, static_cast<uint64_t>(var.llVal), 8, hex, decimals);
      break;
    case VT_UI8:
      n = IntegerRuleText(text, var.ullVal, var.ullVal, 8, hex, decimals);
      break;
    case VT_I1: {
      signed char value = static_cast<signed char>(var.cVal);
      n = IntegerRuleText(text, value, SignExtended32(value), 2, hex, decimals);
      break;
    }
    case VT_UI1:
      n = IntegerRuleText(text, var.bVal, var.bVal, 2, hex, decimals);
      break;
    case VT_BOOL:
      if (hex) {
        n = WriteHex(text, SignExtended32(var.boolVal), 2);
      } else if (decimals > 0) {
        n = WriteFixed(text, var.boolVal != 0 ? 1.0 : 0.0, decimals);
      } else {
        n = WriteSigned(text, var.boolVal != 0 ? 1 : 0);
      }
      break;
    case VT_R4:
      n = hex ? WriteHex(text, std::bit_cast<uint32_t>(var.fltVal), 8)
              : WriteFixed(text, var.fltVal, decimals);
      break;
    case VT_R8:
      n = hex ? WriteHex(text, std::bit_cast<uint64_t>(var.dblVal), 16)
              : WriteFixed(text, var.dblVal, decimals);
      break;
    case VT_DATE:
      return DateText(var.date);
    case VT_BSTR:
      return StringValue(var.bstrVal);
    default:
      return CString(kNoValue);  // VT_EMPTY, VT_NULL, arrays and unsupported codes
  }
  return Ascii(text, DropNegativeZero(text, n));
}
