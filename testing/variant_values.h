// Test support for the variant operations: variants of any type code holding
// a given value, and readable names for traces. Include it from tests only.
#ifndef ORV_TESTING_VARIANT_VALUES_H_
#define ORV_TESTING_VARIANT_VALUES_H_

#include <cstring>
#include <string>

#include "Utility/OrvUtility.h"
#include "testing/cstring_printer.h"

namespace orv::test_support {

// A variant tagged `vt` whose value member starts with the bytes of `value`
// (the rest of the value is zero). Every member of the union starts at the same
// place, so this fills iVal, lVal, dblVal... alike.
template <typename T>
COleVariant Typed(VARTYPE vt, T value) {
  static_assert(sizeof(T) <= sizeof(long long));
  COleVariant var;
  var.llVal = 0;
  std::memcpy(&var.llVal, &value, sizeof value);
  var.vt = vt;
  return var;
}

// A VT_BSTR holding `text` with its full length (zero units included).
inline COleVariant Bstr(std::u16string_view text) {
  return COleVariant(CString(text.data(), static_cast<int>(text.size())));
}

// The ASCII text of a CString, for comparisons with narrow literals.
inline std::string Narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  }
  return out;
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_VARIANT_VALUES_H_
