// The length of zero-terminated 16-bit text, in units, without the terminator.
// The one function every layer counts such text with. Header only.
#ifndef ORV_PLATFORM_CORE_UNIT_LENGTH_H_
#define ORV_PLATFORM_CORE_UNIT_LENGTH_H_

#include <cstddef>

namespace orv::platform {

// The number of units before the first 0; `text` must not be null.
inline size_t UnitLength(const unsigned short* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

inline size_t UnitLength(const char16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_UNIT_LENGTH_H_
