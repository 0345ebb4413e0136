// Bounded waits for the advisory locks (flock) that guard profile files.
//
// A lock that another process holds for ever (a stuck writer, or another
// user's `flock -x` on a file or folder it may read) must not stop a call for
// ever. One LockWait serves one call: every lock the call waits for draws on
// the same few seconds, polled with short sleeps as the registry's busy
// handler does, and then the wait gives up.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_FILE_LOCK_H_
#define ORV_PLATFORM_PROFILE_PROFILE_FILE_LOCK_H_

#include <chrono>

#include "platform/core/win_types.h"

namespace orv::platform {

// How long one call may wait for its locks in all.
inline constexpr std::chrono::milliseconds kProfileLockWait{5000};

class LockWait {
 public:
  // Starts the clock of the call.
  LockWait();
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  // Takes the flock `operation` (LOCK_SH or LOCK_EX) on `fd`, waiting while
  // the call's time lasts. Returns true when the lock is held; false with
  // errno EWOULDBLOCK when the time ran out, or flock's own errno.
  bool Lock(int fd, int operation);

 private:
  std::chrono::steady_clock::time_point deadline_;
};

// Tests only: replaces kProfileLockWait for every later call in the process
// (zero restores it). Not thread-safe against calls running at the time.
void SetProfileLockWaitForTesting(std::chrono::milliseconds wait);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_FILE_LOCK_H_
