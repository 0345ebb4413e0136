// File handles: open, read, write, seek, size, flush, close, delete.
//
// A file HANDLE owns one POSIX descriptor and is released by CloseHandle.
// Failures return FALSE / INVALID_HANDLE_VALUE and set the thread's last error
// to the platform's number (see last_error.h). Paths are 16-bit text; every
// '\' reaches the file system as '/'. A file whose owner write bit is clear is
// read-only: opening it for writing or deleting it fails with
// ERROR_ACCESS_DENIED. Only regular files are opened: a folder, FIFO, device
// or socket at the path is refused with ERROR_ACCESS_DENIED, without waiting
// and without changing anything there (see OpenRegularFile).
#ifndef ORV_PLATFORM_CORE_FILE_IO_H_
#define ORV_PLATFORM_CORE_FILE_IO_H_

#include <string>

#include "platform/core/win_types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Flag of our own: writes always go to the end of the file (O_APPEND).
#define FILE_APPEND_DATA_ONLY 0x00000004u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Opens or creates a file. `access` is GENERIC_READ and/or GENERIC_WRITE;
// `share` is accepted and not enforced; `flags` may hold FILE_APPEND_DATA_ONLY.
// New files get mode 0666 less the umask.
ORV_PLATFORM_API HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, void* security,
                                    DWORD disposition, DWORD flags, HANDLE template_file);
// Reads up to `size` bytes; `*read` gets the count (0 at the end of the file).
ORV_PLATFORM_API BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read,
                               void* overlapped);
// Writes all `size` bytes (retrying short writes); `*written` gets the count.
// A full disk fails with ERROR_DISK_FULL.
ORV_PLATFORM_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written,
                                void* overlapped);
ORV_PLATFORM_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance,
                                       LARGE_INTEGER* new_position, DWORD method);
ORV_PLATFORM_API BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Sets the file's length to the current position.
ORV_PLATFORM_API BOOL SetEndOfFile(HANDLE file);
ORV_PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
ORV_PLATFORM_API BOOL CloseHandle(HANDLE handle);
// Deletes a file (never a folder). Read-only files: ERROR_ACCESS_DENIED.
ORV_PLATFORM_API BOOL DeleteFileW(LPCWSTR path);
// Nonzero when something exists at `path`.
ORV_PLATFORM_API BOOL PathFileExistsW(LPCWSTR path);

namespace orv::platform {
// The descriptor behind a file handle, or -1.
ORV_PLATFORM_API int FileDescriptorOf(HANDLE file);

// Opens the POSIX path `posix` with open(2) flags `oflags` (O_CLOEXEC is added)
// and creation mode `mode`, and hands back the descriptor only when it names a
// regular file. The open never blocks (a FIFO without a writer or a device is
// opened with O_NONBLOCK, which is cleared again for a regular file), and
// O_TRUNC is applied only after the check, so nothing at a path that is not a
// regular file changes. Returns -1 and sets the thread's last error: the mapped
// errno of a failed open (ENOENT as MissingPathError), ERROR_ACCESS_DENIED for
// a folder, FIFO, device or socket. The caller owns the descriptor.
ORV_PLATFORM_API int OpenRegularFile(const std::string& posix, int oflags, unsigned mode);
}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_FILE_IO_H_
