// Fuzz target for the variant value system: StrToVar, ConVarToStr, VarToStr,
// the double bridge and the three comparisons.
//
// Input: byte 0 picks the type code (one of the catalogue's codes, or the raw
// 16-bit code in bytes 1-2), byte 3 the number of decimals (signed), byte 4 a
// date for the date texts (with the next 8 bytes); the rest is the text, one
// unit per byte below 0x80, other bytes picking from white space, non-ASCII
// letters and digits, and a surrogate.
// Checked on every input:
//  * the number reader agrees with strtod in the C locale on the ASCII text;
//  * an integer variant reads back from its decimal and hexadecimal texts;
//  * a date text reads back to the same text;
//  * each comparison gives the same answer both ways round.
#include <locale.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "Utility/variant/number_text.h"

namespace {

constexpr unsigned short kSpecial[16] = {0x0009, 0x000A, 0x000D, 0x0020, 0x00A0, 0x2003,
                                         0x3000, 0x00E9, 0x0660, 0xFF11, 0x0130, 0xD800,
                                         0xFFFF, 0x0000, 0x002D, 0x0078};

constexpr VARTYPE kTypes[] = {VT_EMPTY,
                              VT_NULL,
                              VT_I2,
                              VT_I4,
                              VT_R4,
                              VT_R8,
                              VT_CY,
                              VT_DATE,
                              VT_BSTR,
                              VT_BOOL,
                              VT_ERROR,
                              VT_I1,
                              VT_UI1,
                              VT_UI2,
                              VT_UI4,
                              VT_I8,
                              VT_UI8,
                              VT_INT,
                              VT_UINT,
                              VT_ARRAY | VT_I4,
                              VT_BYREF | VT_I2,
                              VT_DECIMAL};

void Check(bool condition) {
  if (!condition) std::abort();
}

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsIntegerType(VARTYPE vt) {
  return vt == VT_I1 || vt == VT_UI1 || vt == VT_I2 || vt == VT_UI2 || vt == VT_I4 ||
         vt == VT_UI4 || vt == VT_I8 || vt == VT_UI8;
}

void CheckSymmetric(const COleVariant& a, const COleVariant& b) {
  Check(COrvUtility::IsVarSame(a, b) == COrvUtility::IsVarSame(b, a));
  Check(COrvUtility::IsValueSame(a, b) == COrvUtility::IsValueSame(b, a));
  Check(COrvUtility::IsDataEqual(a, b) == COrvUtility::IsDataEqual(b, a));
}

void CheckNumberReader(const std::vector<unsigned short>& units) {
  std::string narrow;
  for (unsigned short unit : units) {
    if (unit == 0 || unit >= 0x80) break;
    narrow.push_back(static_cast<char>(unit));
  }
  char* end;
  double expected = strtod_l(narrow.c_str(), &end, CLocale());
  orv::utility::NumberPrefix got = orv::utility::ReadNumberPrefix(narrow.data(), narrow.size());
  Check(got.length == static_cast<size_t>(end - narrow.c_str()));
  Check(got.value == expected || (got.value != got.value && expected != expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13) return 0;
  VARTYPE vt = data[0] < 0xF0 ? kTypes[data[0] % std::size(kTypes)]
                              : static_cast<VARTYPE>(data[1] | data[2] << 8);
  int decimals = static_cast<int8_t>(data[3]);
  double date;
  std::memcpy(&date, data + 4, sizeof date);
  if (data[12] & 1)
    date = static_cast<double>(
               static_cast<int32_t>(data[5] << 24 | data[6] << 16 | data[7] << 8 | data[8])) /
           256.0;
  std::vector<unsigned short> units;
  for (size_t i = 13; i < size; ++i)
    units.push_back(data[i] < 0x80 ? data[i] : kSpecial[data[i] & 15]);
  CString text(units.data(), static_cast<int>(units.size()));

  CheckNumberReader(units);

  COleVariant value = COrvUtility::StrToVar(text, static_cast<VARENUM>(vt));
  CString shown[2] = {COrvUtility::ConVarToStr(value, decimals, 0),
                      COrvUtility::ConVarToStr(value, 0, 1)};
  CString plain = COrvUtility::VarToStr(value);
  (void)plain;
  COrvUtility::ConVarToStr(value, 3, 0);

  if (IsIntegerType(value.vt)) {
    for (int hex = 0; hex < 2; ++hex) {
      CString exact = COrvUtility::ConVarToStr(value, 0, hex);
      Check(COrvUtility::IsVarSame(value, COrvUtility::StrToVar(exact, static_cast<VARENUM>(vt))));
    }
  }

  // The pair: the value and what its hexadecimal text reads back as.
  COleVariant other = COrvUtility::StrToVar(shown[1], static_cast<VARENUM>(vt));
  CheckSymmetric(value, other);
  CheckSymmetric(value, value);

  // Every type stores the number; the catalogue answers for the code.
  double number = COrvUtility::VarToDouble(value);
  for (VARTYPE type : kTypes) {
    COleVariant target;
    target.vt = type;
    target.llVal = 0;
    COrvUtility::DoubleToVar(number, target);
    COrvUtility::ConVarToStr(target, decimals, data[12] & 2);
    CheckSymmetric(value, target);
    target.vt = VT_EMPTY;  // the pointer members were never set
  }
  double min = 0, max = 0;
  COrvUtility::GetVarLimit(data[1] % 3, decimals % 16, static_cast<VARENUM>(vt), min, max);
  CString name;
  COrvUtility::StringFromVartype(static_cast<VARENUM>(vt), name);

  // Dates: a shown date reads back to the same text.
  COleVariant when(date, VT_DATE);
  CString date_text = COrvUtility::ConVarToStr(when, 0, 0);
  COrvUtility::VarToStr(when);
  if (date_text != u"Invalid DateTime") {
    COleVariant back = COrvUtility::StrToVar(date_text, VT_DATE);
    Check(COrvUtility::ConVarToStr(back, 0, 0) == date_text);
  }
  return 0;
}
