/*
 * Implements four calls: GetSystemInfo from sysconf, the current-thread pseudo-handle, thread ids
 * from gettid, and SetThreadAffinityMask over sched_getaffinity and sched_setaffinity. ThreadIdOf
 * turns a handle into a kernel thread id and maps the pseudo-handle to 0, which the scheduler
 * calls take as the calling thread. Masks cover only the lowest 64 processors, both going in and
 * coming out. An atomic test override can replace the online processor count that GetSystemInfo
 * reports.
 */
#include "platform/system/system_info.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <climits>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"
#include "platform/system/system_info_internal.h"

namespace {

// GetCurrentThread returns this value as its handle, and ThreadIdOf recognizes it.
constexpr intptr_t kCurrentThreadPseudoHandle = -2;

// Zero means no override. The value is atomic so that a test can set it while other threads read
// it, without a lock.
std::atomic<DWORD> g_processors_for_testing{0};

WORD Architecture() {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// The lowest 64 processors of `set`, one bit each.
DWORD_PTR MaskOf(const cpu_set_t& set) {
  DWORD_PTR mask = 0;
  // Processors numbered 64 and above have no bit in the mask and are dropped.
  for (int i = 0; i < 64 && i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) mask |= DWORD_PTR{1} << i;
  }
  return mask;
}

// The kernel thread id a handle stands for (0 is the calling thread), or -1.
pid_t ThreadIdOf(HANDLE thread) {
  // To the scheduler calls, 0 means the calling thread. Null, negative values such as
  // INVALID_HANDLE_VALUE (-1), and values above INT_MAX all give -1.
  intptr_t value = reinterpret_cast<intptr_t>(thread);
  if (value == kCurrentThreadPseudoHandle) return 0;
  if (value <= 0 || value > INT_MAX) return -1;
  return static_cast<pid_t>(value);
}

// ESRCH (no such thread) maps to ERROR_INVALID_HANDLE, and EINVAL (for example a mask with no
// usable processor) maps to ERROR_INVALID_PARAMETER. Every other errno value goes through
// ErrorFromErrno.
DWORD AffinityError(int error) {
  switch (error) {
    case ESRCH:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return orv::platform::ErrorFromErrno(error);
  }
}

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  long page = sysconf(_SC_PAGESIZE);
  // A nonzero test override replaces the count sysconf gave.
  DWORD testing = g_processors_for_testing.load();
  if (testing != 0) online = static_cast<long>(testing);
  // sysconf returns -1 on failure. The code then falls back to one processor and a 4096-byte page.
  if (online < 1) online = 1;
  if (page < 1) page = 4096;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = Architecture();
  info->dwPageSize = static_cast<DWORD>(page);
  // The lowest application address is reported as one page above zero.
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(page));
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00007FFFFFFFFFFFull));
  info->dwNumberOfProcessors = static_cast<DWORD>(online);
  // Sets one bit per online processor, starting at bit 0: 4 online gives (1 << 4) - 1 = 0xF. With
  // 64 or more online, every bit is set, which avoids shifting by the full width of the type.
  info->dwActiveProcessorMask =
      online >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << online) - 1;
  info->dwAllocationGranularity = static_cast<DWORD>(page);
}

namespace orv::platform {

void SetProcessorCountForTesting(DWORD count) { g_processors_for_testing.store(count); }

}  // namespace orv::platform

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(kCurrentThreadPseudoHandle); }

// gettid gives the kernel's id for the thread, which is the value ThreadIdOf accepts as a handle.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  pid_t tid = ThreadIdOf(thread);
  if (tid < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A zero mask is refused before any scheduler call, so the thread's affinity stays as it was.
  if (mask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The old set is read first so it can be returned. A failed read returns before anything is
  // changed.
  cpu_set_t previous;
  CPU_ZERO(&previous);
  if (sched_getaffinity(tid, sizeof previous, &previous) != 0) {
    SetLastError(AffinityError(errno));
    return 0;
  }
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  // Each set bit i of the mask becomes processor i in the new set.
  for (int i = 0; i < 64 && i < CPU_SETSIZE; ++i) {
    if ((mask >> i) & 1) CPU_SET(i, &wanted);
  }
  if (sched_setaffinity(tid, sizeof wanted, &wanted) != 0) {
    SetLastError(AffinityError(errno));
    return 0;
  }
  DWORD_PTR old_mask = MaskOf(previous);
  // A thread allowed only processors above 63 has no bit to report; the
  // platform never reports success as 0.
  return old_mask != 0 ? old_mask : ~DWORD_PTR{0};
}
