// System message texts by error number (FormatMessageW) and the local memory
// blocks it hands out (LocalAlloc, LocalFree).
//
// The message table knows a text for every error number the platform layer
// sets, each ending in CR LF as the platform writes them; numbers outside the
// table have no message. Texts are in English whatever language is asked for.
#ifndef ORV_PLATFORM_FILES_FORMAT_MESSAGE_H_
#define ORV_PLATFORM_FILES_FORMAT_MESSAGE_H_

#include <cstdarg>

#include "platform/core/win_types.h"

typedef void* HLOCAL;

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))

#define ERROR_MR_MID_NOT_FOUND 317L

// A block of `bytes` bytes (zeroed with LMEM_ZEROINIT), or null with
// ERROR_NOT_ENOUGH_MEMORY. Released with LocalFree. Thread-safe.
ORV_PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Releases a block from LocalAlloc (or from FormatMessageW); null is accepted.
// Returns null.
ORV_PLATFORM_API HLOCAL LocalFree(HLOCAL block);

// Looks up the system message `message_id` (FORMAT_MESSAGE_FROM_SYSTEM must be
// set; `source` is ignored, FORMAT_MESSAGE_FROM_STRING is not supported). With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really an LPWSTR* that receives
// a LocalAlloc block of at least `size` units holding the text, which the
// caller releases with LocalFree; otherwise the text is written into `buffer`
// of `size` units. Returns the units stored without the terminator, or 0 with
// ERROR_MR_MID_NOT_FOUND (no such message), ERROR_INSUFFICIENT_BUFFER or
// ERROR_INVALID_PARAMETER. Insert markers such as %1 are copied as they stand
// (with or without FORMAT_MESSAGE_IGNORE_INSERTS); `language`, the width mask
// and `arguments` are accepted and not used. Thread-safe.
ORV_PLATFORM_API DWORD FormatMessageW(DWORD flags, const void* source, DWORD message_id,
                                      DWORD language, LPWSTR buffer, DWORD size,
                                      va_list* arguments);

namespace orv::platform {

// The message text for `message_id` (static storage, zero-terminated, ending
// in CR LF), or null when the table has none. Pure function.
ORV_PLATFORM_API const char16_t* SystemMessageText(DWORD message_id);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_FORMAT_MESSAGE_H_
