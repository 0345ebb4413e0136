// The high-resolution local clock and its calendar arithmetic.
#include <cmath>
#include <cstdint>

#include "Utility/OrvUtility.h"
#include "Utility/diagnostics/clock_base.h"
#include "platform/core/clock.h"

namespace {

// Every fourth year is a leap year, except century years not divisible by 400.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12. GetDays stops at month 12, and TransToDate's month walk ends before the
// year's days run out, so no caller indexes past the table.
int MonthLength(int year, int month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[month - 1];
}

}  // namespace

// The frequency is taken first and the counter last, so the counter reading follows the local time
// as closely as possible. A failed query stores 0. A zero frequency later makes
// GetCurrentLocalTime keep the platform time.
void COrvUtility::InitTime() {
  orv::utility::ClockBase base{};
  LARGE_INTEGER value;
  base.frequency = QueryPerformanceFrequency(&value) ? value.QuadPart : 0;
  GetLocalTime(&base.time);
  base.counter = QueryPerformanceCounter(&value) ? value.QuadPart : 0;
  orv::utility::StoreClockBase(base);
}

// Starts from the platform's local time. With a usable base, it rebuilds milliseconds from the
// base plus the counter time elapsed since, and each larger field only as far as a carry reaches.
// Fields above the last carry stay as the platform gave them.
void COrvUtility::GetCurrentLocalTime(SYSTEMTIME* time) {
  if (time == nullptr) return;
  GetLocalTime(time);
  orv::utility::ClockBase base = orv::utility::LoadClockBase();
  LARGE_INTEGER now;
  // Before any InitTime the loaded base is all zero, so frequency 0 returns here with the platform
  // time untouched.
  if (!QueryPerformanceCounter(&now) || base.frequency == 0) return;

  // Unsigned subtraction of the two counter readings.
  uint64_t ticks = static_cast<uint64_t>(now.QuadPart) - static_cast<uint64_t>(base.counter);
  // Ticks times 1000 divided by ticks per second. For example, 150,000,000 ticks at 10^9 Hz give
  // 150 ms.
  double elapsed = static_cast<double>(ticks) * 1000.0 / static_cast<double>(base.frequency);
  // Also returns on zero elapsed time and on NaN, since both fail `elapsed > 0`.
  if (!(elapsed > 0)) return;

  // Milliseconds: truncated, then the low 32 bits of that whole number.
  double total = std::trunc(base.time.wMilliseconds + elapsed + 0.1);
  // Adding 0.1 before truncating rounds a fraction of .9 or more up: 1.89 gives 1.99 and then 1,
  // while 1.9 gives 2. For example, 900 + 150 is 1050, so milliseconds 50 and a carry of 1 second.
  uint32_t milliseconds = static_cast<uint32_t>(std::fmod(total, 4294967296.0));
  time->wMilliseconds = static_cast<WORD>(milliseconds % 1000);
  uint32_t carry = milliseconds / 1000;
  // With no carry, seconds and everything above keep the platform's values.
  if (carry == 0) return;

  uint32_t seconds = base.time.wSecond + carry;
  time->wSecond = static_cast<WORD>(seconds % 60);
  carry = seconds / 60;
  if (carry == 0) return;

  uint32_t minutes = base.time.wMinute + carry;
  time->wMinute = static_cast<WORD>(minutes % 60);
  carry = minutes / 60;
  if (carry == 0) return;

  uint32_t hours = base.time.wHour + carry;
  time->wHour = static_cast<WORD>(hours % 24);
  carry = hours / 24;
  if (carry == 0) return;

  // The base day's zero-based day of the year plus the carried days. TransToDate turns this back
  // into a date and moves into later years when it reaches the year's length.
  int day_number =
      GetDays(base.time.wYear, base.time.wMonth, base.time.wDay) + static_cast<int>(carry);
  TransToDate(base.time.wYear, day_number, time);
}

// Returns the zero-based day of the year: `day` - 1 plus the lengths of the earlier months. Month
// 0 adds nothing, month 13 or more counts all twelve, and day 0 gives -1.
int COrvUtility::GetDays(unsigned short year, unsigned short month, unsigned short day) {
  int days = static_cast<int>(day) - 1;
  for (int m = 1; m < month && m <= 12; ++m) days += MonthLength(year, m);
  return days;
}

// Uses `time`'s own date and weekday to find the weekday of the first of January of `time->wYear`.
// It resets month and day to that first, then walks `days` forward with year lengths taken from
// `year`, adding one to wYear for each whole year.
void COrvUtility::TransToDate(unsigned short year, int days, SYSTEMTIME* time) {
  if (time == nullptr) return;
  int w0 = time->wDayOfWeek;
  int k = GetDays(time->wYear, time->wMonth, time->wDay);
  time->wMonth = 1;
  time->wDay = 1;
  // The first of January is k days earlier, so its weekday is w0 - (k mod 7), plus 7 if negative.
  // For example, w0 = 3 and k = 9 give 3 + 7 - 9 = 1.
  int weekday = w0 + 7 * (k / 7) - k;
  if (weekday < 0) weekday += 7;
  time->wDayOfWeek = static_cast<WORD>(weekday);
  // Zero or negative `days` leave `time` at the first of January with that weekday.
  if (days <= 0) return;

  int r = year;
  while (days > 0) {
    int year_length = IsLeapYear(r) ? 366 : 365;
    if (days >= year_length) {
      ++time->wYear;
      ++r;
      days -= year_length;
      weekday = (weekday + year_length) % 7;
      time->wDayOfWeek = static_cast<WORD>(weekday);
      continue;
    }
    int month = 1;
    // This walk cannot pass month 12, because `days` is below the year's length, which is the sum
    // of all months.
    while (days >= MonthLength(r, month)) {
      days -= MonthLength(r, month);
      weekday = (weekday + MonthLength(r, month)) % 7;
      ++month;
      ++time->wMonth;
    }
    // wDay is 1 here, so the day becomes 1 + the days left.
    time->wDay = static_cast<WORD>(time->wDay + days);
    weekday = (weekday + days) % 7;
    days = 0;
    time->wDayOfWeek = static_cast<WORD>(weekday);
  }
}
