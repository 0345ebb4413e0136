/*
 * Implements the platform's file-handle calls over POSIX descriptors. CreateFileW converts the
 * 16-bit path with ToPosixPath, maps access and disposition to open(2) flags and leaves the open
 * to OpenRegularFile. The HANDLE it returns is a heap FileObject wrapping the descriptor; every
 * other call unwraps it through FromHandle, and CloseHandle frees it. Failures store the platform
 * error as the thread's last error, mostly through Fail and SetLastErrorFromErrno.
 */
#include "platform/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/core/file_io_internal.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace {

// The object a file HANDLE points to; it owns fd from CreateFileW until CloseHandle closes the
// descriptor and deletes the object.
struct FileObject {
  int fd;
};

// Null and INVALID_HANDLE_VALUE both come back as null, so callers report EBADF
// (ERROR_INVALID_HANDLE); any other value is taken to be a FileObject.
FileObject* FromHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<FileObject*>(handle);
}

// Maps the errno, stores it as the last error and returns FALSE, so a failing call can end with
// return Fail(...).
BOOL Fail(int error) {
  orv::platform::SetLastErrorFromErrno(error);
  return FALSE;
}

// Only the owner's write bit counts; group and other bits, and whether this process could write,
// are not consulted.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*share*/, void* /*security*/,
                   DWORD disposition, DWORD flags, HANDLE /*template_file*/) {
  std::string posix = orv::platform::ToPosixPath(path);
  // An empty conversion comes from a null path, an empty string or a lone surrogate; only the null
  // case is reported as a bad parameter.
  if (posix.empty()) {
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool read = (access & GENERIC_READ) != 0;
  bool write = (access & GENERIC_WRITE) != 0;
  // With neither bit set the file is still opened read-only.
  int oflags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  // For example, OPEN_ALWAYS on a missing file creates it, while TRUNCATE_EXISTING on a missing
  // file fails because it adds no O_CREAT.
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (flags & FILE_APPEND_DATA_ONLY) oflags |= O_APPEND;
  if (write) {
    // Read-only files refuse writers, as the platform's attribute does.
    struct stat st{};
    // The check runs before the open, so a writer on a read-only file fails before OpenRegularFile
    // could truncate it; a missing path or a non-regular file passes here and is handled by the
    // open.
    if (stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnly(st)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  int fd = orv::platform::OpenRegularFile(posix, oflags, 0666);
  if (fd < 0) {
    // CREATE_NEW on an existing file fails with EEXIST, which the errno map gives as
    // ERROR_ALREADY_EXISTS; this call reports ERROR_FILE_EXISTS instead.
    if (GetLastError() == ERROR_ALREADY_EXISTS) SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  // The nothrow allocation lets the out-of-memory case close the descriptor and report an error
  // instead of throwing past it.
  auto* object = new (std::nothrow) FileObject{fd};
  if (object == nullptr) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return object;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void*) {
  FileObject* object = FromHandle(file);
  // The count is zeroed before any check, so a caller reading it after a failure sees 0.
  if (read != nullptr) *read = 0;
  if (object == nullptr) return Fail(EBADF);
  ssize_t n;
  // Only a read interrupted by a signal is retried; one successful read may still return fewer
  // than size bytes.
  do {
    n = ::read(object->fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Fail(errno);
  if (read != nullptr) *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void*) {
  FileObject* object = FromHandle(file);
  if (written != nullptr) *written = 0;
  if (object == nullptr) return Fail(EBADF);
  size_t done = 0;
  // Offset -1 writes at the file position, so O_APPEND applies; done is reported even on failure,
  // e.g. 4096 of 10000 bytes before ENOSPC.
  int error = orv::platform::WriteAll(object->fd, buffer, size, -1, &done);
  if (written != nullptr) *written = static_cast<DWORD>(done);
  return error == 0 ? TRUE : Fail(error);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_position,
                      DWORD method) {
  FileObject* object = FromHandle(file);
  if (object == nullptr) return Fail(EBADF);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t at = lseek(object->fd, static_cast<off_t>(distance.QuadPart), whence);
  if (at < 0) {
    // lseek reports a position before the start as EINVAL, which becomes ERROR_NEGATIVE_SEEK; e.g.
    // distance -5 with FILE_BEGIN.
    if (errno == EINVAL) {
      SetLastError(ERROR_NEGATIVE_SEEK);
      return FALSE;
    }
    return Fail(errno);
  }
  if (new_position != nullptr) new_position->QuadPart = at;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileObject* object = FromHandle(file);
  if (object == nullptr) return Fail(EBADF);
  struct stat st{};
  if (fstat(object->fd, &st) != 0) return Fail(errno);
  if (size != nullptr) size->QuadPart = st.st_size;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  FileObject* object = FromHandle(file);
  if (object == nullptr) return Fail(EBADF);
  // The current position becomes the length: a 100-byte file at position 40 shrinks to 40 bytes,
  // and at position 150 it grows to 150 with zero bytes.
  off_t at = lseek(object->fd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(object->fd, at) != 0) return Fail(errno);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* object = FromHandle(file);
  if (object == nullptr) return Fail(EBADF);
  // EINVAL and EROFS mean the descriptor's file cannot be synced, and the flush counts as done.
  if (fsync(object->fd) != 0 && errno != EINVAL && errno != EROFS) return Fail(errno);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  FileObject* object = FromHandle(handle);
  if (object == nullptr) return Fail(EBADF);
  int result = close(object->fd);
  // errno is saved before delete; the object is freed whatever close returns, so the handle is
  // dead afterwards, and an interrupted close counts as success without a retry.
  int error = errno;
  delete object;
  if (result != 0 && error != EINTR) return Fail(error);
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  std::string posix = orv::platform::ToPosixPath(path);
  if (posix.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st{};
  // lstat judges a symbolic link itself rather than its target, so unlink removes the link even
  // when it points at a folder.
  if (lstat(posix.c_str(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (S_ISREG(st.st_mode) && IsReadOnly(st)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(posix.c_str()) != 0) return Fail(errno);
  return TRUE;
}

BOOL PathFileExistsW(LPCWSTR path) {
  std::string posix = orv::platform::ToPosixPath(path);
  if (posix.empty()) return FALSE;
  struct stat st{};
  // stat follows links, so a dangling link reads as absent; any stat failure, including a denied
  // permission, gives FALSE.
  return stat(posix.c_str(), &st) == 0 ? TRUE : FALSE;
}

namespace orv::platform {

int WriteAll(int fd, const void* data, size_t size, off_t offset, size_t* written) {
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  int error = 0;
  while (done < size) {
    // With an offset, each retry writes at offset + done, so a short pwrite resumes exactly where
    // it stopped without moving the file position.
    ssize_t n = offset < 0 ? ::write(fd, p + done, size - done)
                           : ::pwrite(fd, p + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // A write of 0 bytes for a nonzero length would loop forever; it is reported as ENOSPC, which
    // maps to ERROR_DISK_FULL.
    if (n == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

int OpenRegularFile(const std::string& posix, int oflags, unsigned mode) {
  // O_TRUNC is left out of open and applied by ftruncate only after fstat has shown a regular
  // file.
  bool truncate = (oflags & O_TRUNC) != 0;
  int fd;
  do {
    fd = open(posix.c_str(), (oflags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    if (error == ENOENT) {
      SetLastError(MissingPathError(posix));
    } else if (error == ENXIO || error == ENODEV) {
      SetLastError(ERROR_ACCESS_DENIED);  // a FIFO without a reader, a device without a driver
    } else {
      SetLastErrorFromErrno(error);
    }
    return -1;
  }
  struct stat st{};
  // Anything opened that is not a regular file is closed here unchanged.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  // Clearing O_NONBLOCK makes later reads and writes block as usual; an already empty file skips
  // ftruncate, e.g. CREATE_ALWAYS on a 0-byte file.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (truncate && st.st_size != 0 && ftruncate(fd, 0) != 0)) {
    int error = errno;
    close(fd);
    SetLastErrorFromErrno(error);
    return -1;
  }
  return fd;
}

// The descriptor stays owned by the handle and is closed by CloseHandle.
int FileDescriptorOf(HANDLE file) {
  FileObject* object = FromHandle(file);
  return object == nullptr ? -1 : object->fd;
}
}  // namespace orv::platform
