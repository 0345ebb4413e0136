/*
 * Implements COleVariant, a VARIANT that owns its value, on the automation calls VariantInit,
 * VariantCopy, VariantClear and SysAllocStringLen. Each constructor first runs VariantInit, so the
 * object is a valid VT_EMPTY before a tag and value are written. Copies go through VariantCopy,
 * which deep-copies strings. The destructor, Clear and the replacing assignments release the old
 * value with VariantClear. Moves, Detach and Attach hand the raw VARIANT over bitwise and
 * re-initialize the giver, so only one holder releases a string.
 */
#include "framework/ole_variant.h"

#include <cstring>

#include "framework/exceptions.h"

namespace {

// Turns VariantCopy's out-of-memory result into CMemoryException. `dest` must already be
// initialized, because VariantCopy clears it first.
void CopyInto(VARIANT* dest, const VARIANT* src) {
  if (VariantCopy(dest, src) == E_OUTOFMEMORY) AfxThrowMemoryException();
}

// A negative length is taken as 0, which gives an empty string. On allocation failure the tag goes
// back to VT_EMPTY, so the variant is not left marked VT_BSTR with a null string.
void SetString(VARIANT* var, const unsigned short* text, int length) {
  var->vt = VT_BSTR;
  var->bstrVal = SysAllocStringLen(text, static_cast<UINT>(length < 0 ? 0 : length));
  if (var->bstrVal == nullptr) {
    var->vt = VT_EMPTY;
    AfxThrowMemoryException();
  }
}

}  // namespace

COleVariant::COleVariant() { VariantInit(this); }

COleVariant::COleVariant(const VARIANT& source) {
  VariantInit(this);
  CopyInto(this, &source);
}

COleVariant::COleVariant(const COleVariant& source) : COleVariant(static_cast<const VARIANT&>(source)) {}

COleVariant::COleVariant(COleVariant&& source) noexcept {
  VariantInit(this);
  // Takes the source's bits, then re-initializes the source so that its destructor does not free
  // the string this object now holds.
  static_cast<VARIANT&>(*this) = static_cast<const VARIANT&>(source);
  VariantInit(&source);
}

COleVariant::COleVariant(const CString& text) {
  VariantInit(this);
  SetString(this, text.GetString(), text.GetLength());
}

COleVariant::COleVariant(const unsigned short* text) : COleVariant(CString(text)) {}
COleVariant::COleVariant(const char16_t* text) : COleVariant(CString(text)) {}

COleVariant::COleVariant(BYTE value) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = value;
}

COleVariant::COleVariant(short value, VARTYPE type) {
  VariantInit(this);
  // Only VT_BOOL is honoured; any other type gives VT_I2. Any nonzero value maps to VARIANT_TRUE,
  // so 3 becomes VARIANT_TRUE.
  if (type == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I2;
    iVal = value;
  }
}

COleVariant::COleVariant(long value, VARTYPE type) : COleVariant(static_cast<int>(value), type) {}

COleVariant::COleVariant(int value, VARTYPE type) {
  VariantInit(this);
  // Any type other than VT_ERROR, VT_INT and VT_BOOL gives VT_I4.
  if (type == VT_ERROR) {
    vt = VT_ERROR;
    scode = value;
  } else if (type == VT_INT) {
    vt = VT_INT;
    intVal = value;
  } else if (type == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I4;
    lVal = value;
  }
}

COleVariant::COleVariant(float value) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = value;
}

COleVariant::COleVariant(double value, VARTYPE type) {
  VariantInit(this);
  if (type == VT_DATE) {
    vt = VT_DATE;
    date = value;
  } else {
    vt = VT_R8;
    dblVal = value;
  }
}

COleVariant::COleVariant(long long value) {
  VariantInit(this);
  vt = VT_I8;
  llVal = value;
}

COleVariant::COleVariant(unsigned long long value) {
  VariantInit(this);
  vt = VT_UI8;
  ullVal = value;
}

COleVariant::~COleVariant() { VariantClear(this); }

COleVariant& COleVariant::operator=(const COleVariant& source) {
  return *this = static_cast<const VARIANT&>(source);
}

COleVariant& COleVariant::operator=(COleVariant&& source) noexcept {
  if (this != &source) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = static_cast<const VARIANT&>(source);
    VariantInit(&source);
  }
  return *this;
}

COleVariant& COleVariant::operator=(const VARIANT& source) {
  // Copies into a temporary before clearing this object, so a failed copy leaves the old value in
  // place. Self-assignment is skipped because clearing first would free the source.
  if (&source != static_cast<const VARIANT*>(this)) {
    VARIANT copy;
    VariantInit(&copy);
    CopyInto(&copy, &source);
    VariantClear(this);
    static_cast<VARIANT&>(*this) = copy;
  }
  return *this;
}

COleVariant& COleVariant::operator=(const CString& text) {
  // Builds the new string first, so an allocation failure leaves the old value untouched.
  COleVariant next(text);
  return *this = std::move(next);
}

void COleVariant::Clear() { VariantClear(this); }

VARIANT COleVariant::Detach() {
  VARIANT out;
  out = static_cast<const VARIANT&>(*this);
  VariantInit(this);
  return out;
}

void COleVariant::Attach(VARIANT& source) {
  VariantClear(this);
  static_cast<VARIANT&>(*this) = source;
  // Leaves the caller's VARIANT VT_EMPTY, so ownership of its value passes to this object.
  VariantInit(&source);
}

bool COleVariant::operator==(const COleVariant& other) const {
  if (vt != other.vt) return false;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR: {
      // Compares byte lengths first. A null BSTR has length 0, so memcmp runs only when both
      // strings have bytes; for example, u"ab" against u"abc" differs at 4 versus 6 bytes.
      UINT a = SysStringByteLen(bstrVal), b = SysStringByteLen(other.bstrVal);
      return a == b && (a == 0 || std::memcmp(bstrVal, other.bstrVal, a) == 0);
    }
    case VT_I1:
    case VT_UI1:
      return bVal == other.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      // These types share the 16-bit storage of the value union, so one unsigned compare covers
      // all three.
      return uiVal == other.uiVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      return ulVal == other.ulVal;
    case VT_R4:
      return fltVal == other.fltVal;
    case VT_R8:
    case VT_DATE:
      return dblVal == other.dblVal;
    default:
      // Every other type, such as VT_I8 and VT_UI8, is compared by its full 64-bit value field.
      return ullVal == other.ullVal;
  }
}
