// An owner of a search handle from FindFirstFileW/FindFirstFileExW: FindClose
// runs when it goes. Header only; used inside the project, not installed.
#ifndef ORV_PLATFORM_FILES_SCOPED_FIND_H_
#define ORV_PLATFORM_FILES_SCOPED_FIND_H_

#include "platform/core/scoped.h"
#include "platform/files/find_file.h"

namespace orv::platform {

struct FindHandleTraits {
  using Type = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(HANDLE h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }
  static void Release(HANDLE h) { FindClose(h); }
};

using ScopedFind = Scoped<FindHandleTraits>;

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_SCOPED_FIND_H_
