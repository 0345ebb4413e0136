// The one rule set for upper-casing, lower-casing and white space of 16-bit
// text: ICU's simple case mapping and White_Space property, applied to each code
// unit (code points of the Basic Multilingual Plane; surrogates map to
// themselves and are not white space). ASCII takes a fast path with the same
// results. Pure functions, thread-safe.
#ifndef ORV_PLATFORM_CORE_CHAR_CLASS_H_
#define ORV_PLATFORM_CORE_CHAR_CLASS_H_

#include "platform/core/win_types.h"

namespace orv::platform {

ORV_PLATFORM_API unsigned short ToUpperUnit(unsigned short unit);
ORV_PLATFORM_API unsigned short ToLowerUnit(unsigned short unit);
ORV_PLATFORM_API bool IsWhiteSpaceUnit(unsigned short unit);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_CHAR_CLASS_H_
