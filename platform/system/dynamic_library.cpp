/*
 * Implements LoadLibraryW, GetProcAddress and FreeLibrary over dlopen, dlsym and dlclose,
 * reporting each failure as a platform error code through SetLastError.
 */
#include "platform/system/dynamic_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

HMODULE LoadLibraryW(LPCWSTR path) {
  std::string posix = orv::platform::ToPosixPath(path);
  // An empty or relative result is refused before dlopen is reached, so neither the library search
  // path nor the working folder can pick which file loads.
  if (posix.empty() || posix[0] != '/') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at load time, so a library with a missing dependency fails here
  // instead of at a later call. RTLD_LOCAL keeps its symbols out of the lookups of libraries
  // loaded later.
  void* handle = dlopen(posix.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  dlerror();  // clears an earlier message
  void* address = dlsym(module, name);
  if (address == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // POSIX guarantees that a data pointer from dlsym converts to a function pointer.
  return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE module) {
  // A null module and a dlclose failure are both reported as ERROR_INVALID_HANDLE.
  if (module == nullptr || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
