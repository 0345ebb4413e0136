// Owners of the platform's resources: a descriptor, a file or search handle.
// Each closes what it holds when it goes, so no early return leaks one.
// Header only; used inside the project, not installed.
//
//   orv::platform::ScopedFd dir(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
//   if (!dir) return ...;
//   ... openat(dir.get(), name, ...) ...
#ifndef ORV_PLATFORM_CORE_SCOPED_H_
#define ORV_PLATFORM_CORE_SCOPED_H_

#include <unistd.h>

#include <utility>

#include "platform/core/file_io.h"
#include "platform/core/win_types.h"

namespace orv::platform {

// Holds one `Traits::Type` value; `Traits` names the empty value and the call
// that releases a held one. Movable, not copyable.
template <typename Traits>
class Scoped {
 public:
  using Type = typename Traits::Type;

  Scoped() = default;
  explicit Scoped(Type value) : value_(value) {}
  ~Scoped() { reset(); }
  Scoped(Scoped&& other) noexcept : value_(other.release()) {}
  Scoped& operator=(Scoped&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

  Type get() const { return value_; }
  explicit operator bool() const { return !Traits::IsEmpty(value_); }
  // Gives the value up without releasing it.
  Type release() { return std::exchange(value_, Traits::Empty()); }
  // Releases the held value (if any) and holds `value`.
  void reset(Type value = Traits::Empty()) {
    Type old = std::exchange(value_, value);
    if (!Traits::IsEmpty(old)) Traits::Release(old);
  }

 private:
  Type value_ = Traits::Empty();
};

struct FdTraits {
  using Type = int;
  static int Empty() { return -1; }
  static bool IsEmpty(int fd) { return fd < 0; }
  static void Release(int fd) { ::close(fd); }
};

// A handle from CreateFileW, released with CloseHandle.
struct FileHandleTraits {
  using Type = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsEmpty(HANDLE h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }
  static void Release(HANDLE h) { CloseHandle(h); }
};

using ScopedFd = Scoped<FdTraits>;
using ScopedHandle = Scoped<FileHandleTraits>;

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_SCOPED_H_
