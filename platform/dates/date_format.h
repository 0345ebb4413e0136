// Date and time text in the manner of wcsftime, for 16-bit text and without
// the process locale: names and the AM/PM marks are the C locale's English ones.
//
// Pure functions of their arguments; thread-safe.
#ifndef ORV_PLATFORM_DATES_DATE_FORMAT_H_
#define ORV_PLATFORM_DATES_DATE_FORMAT_H_

#include <cstddef>
#include <ctime>

#include "platform/dates/ole_date.h"

namespace orv::platform {

// The tm record of calendar fields: seconds, minutes, hours, day of month,
// month minus 1, year minus 1900, day of week, day of year minus 1, and no
// daylight saving time.
ORV_PLATFORM_API std::tm TmFromUdate(const UDATE& date);

// Writes `format` with the fields of `time` to `out` and a terminating zero.
// Conversions: %Y (the year, at least 4 digits), %y, %C, %m, %d, %e, %H, %I,
// %M, %S, %j, %p, %a, %A, %b, %h, %B, %w, %u, %F (%Y-%m-%d), %T (%H:%M:%S),
// %R, %D, %c, %x, %X, %n, %t and %%; any other conversion is copied as it
// stands. A field outside its range prints as a number, and a name outside its
// table as "?". Returns the number of units written before the terminator, or
// 0 when they and the terminator do not fit in `capacity` (the content of
// `out` is then unspecified).
ORV_PLATFORM_API size_t FormatTime(unsigned short* out, size_t capacity, const char16_t* format,
                                   const std::tm& time);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_DATES_DATE_FORMAT_H_
