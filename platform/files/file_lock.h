// Advisory whole-file locks (flock) on open file handles, taken with a bounded
// wait, for operations that must find a file unchanged between reading it and
// writing it. Programs that take no lock are not held back by these locks.
#ifndef ORV_PLATFORM_FILES_FILE_LOCK_H_
#define ORV_PLATFORM_FILES_FILE_LOCK_H_

#include "platform/core/file_io.h"
#include "platform/core/win_types.h"

namespace orv::platform {

// How long LockOpenFile waits by default: a few seconds in all.
inline constexpr DWORD kFileLockWaitMs = 3000;

// Locks the whole file behind `file` (a handle from CreateFileW), shared or
// exclusive, waiting at most `wait_ms` milliseconds for another holder to let
// go. Returns FALSE with ERROR_LOCK_VIOLATION when the wait ends first,
// ERROR_INVALID_HANDLE for a bad handle, or the mapped error of the lock call.
// The lock belongs to the handle: CloseHandle (or UnlockOpenFile) releases it.
ORV_PLATFORM_API BOOL LockOpenFile(HANDLE file, bool exclusive, DWORD wait_ms = kFileLockWaitMs);
// Releases a lock taken by LockOpenFile. FALSE with the mapped error on failure.
ORV_PLATFORM_API BOOL UnlockOpenFile(HANDLE file);

// Makes every later write through `file` go to the file's end at the moment
// of writing (O_APPEND), whatever the handle's position; reads are unchanged.
// FALSE with the mapped error on failure.
ORV_PLATFORM_API BOOL SetAppendOnly(HANDLE file);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_FILE_LOCK_H_
