/*
 * Tests the conversions of ole_date.h. It covers known dates with their weekday and day of year,
 * and rounding to the nearest second across midnight. It checks that out-of-range and non-finite
 * input is rejected without writing, and tests the value-only flags. Every day of the range is
 * compared against std::chrono, and fields are converted back to dates with their range checks.
 * VarUdateFromDate and VariantTimeToSystemTime must agree on each known date.
 */
#include "platform/dates/ole_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Expected fields in the order of the case tables; day_of_week counts 0 for Sunday.
struct Fields {
  int year, month, day, hour, minute, second, day_of_week, day_of_year;
};

void ExpectFields(const UDATE& u, const Fields& f) {
  EXPECT_EQ(u.st.wYear, f.year);
  EXPECT_EQ(u.st.wMonth, f.month);
  EXPECT_EQ(u.st.wDay, f.day);
  EXPECT_EQ(u.st.wHour, f.hour);
  EXPECT_EQ(u.st.wMinute, f.minute);
  EXPECT_EQ(u.st.wSecond, f.second);
  EXPECT_EQ(u.st.wDayOfWeek, f.day_of_week);
  EXPECT_EQ(u.st.wMilliseconds, 0);
  EXPECT_EQ(u.wDayOfYear, f.day_of_year);
}

TEST(OleDate, SplitsKnownDates) {
  const struct {
    double date;
    Fields fields;
  } cases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 6, 364}},
      {2.0, {1900, 1, 1, 0, 0, 0, 1, 1}},
      {60.0, {1900, 2, 28, 0, 0, 0, 3, 59}},
      {61.0, {1900, 3, 1, 0, 0, 0, 4, 60}},
      {36526.5, {2000, 1, 1, 12, 0, 0, 6, 1}},
      {36585.75, {2000, 2, 29, 18, 0, 0, 2, 60}},
      {45000.0, {2023, 3, 15, 0, 0, 0, 3, 74}},
      // A negative date counts its fraction forward from midnight of its day.
      {-1.25, {1899, 12, 29, 6, 0, 0, 5, 363}},
      {-0.5, {1899, 12, 30, 12, 0, 0, 6, 364}},
      {-657434.0, {100, 1, 1, 0, 0, 0, 5, 1}},
      {-657434.5, {100, 1, 1, 12, 0, 0, 5, 1}},
      {2958465.0, {9999, 12, 31, 0, 0, 0, 5, 365}},
      {2958465.0 + 86399.4 / 86400, {9999, 12, 31, 23, 59, 59, 5, 365}},
      // Rounding to the nearest second, up to the next day.
      {0.4 / 86400, {1899, 12, 30, 0, 0, 0, 6, 364}},
      {0.6 / 86400, {1899, 12, 30, 0, 0, 1, 6, 364}},
      {1.0 - 0.3 / 86400, {1899, 12, 31, 0, 0, 0, 0, 365}},
      {-2.0 - 0.2 / 86400, {1899, 12, 28, 0, 0, 0, 4, 362}},
      {-1.0 - (1.0 - 0.3 / 86400), {1899, 12, 30, 0, 0, 0, 6, 364}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    UDATE u;
    ASSERT_EQ(VarUdateFromDate(c.date, 0, &u), S_OK);
    ExpectFields(u, c.fields);
    SYSTEMTIME st;
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st));
    EXPECT_EQ(std::memcmp(&st, &u.st, sizeof st), 0);
  }
}

