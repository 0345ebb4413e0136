/*
 * Tests GetSystemInfo against sysconf, and SetThreadAffinityMask through both handle forms. Each
 * affinity test runs its body inside OnOwnThread. CurrentMask reads the calling thread's present
 * mask through the test-support helper.
 */
#include "platform/system/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <climits>
#include <thread>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"
#include "testing/affinity.h"

namespace {

using orv::test_support::OnOwnThread;

DWORD_PTR CurrentMask() { return orv::test_support::CurrentAffinityMask(); }

TEST(SystemInfoTest, ReportsOnlineProcessors) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // This expects the real online count, so no processor-count override may be active during this
  // test.
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  GetSystemInfo(nullptr);  // ignored
}

TEST(ThreadAffinityTest, SetsThroughThePseudoHandleAndReturnsThePreviousMask) {
  OnOwnThread([] {
    DWORD_PTR before = CurrentMask();
    ASSERT_NE(before, 0u) << "no processor below 64 is allowed";
    // x & (~x + 1) keeps only the lowest set bit; for example, 0b1100 gives 0b0100.
    DWORD_PTR lowest = before & (~before + 1);
    // The first call returns the full old mask. Restoring it returns the single-bit mask, so the
    // thread ends with the affinity it started with.
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), lowest), before);
    EXPECT_EQ(CurrentMask(), lowest);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), before), lowest);
    EXPECT_EQ(CurrentMask(), before);
  });
}

TEST(ThreadAffinityTest, SetsAnotherThreadByItsId) {
  DWORD_PTR before = CurrentMask();
  ASSERT_NE(before, 0u);
  DWORD_PTR lowest = before & (~before + 1);
  OnOwnThread([&] {
    DWORD id = GetCurrentThreadId();
    DWORD_PTR seen = 0;
    // Another thread changes this one's mask through its id.
    std::thread other([&] {
      seen = SetThreadAffinityMask(reinterpret_cast<HANDLE>(static_cast<intptr_t>(id)), lowest);
    });
    other.join();
    EXPECT_EQ(seen, before);
    EXPECT_EQ(CurrentMask(), lowest);
  });
}

TEST(ThreadAffinityTest, RefusesBadHandlesAndMasks) {
  OnOwnThread([] {
    DWORD_PTR before = CurrentMask();
    struct Case {
      const char* name;
      HANDLE thread;
      DWORD_PTR mask;
      DWORD error;
    } cases[] = {
        {"null handle", nullptr, 1, ERROR_INVALID_HANDLE},
        {"invalid handle value", INVALID_HANDLE_VALUE, 1, ERROR_INVALID_HANDLE},
        {"no such thread", reinterpret_cast<HANDLE>(static_cast<intptr_t>(INT_MAX)), 1,
         ERROR_INVALID_HANDLE},
        {"mask 0", GetCurrentThread(), 0, ERROR_INVALID_PARAMETER},
    };
    // Every bad case must return 0, set its own error code, and leave the thread's mask unchanged.
    // INT_MAX passes the range check in ThreadIdOf but names no thread, so the kernel's ESRCH
    // comes back as ERROR_INVALID_HANDLE.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SetLastError(0);
      EXPECT_EQ(SetThreadAffinityMask(c.thread, c.mask), 0u);
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(CurrentMask(), before);
    }
  });
}

}  // namespace
