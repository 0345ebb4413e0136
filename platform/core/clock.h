// Local time and the performance counter.
//
// GetLocalTime reads CLOCK_REALTIME and breaks it down in the local time zone;
// the performance counter is CLOCK_MONOTONIC in nanoseconds (frequency 10^9).
// Tests replace all three through the clock seam below.
#ifndef ORV_PLATFORM_CORE_CLOCK_H_
#define ORV_PLATFORM_CORE_CLOCK_H_

#include "platform/core/win_types.h"

ORV_PLATFORM_API void GetLocalTime(SYSTEMTIME* time);
// Nonzero on success; on failure the counter value is left unchanged.
ORV_PLATFORM_API BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
ORV_PLATFORM_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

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
ORV_PLATFORM_API void SetClockSourceForTesting(const ClockSource* source);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_CLOCK_H_
