/*
 * Supplies Win32-style local memory blocks and a system-message lookup. FormatMessageW gets the
 * text from SystemMessageText and copies it either into the caller's buffer or into a new
 * LocalAlloc block, whose address it writes through buffer. LocalAlloc and LocalFree wrap malloc,
 * calloc and free.
 */
#include "platform/files/format_message.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/unit_length.h"

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-byte request still gets a one-byte block, so a null result means only failure.
  if (bytes == 0) bytes = 1;
  void* block = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

DWORD FormatMessageW(DWORD flags, const void* /*source*/, DWORD message_id, DWORD /*language*/,
                     LPWSTR buffer, DWORD size, va_list* /*arguments*/) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & FORMAT_MESSAGE_FROM_STRING) != 0 ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = orv::platform::SystemMessageText(message_id);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  size_t length = orv::platform::UnitLength(text);
  LPWSTR out = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // The block holds at least the text plus its terminator and at least size units. For example,
    // a 19-unit text with size 0 gets 20 units.
    size_t units = length + 1 > size ? length + 1 : size;
    out = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
    if (out == nullptr) return 0;
    std::memcpy(buffer, &out, sizeof out);  // `buffer` is the caller's LPWSTR variable
  } else if (length + 1 > size) {
    // Without allocation, the text and terminator must fit in size units, so a 19-unit text needs
    // size 20.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<WCHAR>(text[i]);
  out[length] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}
