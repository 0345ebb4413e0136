/*
 * Drives the clock functions through a fake clock source installed with SetClockSourceForTesting.
 * FakeClock's statics are what the local-time, counter and frequency queries return. Run captures
 * a base with InitTime, moves the counter, changes the platform time and then reads
 * GetCurrentLocalTime, so each test shows which fields come from the base plus elapsed time and
 * which keep the platform's values. The calendar tests call GetDays and TransToDate directly. A
 * child-process test covers the state before any capture, and a two-thread test covers concurrent
 * capture and reading.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "Utility/OrvUtility.h"
#include "platform/core/clock.h"
#include "platform/core/clock_internal.h"

namespace {

// A clock the test drives: a fixed local time and a counter it sets.
struct FakeClock {
  static SYSTEMTIME now;
  static long long counter;
  static long long frequency;
  // When false, the counter query reports failure while still writing the value.
  static bool counter_works;
};
SYSTEMTIME FakeClock::now{};
long long FakeClock::counter = 0;
long long FakeClock::frequency = 1000;
bool FakeClock::counter_works = true;

const orv::platform::ClockSource kFake = {
    [](SYSTEMTIME* t) { *t = FakeClock::now; },
    [](long long* v) {
      *v = FakeClock::counter;
      return FakeClock::counter_works;
    },
    [](long long* v) {
      *v = FakeClock::frequency;
      // A zero frequency makes the query report failure, which InitTime turns into a stored
      // frequency of 0.
      return FakeClock::frequency != 0;
    }};

// The argument order follows SYSTEMTIME's fields, so the day of the week comes before the day.
SYSTEMTIME Time(int y, int mo, int dow, int d, int h, int mi, int s, int ms) {
  return SYSTEMTIME{static_cast<WORD>(y),  static_cast<WORD>(mo), static_cast<WORD>(dow),
                    static_cast<WORD>(d),  static_cast<WORD>(h),  static_cast<WORD>(mi),
                    static_cast<WORD>(s),  static_cast<WORD>(ms)};
}

class ClockTest : public testing::Test {
 protected:
  // Resets everything but `now`, which each test sets itself.
  void SetUp() override {
    FakeClock::counter = 0;
    FakeClock::frequency = 1000;
    FakeClock::counter_works = true;
    orv::platform::SetClockSourceForTesting(&kFake);
  }
  void TearDown() override { orv::platform::SetClockSourceForTesting(nullptr); }

  // Captures a base at `base`, advances the counter by `elapsed_ms` (frequency
  // 1 kHz, or 1 GHz for sub-millisecond steps), then reads the clock while the
  // platform shows `platform_now`.
  SYSTEMTIME Run(SYSTEMTIME base, double elapsed_ms, SYSTEMTIME platform_now) {
    FakeClock::now = base;
    // At 10^9 Hz one tick is one nanosecond, so `elapsed_ms` is turned into ticks by multiplying
    // by 10^6.
    FakeClock::frequency = 1000000000;
    // The base counter is nonzero, so the test also checks that elapsed time is a difference of
    // two readings.
    FakeClock::counter = 5;
    COrvUtility::InitTime();
    FakeClock::counter = 5 + static_cast<long long>(elapsed_ms * 1000000.0);
    FakeClock::now = platform_now;
    SYSTEMTIME out{};
    COrvUtility::GetCurrentLocalTime(&out);
    return out;
  }
};

void ExpectTime(const SYSTEMTIME& t, const SYSTEMTIME& e) {
  EXPECT_EQ(t.wYear, e.wYear);
  EXPECT_EQ(t.wMonth, e.wMonth);
  EXPECT_EQ(t.wDayOfWeek, e.wDayOfWeek);
  EXPECT_EQ(t.wDay, e.wDay);
  EXPECT_EQ(t.wHour, e.wHour);
  EXPECT_EQ(t.wMinute, e.wMinute);
  EXPECT_EQ(t.wSecond, e.wSecond);
  EXPECT_EQ(t.wMilliseconds, e.wMilliseconds);
}

// 900 + 150 = 1050 ms gives 50 ms and a one-second carry. That rolls seconds, minutes and hours
// over to 0 and adds one day. TransToDate takes the weekday from the platform date, so day and
// weekday match the platform date here.
TEST_F(ClockTest, CarriesEveryFieldAcrossMidnight) {
  SYSTEMTIME got = Run(Time(2024, 3, 0, 10, 23, 59, 59, 900), 150,
                       Time(2024, 3, 1, 11, 0, 0, 0, 60));
  ExpectTime(got, Time(2024, 3, 1, 11, 0, 0, 0, 50));
}

// 500 + 400 = 900 ms with no carry, so only the platform's 905 is replaced and every other field
// is the platform's.
TEST_F(ClockTest, WithoutCarryOnlyMillisecondsComeFromTheBase) {
  SYSTEMTIME got = Run(Time(2024, 5, 2, 7, 10, 0, 0, 500), 400,
                       Time(2024, 5, 2, 7, 10, 0, 0, 905));
  ExpectTime(got, Time(2024, 5, 2, 7, 10, 0, 0, 900));
}

// Checks the 0.1 added before truncation: 1.89 ms becomes 1.99 and then 1, and 1.9 ms becomes
// exactly 2.
TEST_F(ClockTest, FractionsOfAMillisecondCountFromPointNineUp) {
  EXPECT_EQ(Run(Time(2024, 1, 1, 1, 0, 0, 0, 0), 1.89, Time(2024, 1, 1, 1, 0, 0, 0, 0))
                .wMilliseconds, 1);
  EXPECT_EQ(Run(Time(2024, 1, 1, 1, 0, 0, 0, 0), 1.9, Time(2024, 1, 1, 1, 0, 0, 0, 0))
                .wMilliseconds, 2);
}

// Two hours are 7,200,000 ms. They carry 7200 s, then 120 min, then 2 h, and 23 + 2 = 25 gives
// hour 1 plus one day. Day number 364 + 1 = 365 equals the year's length, so the year advances and
// the weekday moves by 365 % 7 = 1. The platform's minute 30 is overwritten because the carry
// reached the hour.
TEST_F(ClockTest, CarriesDaysIntoTheNextYear) {
  // 31 Dec 2023 (a Sunday) 23:00 plus two hours: 1 Jan 2024 is a Monday.
  SYSTEMTIME got = Run(Time(2023, 12, 0, 31, 23, 0, 0, 0), 2 * 3600 * 1000.0,
                       Time(2023, 12, 0, 31, 23, 30, 0, 0));
  ExpectTime(got, Time(2024, 1, 1, 1, 1, 0, 0, 0));
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// The death-test child captures no base, so the loaded base is all zero and the frequency check
// returns the platform time unchanged. The exit code carries the comparison back to the parent.
TEST(ClockFreshProcess, PlatformTimeUnchangedBeforeAnyCapture) {
  // A re-executed child runs only this test: no base has been captured there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FakeClock::now = Time(2030, 6, 3, 12, 8, 9, 10, 11);
        FakeClock::counter = 123456789;
        orv::platform::SetClockSourceForTesting(&kFake);
        SYSTEMTIME out{};
        COrvUtility::GetCurrentLocalTime(&out);
        std::exit(SameTime(out, FakeClock::now) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The first half has a failing frequency query, so InitTime stores 0. The second half has a good
// base, but the counter query fails when the clock is read. Each time `out` must equal the
// platform time.
TEST_F(ClockTest, PlatformTimeUnchangedWhenTheFrequencyOrCounterFails) {
  FakeClock::now = Time(2030, 6, 3, 12, 8, 9, 10, 11);
  SYSTEMTIME out{};
  FakeClock::frequency = 0;
  COrvUtility::InitTime();
  FakeClock::counter = 1000000;
  COrvUtility::GetCurrentLocalTime(&out);
  ExpectTime(out, FakeClock::now);

  FakeClock::frequency = 1000;
  COrvUtility::InitTime();
  FakeClock::counter = 2000000;
  FakeClock::counter_works = false;
  COrvUtility::GetCurrentLocalTime(&out);
  ExpectTime(out, FakeClock::now);
}

// Worked values: a leap year gives 31 + 29 = 60 before the third month, and a common year gives
// 59. Month 0 gives only day - 1 = 4. Month 13 counts all twelve months, 365 + 0. Day 0 gives -1.
TEST(Calendar, DaysOfTheYear) {
  struct Case {
    int y, m, d, days;
  } cases[] = {{2024, 3, 1, 60}, {2023, 3, 1, 59}, {2000, 12, 31, 365}, {1900, 3, 1, 59},
               {2021, 1, 1, 0},  {2021, 0, 5, 4},  {2021, 13, 1, 365},  {2021, 1, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(COrvUtility::GetDays(static_cast<unsigned short>(c.y), static_cast<unsigned short>(c.m),
                                   static_cast<unsigned short>(c.d)),
              c.days);
  }
}

// From day 10 with weekday 3, k = 9 gives weekday 1 for the first of January. For 59 days, month 1
// takes 31 and leaves 28 with weekday (1 + 31) % 7 = 4, so the result is day 29 with weekday (4 +
// 28) % 7 = 4. For 366 days in a leap year, the year advances with weekday (1 + 366) % 7 = 3. Both
// 0 and -4 stop at the first of January.
TEST(Calendar, TransToDateWalksYearsAndMonthsKeepingTheWeekday) {
  struct Case {
    int days;
    SYSTEMTIME expected;
  } cases[] = {
      {59, Time(2024, 2, 4, 29, 8, 30, 0, 0)},
      {366, Time(2025, 1, 3, 1, 8, 30, 0, 0)},
      {0, Time(2024, 1, 1, 1, 8, 30, 0, 0)},
      {-4, Time(2024, 1, 1, 1, 8, 30, 0, 0)},
      {366 + 365 + 31, Time(2026, 2, 0, 1, 8, 30, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    SYSTEMTIME t = Time(2024, 1, 3, 10, 8, 30, 0, 0);  // Wednesday 10 January 2024
    COrvUtility::TransToDate(2024, c.days, &t);
    ExpectTime(t, c.expected);
  }
}

// Runs with whatever clock source is current while one thread stores bases and another loads them.
// It checks no values; it passes once both threads finish.
TEST(Clock, ConcurrentCapturesAndReadsAreRaceFree) {
  std::atomic<bool> stop{false};
  std::thread reader([&stop] {
    SYSTEMTIME t{};
    while (!stop.load()) COrvUtility::GetCurrentLocalTime(&t);
  });
  for (int i = 0; i < 2000; ++i) COrvUtility::InitTime();
  stop = true;
  reader.join();
  SUCCEED();
}

}  // namespace
