/*
 * Takes and drops advisory whole-file locks, and sets append mode, on a handle by getting its
 * descriptor from FileDescriptorOf and calling flock or fcntl on it. LockOpenFile keeps retrying a
 * non-blocking flock until a monotonic deadline, sleeping between tries. Each failure returns
 * FALSE and leaves the reason in SetLastError.
 */
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>

#include "platform/core/last_error.h"

namespace orv::platform {
namespace {

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

BOOL BadHandle() {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace

BOOL LockOpenFile(HANDLE file, bool exclusive, DWORD wait_ms) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) return BadHandle();
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  // With wait_ms 0 the deadline is now, so the first refused try ends the call. The deadline is
  // checked before each sleep, so a wait can run past wait_ms by up to one pause.
  const long long deadline = MonotonicMs() + wait_ms;
  long pause_us = 500;
  for (;;) {
    if (flock(fd, operation) == 0) return TRUE;
    // An interrupted call is retried at once, with no sleep and no deadline check.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    if (MonotonicMs() >= deadline) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
    // Polling: flock has no timed form. Pauses grow to 20 ms.
    timespec pause{0, pause_us * 1000};
    nanosleep(&pause, nullptr);
    // Starting from 500 µs, the pauses run 0.5, 1, 2, 4, 8 and 16 ms, then 32 ms each, because
    // doubling stops only once 20 ms is passed.
    if (pause_us < 20000) pause_us *= 2;
  }
}

BOOL UnlockOpenFile(HANDLE file) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) return BadHandle();
  while (flock(fd, LOCK_UN) != 0) {
    if (errno != EINTR) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL SetAppendOnly(HANDLE file) {
  int fd = FileDescriptorOf(file);
  if (fd < 0) return BadHandle();
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_APPEND) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

}  // namespace orv::platform
