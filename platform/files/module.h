// Module handles and module file names: the running executable and the shared
// objects loaded into the process.
//
// On this platform a module handle (HMODULE / HINSTANCE) is the address where
// the module's file is mapped, as dladdr reports it (`dli_fbase`). The handle
// of the executable comes from GetModuleHandleW(nullptr); a library finds its
// own with ModuleHandleFromAddress(&any_of_its_symbols). GetModuleFileNameW
// also accepts the handle that dlopen returned for a module.
//
// The executable's path is read from /proc/self/exe on every call. Tests put a
// fake executable in its place with SetExecutablePathForTesting. Paths come
// back as 16-bit text with every '/' turned into '\' (/opt/suite/bin/tool is
// \opt\suite\bin\tool).
#ifndef ORV_PLATFORM_FILES_MODULE_H_
#define ORV_PLATFORM_FILES_MODULE_H_

#include <string>

#include "platform/core/win_types.h"

// The handle of a loaded module. `name` null gives the executable's handle.
// Otherwise `name` is matched, without regard to ASCII case, against the file
// name (the text after the last '\' or '/') of every loaded module, or against
// the whole path when `name` holds a separator. Returns null with
// ERROR_MOD_NOT_FOUND when no loaded module matches. The handle is not
// counted: nothing needs to release it.
ORV_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR name);

// Writes the full path of `module`'s file (null: the executable) into
// `buffer`, zero-terminated, cut to `size` units including the terminator.
// Returns the number of units written without the terminator; when the path
// was cut it returns `size` and sets ERROR_INSUFFICIENT_BUFFER. Returns 0 with
// ERROR_MOD_NOT_FOUND for a handle that names no loaded module, and 0 with
// ERROR_INSUFFICIENT_BUFFER when `size` is 0.
ORV_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace orv::platform {

// The handle of the loaded module whose mapping holds `address`, or null when
// no module does. Thread-safe.
ORV_PLATFORM_API HMODULE ModuleHandleFromAddress(const void* address);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_MODULE_H_
