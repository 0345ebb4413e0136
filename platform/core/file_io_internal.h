// Descriptor-level helpers the platform's file code shares. Not installed and
// not exported.
#ifndef ORV_PLATFORM_CORE_FILE_IO_INTERNAL_H_
#define ORV_PLATFORM_CORE_FILE_IO_INTERNAL_H_

#include <sys/types.h>

#include <cstddef>

namespace orv::platform {

// Writes all `size` bytes of `data` to `fd`: at the file position when
// `offset` is negative, else from `offset` on (pwrite). Retries short writes
// and EINTR. Returns 0, or the errno of the failed write (ENOSPC for a write
// that made no progress); `*written` (may be null) gets the bytes written
// either way.
int WriteAll(int fd, const void* data, size_t size, off_t offset = -1,
             size_t* written = nullptr);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_FILE_IO_INTERNAL_H_
