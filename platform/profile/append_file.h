// Appending one whole block of bytes to a file, for logs that several threads
// and processes write at once.
//
// The file is opened for appending (O_APPEND), created when missing (0666 less
// the umask) and never truncated; the block goes in with one write, so blocks
// of concurrent writers never interleave, and a writer never waits for or
// shuts out another.
//
// Each thread keeps the descriptors of the last two regular files it appended
// to open until it ends, so that a log written block by block is not opened
// for every block. Before every append the path is looked up again: a file
// that was removed, renamed away or replaced is let go and the path opened
// afresh, and one made read-only is refused. A removed file's space is freed
// when the thread next appends to that path, or ends. Only regular files are
// appended to: a FIFO, device, folder or socket at the path is refused at once
// (ERROR_ACCESS_DENIED, nothing there changes), and so is a path through a
// link another user planted in a sticky world-writable folder
// (profile_file_path.h). Thread-safe; touches only the file, the calling
// thread's descriptors and its last error.
#ifndef ORV_PLATFORM_PROFILE_APPEND_FILE_H_
#define ORV_PLATFORM_PROFILE_APPEND_FILE_H_

#include <cstddef>

#include "platform/core/win_types.h"

namespace orv::platform {

enum class AppendResult {
  kWritten,      // the whole block is in the file
  kNotOpened,    // nothing written: a missing folder, a read-only file (owner
                 // write bit clear), anything but a regular file at the path,
                 // a planted link, no permission ...
  kWriteFailed,  // opened, but the write failed (a full disk: ERROR_DISK_FULL)
};

// Appends `size` bytes at `data` to the file at `path` (16-bit path text).
// On failure the thread's last error holds the platform error number.
ORV_PLATFORM_API AppendResult AppendToFile(LPCWSTR path, const void* data, size_t size);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_APPEND_FILE_H_
