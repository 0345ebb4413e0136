// New GUIDs: CoCreateGuid, version 4 (random) GUIDs from the kernel's random
// source.
#ifndef ORV_PLATFORM_SYSTEM_GUID_H_
#define ORV_PLATFORM_SYSTEM_GUID_H_

#include "platform/core/win_types.h"

// Fills `*guid` with 122 random bits from getrandom, the version nibble 4 (top
// of Data3) and the variant bits 10 (top of Data4[0]). Returns S_OK;
// E_INVALIDARG for null; E_FAIL when the random source fails (then `*guid` is
// unchanged). Thread-safe; keeps no state.
ORV_PLATFORM_API HRESULT CoCreateGuid(GUID* guid);

#endif  // ORV_PLATFORM_SYSTEM_GUID_H_
