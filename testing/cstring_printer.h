// Test support: lets GoogleTest print CString values (quoted, in UTF-8) in
// failure messages and SCOPED_TRACE. Include it from tests only.
#ifndef ORV_TESTING_CSTRING_PRINTER_H_
#define ORV_TESTING_CSTRING_PRINTER_H_

#include <ostream>

#include "framework/cstring.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text << '"'; }

#endif  // ORV_TESTING_CSTRING_PRINTER_H_
