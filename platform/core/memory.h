// The task allocator and the process heap.
//
// CoTaskMemAlloc/CoTaskMemFree pair up; HeapAlloc/HeapFree pair up on the handle
// GetProcessHeap returns. Memory from one family is never released with the
// other. Both are thread-safe.
#ifndef ORV_PLATFORM_CORE_MEMORY_H_
#define ORV_PLATFORM_CORE_MEMORY_H_

#include "platform/core/win_types.h"

#define HEAP_ZERO_MEMORY 0x00000008

// Returns a block of `size` bytes, or null when none is available.
ORV_PLATFORM_API void* CoTaskMemAlloc(SIZE_T size);
// Releases a block from CoTaskMemAlloc; null is accepted and ignored.
ORV_PLATFORM_API void CoTaskMemFree(void* block);

ORV_PLATFORM_API HANDLE GetProcessHeap();
// Returns a block of `size` bytes (zeroed with HEAP_ZERO_MEMORY), or null.
ORV_PLATFORM_API void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
// Releases a block from HeapAlloc; returns nonzero on success.
ORV_PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, void* block);

#endif  // ORV_PLATFORM_CORE_MEMORY_H_
