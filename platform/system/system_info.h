// The processor count, the current thread and thread affinity: GetSystemInfo,
// GetCurrentThread, GetCurrentThreadId and SetThreadAffinityMask.
//
// A thread handle is either the pseudo-handle of the calling thread (what
// GetCurrentThread returns, the value -2) or a kernel thread id (what
// GetCurrentThreadId returns on the thread itself) cast to HANDLE. Affinity
// masks name processors by bit: bit i is processor i.
#ifndef ORV_PLATFORM_SYSTEM_SYSTEM_INFO_H_
#define ORV_PLATFORM_SYSTEM_SYSTEM_INFO_H_

#include "platform/core/win_types.h"

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// Fills `*info`, read afresh on every call: dwNumberOfProcessors is the count
// of processors online; dwActiveProcessorMask has their bits (the lowest 64);
// the page size and allocation granularity are the system's page size. Null
// is ignored. Thread-safe.
ORV_PLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);

// The pseudo-handle of the calling thread: (HANDLE)-2, valid on any thread and
// never released.
ORV_PLATFORM_API HANDLE GetCurrentThread();
// The kernel id of the calling thread.
ORV_PLATFORM_API DWORD GetCurrentThreadId();

// Restricts `thread` to the processors of `mask` and returns its previous
// mask (the lowest 64 processors). Returns 0 and changes nothing when the
// handle is null, -1 or names no thread (ERROR_INVALID_HANDLE), when `mask` is
// 0 or names no processor the thread may use (ERROR_INVALID_PARAMETER), or
// when the caller lacks the right (ERROR_ACCESS_DENIED).
ORV_PLATFORM_API DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask);

#endif  // ORV_PLATFORM_SYSTEM_SYSTEM_INFO_H_
