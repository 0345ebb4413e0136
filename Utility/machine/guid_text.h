// The GUID-shaped text derived from a 32-bit number, shared by the library's
// CreateGuidByID and the identification library's export of the same name.
// Header-only, so that the identification library needs no link to this one.
#ifndef ORV_UTILITY_MACHINE_GUID_TEXT_H_
#define ORV_UTILITY_MACHINE_GUID_TEXT_H_

#include <cstdint>
#include <cstdio>

namespace orv::utility {

// Room for a GUID text: 36 characters and the terminator, with spare.
constexpr size_t kGuidTextSize = 64;

// Writes into `text` the 36 upper-case hexadecimal characters in groups of
// 8-4-4-4-12 that stand for `x`: x<<8; (x<<4) and (x<<2) cut to 16 bits; then
// the bytes 0, x<<4, x>>2, x<<1, x>>8, x>>4, x>>2 and x>>1 (each cut to 8 bits).
// Pure function.
inline void FormatGuidFromId(uint32_t x, char (&text)[kGuidTextSize]) {
  std::snprintf(text, kGuidTextSize, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(x << 8), static_cast<unsigned>((x << 4) & 0xFFFFu),
                static_cast<unsigned>((x << 2) & 0xFFFFu), 0u,
                static_cast<unsigned>((x << 4) & 0xFFu), static_cast<unsigned>((x >> 2) & 0xFFu),
                static_cast<unsigned>((x << 1) & 0xFFu), static_cast<unsigned>((x >> 8) & 0xFFu),
                static_cast<unsigned>((x >> 4) & 0xFFu), static_cast<unsigned>((x >> 2) & 0xFFu),
                static_cast<unsigned>((x >> 1) & 0xFFu));
}

}  // namespace orv::utility

#endif  // ORV_UTILITY_MACHINE_GUID_TEXT_H_
