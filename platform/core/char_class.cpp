/*
 * Maps case and classifies white space one 16-bit unit at a time: ASCII is handled inline, and
 * other non-surrogate units go to ICU.
 */
#include "platform/core/char_class.h"

#include <unicode/uchar.h>

namespace orv::platform {

namespace {
// A lone surrogate is not a code point, so the functions below leave it unchanged and never treat
// it as white space.
bool IsSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
}  // namespace

unsigned short ToUpperUnit(unsigned short unit) {
  if (unit < 0x80) {
    return (unit >= 'a' && unit <= 'z') ? static_cast<unsigned short>(unit - 32) : unit;
  }
  if (IsSurrogate(unit)) return unit;
  UChar32 mapped = u_toupper(unit);
  // A mapping that lands outside the 16-bit range cannot fit in one unit, so the unit is kept as
  // it is.
  return mapped <= 0xFFFF ? static_cast<unsigned short>(mapped) : unit;
}

unsigned short ToLowerUnit(unsigned short unit) {
  if (unit < 0x80) {
    return (unit >= 'A' && unit <= 'Z') ? static_cast<unsigned short>(unit + 32) : unit;
  }
  if (IsSurrogate(unit)) return unit;
  UChar32 mapped = u_tolower(unit);
  return mapped <= 0xFFFF ? static_cast<unsigned short>(mapped) : unit;
}

bool IsWhiteSpaceUnit(unsigned short unit) {
  // Space plus tab, line feed, vertical tab, form feed and carriage return (0x09-0x0D).
  if (unit < 0x80) return unit == ' ' || (unit >= 0x09 && unit <= 0x0D);
  if (IsSurrogate(unit)) return false;
  return u_isUWhiteSpace(unit) != 0;
}

}  // namespace orv::platform
