// Text helpers shared by the `.reg` reader and writer: UTF-16LE bytes and exact
// conversions to and from a legacy code page. Internal to the registry component.
#ifndef ORV_PLATFORM_REGISTRY_REG_FILE_TEXT_H_
#define ORV_PLATFORM_REGISTRY_REG_FILE_TEXT_H_

#include <string>
#include <string_view>

#include "platform/core/win_types.h"

namespace orv::platform::registry {

// The units of `text` as little-endian bytes.
std::string Utf16LeBytes(std::u16string_view text);
// Little-endian bytes (an odd last byte is ignored) as units.
std::u16string Utf16FromLe(std::string_view bytes);

// `text` in `code_page`; false when a character has no exact form there.
bool EncodeExactly(UINT code_page, std::u16string_view text, std::string* bytes);
// `bytes` read in `code_page`; false when a byte sequence is not valid there.
bool DecodeExactly(UINT code_page, std::string_view bytes, std::u16string* text);

}  // namespace orv::platform::registry

#endif  // ORV_PLATFORM_REGISTRY_REG_FILE_TEXT_H_
