#include "platform/profile/profile_file_lock.h"

#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace orv::platform {
namespace {

std::atomic<long long> g_wait_ms_for_testing{0};

std::chrono::milliseconds Wait() {
  long long ms = g_wait_ms_for_testing.load(std::memory_order_relaxed);
  return ms > 0 ? std::chrono::milliseconds(ms) : kProfileLockWait;
}

// Sleeps between tries: short at first, so that a lock held for a moment is
// taken soon after it is let go, then at most this long.
constexpr std::chrono::microseconds kFirstPause{200};
constexpr std::chrono::microseconds kLongestPause{10000};

}  // namespace

LockWait::LockWait() : deadline_(std::chrono::steady_clock::now() + Wait()) {}

bool LockWait::Lock(int fd, int operation) {
  std::chrono::microseconds pause = kFirstPause;
  for (;;) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) {
      errno = EWOULDBLOCK;
      return false;
    }
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - now);
    std::this_thread::sleep_for(std::min(pause, left));
    pause = std::min(pause * 2, kLongestPause);
  }
}

void SetProfileLockWaitForTesting(std::chrono::milliseconds wait) {
  g_wait_ms_for_testing.store(wait.count(), std::memory_order_relaxed);
}

}  // namespace orv::platform
