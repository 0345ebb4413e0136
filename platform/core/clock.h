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

#endif  // ORV_PLATFORM_CORE_CLOCK_H_
