// Automation dates to calendar fields and back: proleptic Gregorian day
// arithmetic counted from the date origin 1899-12-30.
#include "platform/dates/ole_date.h"

#include <cmath>

namespace {

constexpr long kFirstDay = -657434;  // 0100-01-01
constexpr long kLastDay = 2958465;   // 9999-12-31
constexpr long kSecondsPerDay = 86400;
constexpr long kOriginFromEpoch = 25569;  // 1970-01-01 minus 1899-12-30, in days

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// Days from the origin to year-month-day (proleptic Gregorian; valid for every
// year of the supported range).
long SerialFromCivil(int year, int month, int day) {
  int y = month <= 2 ? year - 1 : year;
  int era = (y >= 0 ? y : y - 399) / 400;
  int year_of_era = y - era * 400;
  int day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<long>(era) * 146097 + day_of_era - 719468 + kOriginFromEpoch;
}

void CivilFromSerial(long serial, int* year, int* month, int* day) {
  long z = serial - kOriginFromEpoch + 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long day_of_era = z - era * 146097;
  long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  long mp = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(year_of_era + era * 400 + (*month <= 2 ? 1 : 0));
}

struct SplitDate {
  long day;      // days from the origin
  long seconds;  // seconds after midnight, 0 to 86399
};

// The day and the rounded time of day of `date`; false outside the range.
bool Split(double date, SplitDate* out) {
  // Rejects NaN and infinities, and keeps the conversions below defined.
  if (!(date > kFirstDay - 1.0 && date < kLastDay + 1.0)) return false;
  double whole = std::trunc(date);
  double fraction = std::fabs(date - whole);
  long day = static_cast<long>(whole);
  long seconds = static_cast<long>(fraction * kSecondsPerDay + 0.5);
  if (seconds >= kSecondsPerDay) {
    // Rounded up to midnight: the next calendar day.
    seconds = 0;
    ++day;
  }
  if (day < kFirstDay || day > kLastDay) return false;
  *out = {day, seconds};
  return true;
}

}  // namespace

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME st) {
  UDATE fields;
  if (st == nullptr || VarUdateFromDate(vtime, 0, &fields) != S_OK) return FALSE;
  *st = fields.st;
  return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* st, DOUBLE* vtime) {
  if (st == nullptr || vtime == nullptr) return FALSE;
  int year = st->wYear, month = st->wMonth, day = st->wDay;
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59) {
    return FALSE;
  }
  long serial = SerialFromCivil(year, month, day);
  double time = (st->wHour * 3600.0 + st->wMinute * 60.0 + st->wSecond) / kSecondsPerDay;
  *vtime = serial < 0 ? serial - time : serial + time;
  return TRUE;
}

HRESULT VarUdateFromDate(DATE date, ULONG flags, UDATE* out) {
  SplitDate split;
  if (out == nullptr || !Split(date, &split)) return E_INVALIDARG;
  if (flags & VAR_TIMEVALUEONLY) split.day = 0;
  if (flags & VAR_DATEVALUEONLY) split.seconds = 0;
  int year, month, day;
  CivilFromSerial(split.day, &year, &month, &day);
  UDATE fields{};
  fields.st.wYear = static_cast<WORD>(year);
  fields.st.wMonth = static_cast<WORD>(month);
  fields.st.wDay = static_cast<WORD>(day);
  // The origin, day 0, was a Saturday.
  fields.st.wDayOfWeek = static_cast<WORD>(((split.day % 7) + 13) % 7);
  fields.st.wHour = static_cast<WORD>(split.seconds / 3600);
  fields.st.wMinute = static_cast<WORD>(split.seconds / 60 % 60);
  fields.st.wSecond = static_cast<WORD>(split.seconds % 60);
  fields.st.wMilliseconds = 0;
  fields.wDayOfYear = static_cast<USHORT>(split.day - SerialFromCivil(year, 1, 1) + 1);
  *out = fields;
  return S_OK;
}
