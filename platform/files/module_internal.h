// Module internals: the module behind any form of handle, the executable's
// path and its test seam.
// Not installed and not exported: the platform library's own code and the
// tests reach these through the static component libraries.
#ifndef ORV_PLATFORM_FILES_MODULE_INTERNAL_H_
#define ORV_PLATFORM_FILES_MODULE_INTERNAL_H_

#include <string>

#include "platform/files/module.h"

namespace orv::platform {

// The handle of the loaded module that `handle` names in any of its forms (its
// handle, the handle dlopen gave, an address inside it), or null when it names
// none. Thread-safe.
HMODULE ModuleBaseOf(HMODULE handle);

// The POSIX path of the running executable: the path a test installed, else
// the target of /proc/self/exe. Empty when neither can be read.
std::string ExecutablePath();

// Test seam: while set, the executable's path is `posix_path` (UTF-8, '/'
// separated, used as it stands) for GetModuleFileNameW and every caller of
// ExecutablePath. Null restores /proc/self/exe. Process-wide and thread-safe;
// tests restore it when they finish.
void SetExecutablePathForTesting(const char* posix_path);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_MODULE_INTERNAL_H_
