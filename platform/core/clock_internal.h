// Test seam of the clock calls.
// Not installed and not exported: the platform library's own code and the
// tests reach these through the static component libraries.
#ifndef ORV_PLATFORM_CORE_CLOCK_INTERNAL_H_
#define ORV_PLATFORM_CORE_CLOCK_INTERNAL_H_

#include "platform/core/clock.h"

namespace orv::platform {

// A replacement for the three clock calls. Each member returns what the
// platform call would: `counter` and `frequency` return false for a failed query.
struct ClockSource {
  void (*local_time)(SYSTEMTIME* time);
  bool (*counter)(long long* value);
  bool (*frequency)(long long* value);
};

// Test seam: routes the clock calls to `source` until it is called again with
// null, which restores the system clock. The object must outlive its use.
void SetClockSourceForTesting(const ClockSource* source);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_CLOCK_INTERNAL_H_
