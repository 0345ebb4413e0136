/*
 * Checks that the last error is per thread, and spot-checks the errno mapping and
 * SetLastErrorFromErrno against fixed platform numbers.
 */
#include "platform/core/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(LastError, IsPerThread) {
  SetLastError(42);
  DWORD other = 0;
  // The join orders the other thread's write before the checks; its SetLastError(7) must leave
  // this thread's 42 in place.
  std::thread([&other] {
    SetLastError(7);
    other = GetLastError();
  }).join();
  EXPECT_EQ(other, 7u);
  EXPECT_EQ(GetLastError(), 42u);
}

TEST(LastError, MapsErrnoToPlatformNumbers) {
  struct Case {
    int errno_value;
    DWORD error;
  } cases[] = {{0, 0},      {ENOENT, 2},  {ENOTDIR, 3},    {EACCES, 5},   {EPERM, 5},
               {EEXIST, 183}, {EINVAL, 87}, {ENOSPC, 112}, {ENOTEMPTY, 145}, {EBUSY, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errno_value);
    EXPECT_EQ(orv::platform::ErrorFromErrno(c.errno_value), c.error);
  }
  EXPECT_EQ(orv::platform::SetLastErrorFromErrno(ENOENT), 2u);
  EXPECT_EQ(GetLastError(), 2u);
}

}  // namespace
