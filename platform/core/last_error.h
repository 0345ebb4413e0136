// The calling thread's last platform error, and the one place where POSIX errno
// values become the platform's error numbers.
//
// The last error is thread-local: a call on one thread never changes what
// another thread reads.
#ifndef ORV_PLATFORM_CORE_LAST_ERROR_H_
#define ORV_PLATFORM_CORE_LAST_ERROR_H_

#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

ORV_PLATFORM_API DWORD GetLastError();
ORV_PLATFORM_API void SetLastError(DWORD error);

namespace orv::platform {

// Maps a POSIX errno value to the platform's error number (ENOENT gives 2,
// EACCES 5, ENOSPC 112, ENOTEMPTY 145 ...). 0 gives 0; a value without a closer
// match gives ERROR_ACCESS_DENIED for permission-like errors and
// ERROR_INVALID_FUNCTION otherwise. Pure function.
ORV_PLATFORM_API DWORD ErrorFromErrno(int errno_value);

// Stores ErrorFromErrno(errno_value) as the thread's last error and returns it.
ORV_PLATFORM_API DWORD SetLastErrorFromErrno(int errno_value);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_LAST_ERROR_H_
