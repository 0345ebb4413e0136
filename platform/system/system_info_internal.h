// Test seam of the processor count.
// Not installed and not exported: the platform library's own code and the
// tests reach these through the static component libraries.
#ifndef ORV_PLATFORM_SYSTEM_SYSTEM_INFO_INTERNAL_H_
#define ORV_PLATFORM_SYSTEM_SYSTEM_INFO_INTERNAL_H_

#include "platform/system/system_info.h"

namespace orv::platform {

// Test seam: while `count` is not 0, GetSystemInfo reports `count` processors
// (and the mask of that many). Process-wide; tests set it back to 0.
void SetProcessorCountForTesting(DWORD count);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_SYSTEM_SYSTEM_INFO_INTERNAL_H_
