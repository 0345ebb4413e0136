// The allocator of the framework's containers: a failed allocation raises the
// framework's memory exception (CMemoryException) instead of std::bad_alloc.
#ifndef ORV_FRAMEWORK_ALLOCATOR_H_
#define ORV_FRAMEWORK_ALLOCATOR_H_

#include <cstddef>
#include <new>

#include "platform/core/orv_export.h"

// Declared noreturn, so allocate needs no return after its failure checks.
[[noreturn]] ORV_FRAMEWORK_API void AfxThrowMemoryException();

template <typename T>
struct FrameworkAllocator {
  using value_type = T;
  FrameworkAllocator() = default;
  template <typename U>
  FrameworkAllocator(const FrameworkAllocator<U>&) {}
  T* allocate(size_t n) {
    // Rejects any n whose byte count would wrap. For example, with sizeof(T) = 8, any n above
    // SIZE_MAX / 8 makes n * 8 overflow.
    if (n > static_cast<size_t>(-1) / sizeof(T)) AfxThrowMemoryException();
    // The nothrow form returns null instead of throwing std::bad_alloc, and that null is turned
    // into the framework's exception.
    void* p = ::operator new(n * sizeof(T), std::nothrow);
    if (p == nullptr) AfxThrowMemoryException();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { ::operator delete(p); }
  template <typename U>
  bool operator==(const FrameworkAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const FrameworkAllocator<U>&) const {
    return false;
  }
};

#endif  // ORV_FRAMEWORK_ALLOCATOR_H_
