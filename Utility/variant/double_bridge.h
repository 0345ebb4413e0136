// The conversions of doubles to integers that the variant operations store
// with, written out so that every double (NaN and infinities included) has a
// defined result.
//
// Pure functions; thread-safe.
#ifndef ORV_UTILITY_VARIANT_DOUBLE_BRIDGE_H_
#define ORV_UTILITY_VARIANT_DOUBLE_BRIDGE_H_

#include <cstdint>

namespace orv::utility {

// Drops the fraction toward zero. NaN and values whose integer part lies
// outside the signed 32-bit range give INT32_MIN (0x80000000).
int32_t TruncateToInt32(double value);
// The same for 64 bits: INT64_MIN (0x8000000000000000) for NaN and values
// outside the signed 64-bit range.
int64_t TruncateToInt64(double value);
// Half away from zero: adds 0.5 to a value of 0 or more, subtracts 0.5 from a
// negative one, then truncates as above (so NaN and overflow give the minimum).
int32_t RoundToInt32(double value);
int64_t RoundToInt64(double value);
// Rounds as above into the whole unsigned 64-bit range: a rounded value from
// 2^63 to below 2^64 converts exactly, a negative one wraps (two's complement),
// and 2^64 or more, and NaN, give 0x8000000000000000.
uint64_t RoundToUint64(double value);

}  // namespace orv::utility

#endif  // ORV_UTILITY_VARIANT_DOUBLE_BRIDGE_H_
