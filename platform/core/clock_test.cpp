/*
 * Checks that the system clock gives sane values and that the seam both replaces the source and
 * restores it.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include "platform/core/clock_internal.h"

namespace {

TEST(Clock, SystemClockGivesPlausibleValues) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_GE(now.wMonth, 1);
  EXPECT_LE(now.wMonth, 12);
  EXPECT_LE(now.wDayOfWeek, 6);
  LARGE_INTEGER a, b, f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 1000000000LL);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_LE(a.QuadPart, b.QuadPart);
}

TEST(Clock, SeamReplacesAndRestoresTheSource) {
  // Static, so the source outlives its use through the seam, and captureless lambdas convert to
  // the function pointers it holds.
  static const orv::platform::ClockSource fake = {
      [](SYSTEMTIME* t) { *t = SYSTEMTIME{2001, 2, 5, 3, 4, 5, 6, 7}; },
      [](long long*) { return false; },
      [](long long* v) {
        *v = 10;
        return true;
      }};
  orv::platform::SetClockSourceForTesting(&fake);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  LARGE_INTEGER c;
  c.QuadPart = 99;
  // A failing counter returns FALSE and leaves the preset 99 in place.
  EXPECT_FALSE(QueryPerformanceCounter(&c));
  EXPECT_EQ(c.QuadPart, 99);
  // Restored before the checks, so the last counter call must succeed on the system source.
  orv::platform::SetClockSourceForTesting(nullptr);
  EXPECT_EQ(t.wYear, 2001);
  EXPECT_EQ(t.wMilliseconds, 7);
  EXPECT_TRUE(QueryPerformanceCounter(&c));
}

}  // namespace
