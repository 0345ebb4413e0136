// Text literals and character types for code written against the desktop
// framework's generic-text names. Text is always 16-bit UTF-16 here:
//
//   _T("abc"), TEXT("abc")   a char16_t literal, u"abc"
//   TCHAR                    char16_t, the unit of those literals
//   LPTSTR, LPCTSTR          pointers to TCHAR text
//   WCHAR, LPWSTR, LPCWSTR   the platform's 16-bit unit (platform/core/win_types.h)
//
// CString takes both unit types. `L"..."` literals are 32-bit on this system
// and do not convert: write them as _T("...") or u"...".
#ifndef ORV_FRAMEWORK_TCHAR_H_
#define ORV_FRAMEWORK_TCHAR_H_

#include "platform/core/win_types.h"

#ifndef _T
#define ORV_TEXT_LITERAL_(text) u##text
#define _T(text) ORV_TEXT_LITERAL_(text)
#endif
#ifndef TEXT
#define TEXT(text) _T(text)
#endif

typedef char16_t TCHAR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;

#endif  // ORV_FRAMEWORK_TCHAR_H_
