// Test support: lets GoogleTest print CString values (as UTF-8) in failure
// messages and SCOPED_TRACE. Include it from tests only.
#ifndef ORV_TESTING_CSTRING_PRINTER_H_
#define ORV_TESTING_CSTRING_PRINTER_H_

#include <ostream>
#include <string>

#include "framework/cstring.h"
#include "platform/core/code_page.h"

inline std::ostream& operator<<(std::ostream& os, const CString& text) {
  std::string utf8;
  orv::platform::WideToMultiByte(CP_UTF8, text.GetString(),
                                 static_cast<size_t>(text.GetLength()), utf8);
  return os << '"' << utf8 << '"';
}

inline void PrintTo(const CString& text, std::ostream* os) { *os << text; }

#endif  // ORV_TESTING_CSTRING_PRINTER_H_
