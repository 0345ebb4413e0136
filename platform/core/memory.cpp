/*
 * Implements both allocators over malloc, calloc and free. The process heap handle is the address
 * of a private static int, which HeapAlloc and HeapFree compare against to reject other handles.
 */
#include "platform/core/memory.h"
#include "platform/core/memory_internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<bool> g_task_allocator_fails{false};
int g_process_heap_tag;
}  // namespace

void* CoTaskMemAlloc(SIZE_T size) {
  // The relaxed load is enough because the flag guards no other data.
  if (g_task_allocator_fails.load(std::memory_order_relaxed)) return nullptr;
  // A zero-byte request is raised to one byte, so success returns a non-null block.
  return std::malloc(size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) { std::free(block); }

HANDLE GetProcessHeap() { return &g_process_heap_tag; }

void* HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (heap != &g_process_heap_tag) return nullptr;
  if (size == 0) size = 1;
  return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size) : std::malloc(size);
}

BOOL HeapFree(HANDLE heap, DWORD /*flags*/, void* block) {
  if (heap != &g_process_heap_tag) return FALSE;
  std::free(block);
  return TRUE;
}

namespace orv::platform {
void SetTaskAllocatorFailsForTesting(bool fails) { g_task_allocator_fails.store(fails); }
}  // namespace orv::platform
