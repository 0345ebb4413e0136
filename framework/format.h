// printf-style formatting into 16-bit text, shared by CString::Format and its
// relatives. The decimal point of floating-point conversions is always '.',
// whatever locale the host program has set.
#ifndef ORV_FRAMEWORK_FORMAT_H_
#define ORV_FRAMEWORK_FORMAT_H_

#include <cstdarg>

#include "framework/cstring.h"

namespace orv::framework {

// Appends `format` with its arguments to `out`. See CString::Format for the
// conversions. An unknown conversion is copied as it stands.
void FormatInto(CString& out, const char16_t* format, va_list args);

}  // namespace orv::framework

#endif  // ORV_FRAMEWORK_FORMAT_H_
