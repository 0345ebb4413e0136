// Loading shared libraries at run time: LoadLibraryW, GetProcAddress and
// FreeLibrary over dlopen, dlsym and dlclose.
//
// A library is loaded only by absolute path: a name without a leading '/'
// (after '\' became '/') is refused, so no search path, working folder or
// environment variable ever decides which file is loaded. Loads are counted by
// the system: every successful LoadLibraryW needs one FreeLibrary. All three
// calls are thread-safe.
#ifndef ORV_PLATFORM_SYSTEM_DYNAMIC_LIBRARY_H_
#define ORV_PLATFORM_SYSTEM_DYNAMIC_LIBRARY_H_

#include "platform/core/win_types.h"

// An exported function as GetProcAddress hands it out; callers cast it to the
// function's real type.
typedef INT_PTR (*FARPROC)();

// Loads the library at the absolute path `path` (16-bit, either separator) and
// binds all its symbols now. Returns its handle, or null with the last error
// ERROR_INVALID_PARAMETER for a null, empty or relative path and
// ERROR_MOD_NOT_FOUND when the file is missing or cannot be loaded. The
// handle belongs to the caller, who releases it with FreeLibrary.
ORV_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path);

// The address of the exported `name` of `module`, or null with the last error
// ERROR_INVALID_HANDLE (null module or name) or ERROR_PROC_NOT_FOUND.
ORV_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Releases one load of `module`, a handle from LoadLibraryW. Nonzero on
// success; 0 with ERROR_INVALID_HANDLE for null or when the system refuses.
ORV_PLATFORM_API BOOL FreeLibrary(HMODULE module);

#endif  // ORV_PLATFORM_SYSTEM_DYNAMIC_LIBRARY_H_
