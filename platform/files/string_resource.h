// String resources: numbered texts that a module carries, read with
// LoadStringW.
//
// On this platform a module's string table is registered at run time: the
// module (executable or shared library) calls RegisterStringTable with its
// own handle, usually from a namespace-scope initialiser, for example
//
//   const orv::platform::StringResource kStrings[] = {{101, u"Ready"}, {102, u"Busy"}};
//   const bool kRegistered = orv::platform::RegisterStringTable(
//       orv::platform::ModuleHandleFromAddress(kStrings), kStrings, 2);
//
// The texts are copied, so the table may be temporary. A handle that names
// the same module in another form (the dlopen handle, an address inside it)
// finds the same table; a null handle means the executable. One table per
// module: registering again replaces the module's table.
#ifndef ORV_PLATFORM_FILES_STRING_RESOURCE_H_
#define ORV_PLATFORM_FILES_STRING_RESOURCE_H_

#include <cstddef>

#include "platform/core/win_types.h"

// Copies string `id` of `module`'s table into `buffer`, zero-terminated and cut
// to `size` units including the terminator; returns the units copied without
// the terminator. With `size` 0, stores into `*(const WCHAR**)buffer` a
// pointer to the module's own zero-terminated copy (valid until the table is
// replaced or removed) and returns its full length. Returns 0, with `buffer`
// holding the empty text when `size` > 0, when the module has no such string
// (an empty text counts as no string) or `buffer` is null
// (ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_INVALID_PARAMETER). Thread-safe.
ORV_PLATFORM_API int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);

#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

namespace orv::platform {

struct StringResource {
  UINT id;
  const char16_t* text;  // zero-terminated; null counts as the empty text
};

// Gives `module` (null: the executable) the table of `count` strings at
// `table`, replacing any table it had; a later entry with the same id wins.
// Returns true, or false when `module` names no loaded module. Thread-safe.
ORV_PLATFORM_API bool RegisterStringTable(HMODULE module, const StringResource* table,
                                          size_t count);
// Removes `module`'s table, if it has one. Thread-safe.
ORV_PLATFORM_API void UnregisterStringTable(HMODULE module);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_STRING_RESOURCE_H_
