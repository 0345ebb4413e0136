// Test seam of the task allocator.
// Not installed and not exported: the platform library's own code and the
// tests reach these through the static component libraries.
#ifndef ORV_PLATFORM_CORE_MEMORY_INTERNAL_H_
#define ORV_PLATFORM_CORE_MEMORY_INTERNAL_H_

#include "platform/core/memory.h"

namespace orv::platform {

// Test seam: while set, CoTaskMemAlloc fails (returns null) for every request.
// Process-wide; tests restore it to false.
void SetTaskAllocatorFailsForTesting(bool fails);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_MEMORY_INTERNAL_H_
