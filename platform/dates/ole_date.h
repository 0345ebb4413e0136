// Automation dates (DATE): a double counting days since 1899-12-30 00:00, whose
// fraction is the time of day. For a negative date the fraction still counts
// forward from midnight of its day: -1.25 is 1899-12-29 06:00, not 18:00.
//
// The calendar is the proleptic Gregorian one, valid from 0100-01-01 to
// 9999-12-31; conversions round to the nearest second. Everything here is our
// own arithmetic: no call depends on the process locale or time zone, keeps
// state, or allocates, so all are thread-safe.
#ifndef ORV_PLATFORM_DATES_OLE_DATE_H_
#define ORV_PLATFORM_DATES_OLE_DATE_H_

#include "platform/core/automation.h"
#include "platform/core/win_types.h"

typedef DWORD LCID;
typedef const OLECHAR* LPCOLESTR;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

// Flags of VarUdateFromDate and VarDateFromStr.
#define VAR_TIMEVALUEONLY 0x00000001  // keep the time, the date becomes 1899-12-30
#define VAR_DATEVALUEONLY 0x00000002  // keep the date, the time becomes 00:00:00

// Calendar fields of a date and its day of the year (1 for January 1st).
typedef struct {
  SYSTEMTIME st;
  USHORT wDayOfYear;
} UDATE;

// Splits `vtime` into calendar fields, rounded to the nearest second
// (wMilliseconds is 0, wDayOfWeek 0 for Sunday). Returns TRUE; FALSE (with
// `*st` untouched) for a null `st`, NaN, an infinity, or a date outside
// 0100-01-01 00:00:00 to 9999-12-31 23:59:59 after rounding.
ORV_PLATFORM_API INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME st);

// The inverse: the date of the fields of `st` (wDayOfWeek and wMilliseconds are
// ignored). FALSE, with `*vtime` untouched, for null pointers or a field
// outside its range (year 100 to 9999, a day the month does not have, hour
// above 23, minute or second above 59).
ORV_PLATFORM_API INT SystemTimeToVariantTime(const SYSTEMTIME* st, DOUBLE* vtime);

// As VariantTimeToSystemTime, filling `*out` with the fields and the day of the
// year; `flags` may hold VAR_DATEVALUEONLY or VAR_TIMEVALUEONLY. S_OK, or
// E_INVALIDARG (with `*out` untouched) where VariantTimeToSystemTime fails.
ORV_PLATFORM_API HRESULT VarUdateFromDate(DATE date, ULONG flags, UDATE* out);

// Reads a date and/or time of day from zero-terminated text. Accepted, with
// white space around the whole and between date and time:
//   date:  yyyy-mm-dd or yyyy/mm/dd (a year of at least 3 digits, month and
//          day of 1 or 2 digits), optionally followed by a time, separated by
//          spaces or one 'T';
//   time:  hh:mm, hh:mm:ss or hh:mm:ss.fff (hours 0-23), or a 12-hour time of
//          hours 1-12 followed by AM or PM in any case.
// A time alone gives that time on 1899-12-30. `lcid` is accepted and has no
// effect: the forms above are the same in every locale. `flags` may hold
// VAR_DATEVALUEONLY or VAR_TIMEVALUEONLY. Returns S_OK with `*out` set;
// DISP_E_OVERFLOW for a well-formed date whose year lies outside 100 to 9999;
// DISP_E_TYPEMISMATCH for any other text; E_INVALIDARG for null pointers.
// `*out` is written only on success.
ORV_PLATFORM_API HRESULT VarDateFromStr(LPCOLESTR text, LCID lcid, ULONG flags, DATE* out);

#endif  // ORV_PLATFORM_DATES_OLE_DATE_H_