// After rounding, each input falls outside the range; for example, 2958465 + 86399.6/86400 rounds
// into day 2958466. The year preset to 7 shows the output was not written.
TEST(OleDate, RejectsDatesOutsideTheCalendarAndLeavesOutputAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double date : {nan, inf, -inf, -657435.0, -657435.5, 2958466.0, 2958465.0 + 86399.6 / 86400,
                      1e300, -1e300}) {
    SCOPED_TRACE(date);
    UDATE u;
    u.st.wYear = 7;
    EXPECT_EQ(VarUdateFromDate(date, 0, &u), E_INVALIDARG);
    EXPECT_EQ(u.st.wYear, 7);
    SYSTEMTIME st{};
    st.wYear = 7;
    EXPECT_FALSE(VariantTimeToSystemTime(date, &st));
    EXPECT_EQ(st.wYear, 7);
  }
  EXPECT_EQ(VarUdateFromDate(0.0, 0, nullptr), E_INVALIDARG);
  EXPECT_FALSE(VariantTimeToSystemTime(0.0, nullptr));
}

TEST(OleDate, FlagsKeepOnlyTheDateOrTheTime) {
  UDATE u;
  ASSERT_EQ(VarUdateFromDate(45000.75, VAR_DATEVALUEONLY, &u), S_OK);
  ExpectFields(u, {2023, 3, 15, 0, 0, 0, 3, 74});
  ASSERT_EQ(VarUdateFromDate(45000.75, VAR_TIMEVALUEONLY, &u), S_OK);
  ExpectFields(u, {1899, 12, 30, 18, 0, 0, 6, 364});
}

// Every day of the range against the standard library's calendar, there and back.
TEST(OleDate, EveryDayOfTheRangeMatchesTheStandardCalendar) {
  using namespace std::chrono;
  const sys_days origin = year{1899} / December / 30;
  // Walks all 3,615,900 days from -657434 to 2958465.
  for (long serial = -657434; serial <= 2958465; ++serial) {
    const year_month_day expected{origin + days{serial}};
    UDATE u;
    ASSERT_EQ(VarUdateFromDate(static_cast<double>(serial), 0, &u), S_OK) << serial;
    // A single FAIL on any mismatch stops the test at the first bad day. c_encoding also counts 0
    // for Sunday, matching wDayOfWeek.
    if (u.st.wYear != static_cast<int>(expected.year()) ||
        u.st.wMonth != static_cast<unsigned>(expected.month()) ||
        u.st.wDay != static_cast<unsigned>(expected.day()) ||
        u.st.wDayOfWeek != weekday{sys_days{expected}}.c_encoding()) {
      FAIL() << "serial " << serial;
    }
    double back = -1;
    ASSERT_TRUE(SystemTimeToVariantTime(&u.st, &back));
    // Whole days carry no fraction, so the serial must come back exactly.
    ASSERT_EQ(back, static_cast<double>(serial));
  }
}

// SYSTEMTIME initializers list wDayOfWeek third, before wDay; it and wMilliseconds (999 in one
// case) are ignored. 1899-12-29 06:00 gives serial -1 and time 0.25. The time is subtracted for a
// negative serial, making -1.25.
TEST(OleDate, FieldsToDateRoundTripWithTimeOfDay) {
  const struct {
    SYSTEMTIME st;
    double date;
  } cases[] = {
      {{1899, 12, 0, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 0, 29, 6, 0, 0, 0}, -1.25},
      {{1900, 1, 0, 1, 18, 0, 0, 999}, 2.75},
      {{100, 1, 0, 1, 12, 0, 0, 0}, -657434.5},
  };
  for (const auto& c : cases) {
    double date = 99;
    ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &date));
    EXPECT_EQ(date, c.date);
  }
  const SYSTEMTIME bad[] = {
      {99, 12, 0, 31, 0, 0, 0, 0},  {10000, 1, 0, 1, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0},
      {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 0, 0, 1, 0, 0, 0, 0},  {2024, 1, 0, 0, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 60, 0},
  };
  for (const SYSTEMTIME& st : bad) {
    // Labels each case as yyyymmdd.
    SCOPED_TRACE(st.wYear * 10000 + st.wMonth * 100 + st.wDay);
    double date = 99;
    EXPECT_FALSE(SystemTimeToVariantTime(&st, &date));
    EXPECT_EQ(date, 99);
  }
}

}  // namespace
