// Automation types: the tagged VARIANT record, its VARENUM type codes, and the
// counted BSTR strings it carries.
//
// A BSTR is a zero-terminated array of 16-bit code units preceded by a 32-bit
// byte length; the pointer addresses the first code unit. BSTRs come only from
// the Sys* calls below and are released with SysFreeString. All calls here are
// thread-safe and keep no state.
#ifndef ORV_PLATFORM_CORE_AUTOMATION_H_
#define ORV_PLATFORM_CORE_AUTOMATION_H_

#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef double DATE;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_VECTOR = 0x1000,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_RESERVED = 0x8000,
  VT_ILLEGAL = 0xffff,
  VT_ILLEGALMASKED = 0x0fff,
  VT_TYPEMASK = 0x0fff
};

typedef union tagCY {
  struct {
    ULONG Lo;
    LONG Hi;
  } s;
  LONGLONG int64;
} CY;

struct IUnknown;
struct IDispatch;

// The tagged value. `vt` says which member of the union holds the value.
typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    CY cyVal;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    void* byref;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
  };
} VARIANT, VARIANTARG;

// Counted strings. Each returns null when the allocation fails. A null `text`
// with SysAllocStringLen gives `length` code units of zero.
ORV_PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
ORV_PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
ORV_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Releases a BSTR; null is accepted.
ORV_PLATFORM_API void SysFreeString(BSTR text);
// The length in code units / in bytes; 0 for null.
ORV_PLATFORM_API UINT SysStringLen(BSTR text);
ORV_PLATFORM_API UINT SysStringByteLen(BSTR text);

// Sets `var` to VT_EMPTY without releasing anything.
ORV_PLATFORM_API void VariantInit(VARIANTARG* var);
// Releases what `var` owns (a BSTR) and sets it to VT_EMPTY. S_OK; null gives
// E_INVALIDARG.
ORV_PLATFORM_API HRESULT VariantClear(VARIANTARG* var);
// Clears `dest`, then makes it a deep copy of `src` (a BSTR is duplicated).
// E_OUTOFMEMORY when the copy cannot be allocated (dest is then VT_EMPTY).
ORV_PLATFORM_API HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);

#endif  // ORV_PLATFORM_CORE_AUTOMATION_H_
