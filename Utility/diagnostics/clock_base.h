// The clock base: one local time with the performance counter reading and
// frequency taken with it. Written by InitTime, read by GetCurrentLocalTime
// from any thread; a sequence counter makes every read see one whole capture.
#ifndef ORV_UTILITY_DIAGNOSTICS_CLOCK_BASE_H_
#define ORV_UTILITY_DIAGNOSTICS_CLOCK_BASE_H_

#include "platform/core/win_types.h"

namespace orv::utility {

struct ClockBase {
  SYSTEMTIME time;
  long long frequency;
  long long counter;
};

// Replaces the whole base. Concurrent stores are serialised.
void StoreClockBase(const ClockBase& base);
// The last stored base; all zero before the first store.
ClockBase LoadClockBase();

}  // namespace orv::utility

#endif  // ORV_UTILITY_DIAGNOSTICS_CLOCK_BASE_H_
