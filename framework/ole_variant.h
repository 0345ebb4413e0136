// COleVariant: the framework's owning wrapper of the automation VARIANT.
//
// It is a VARIANT (public `vt` and value members) that owns its string value:
// copies deep-copy a BSTR, assignment and destruction release it. Default
// construction gives VT_EMPTY. Allocation failure raises CMemoryException.
#ifndef ORV_FRAMEWORK_OLE_VARIANT_H_
#define ORV_FRAMEWORK_OLE_VARIANT_H_

#include "framework/cstring.h"
#include "platform/core/automation.h"

class ORV_FRAMEWORK_API COleVariant : public tagVARIANT {
 public:
  COleVariant();
  COleVariant(const VARIANT& source);
  COleVariant(const COleVariant& source);
  COleVariant(COleVariant&& source) noexcept;
  COleVariant(const CString& text);          // VT_BSTR
  COleVariant(const unsigned short* text);   // VT_BSTR; null gives an empty string
  COleVariant(const char16_t* text);         // VT_BSTR
  COleVariant(BYTE value);                   // VT_UI1
  COleVariant(short value, VARTYPE vt = VT_I2);    // VT_I2 or VT_BOOL
  COleVariant(long value, VARTYPE vt = VT_I4);     // VT_I4 or VT_ERROR (low 32 bits)
  COleVariant(int value, VARTYPE vt = VT_I4);      // VT_I4, VT_INT or VT_ERROR
  COleVariant(float value);                  // VT_R4
  COleVariant(double value, VARTYPE vt = VT_R8);   // VT_R8 or VT_DATE
  COleVariant(long long value);              // VT_I8
  COleVariant(unsigned long long value);     // VT_UI8
  ~COleVariant();

  COleVariant& operator=(const COleVariant& source);
  COleVariant& operator=(COleVariant&& source) noexcept;
  COleVariant& operator=(const VARIANT& source);
  COleVariant& operator=(const CString& text);

  // Releases the value and makes the variant VT_EMPTY.
  void Clear();
  // Gives the value to the caller (the variant becomes VT_EMPTY).
  VARIANT Detach();
  void Attach(VARIANT& source);

  // Same type and same value (strings compared by content).
  bool operator==(const COleVariant& other) const;
  bool operator!=(const COleVariant& other) const { return !(*this == other); }

  operator VARIANT*() { return this; }
  operator const VARIANT*() const { return this; }
};

#endif  // ORV_FRAMEWORK_OLE_VARIANT_H_
