#include "platform/profile/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace orv::platform {

AppendResult AppendToFile(LPCWSTR path, const void* data, size_t size) {
  std::string posix = ToPosixPath(path);
  if (posix.empty()) {
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return AppendResult::kNotOpened;
  }
  int fd;
  do {
    fd = open(posix.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // With O_CREAT a missing entry can only be a folder on the way.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return AppendResult::kNotOpened;
  }
  // Read-only files refuse writers, as the platform's attribute does, even for
  // a privileged process that open() would let through.
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return AppendResult::kNotOpened;
  }
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  int error = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) {
      error = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    SetLastErrorFromErrno(error);
    return AppendResult::kWriteFailed;
  }
  return AppendResult::kWritten;
}

}  // namespace orv::platform
