/*
 * Keeps the last error in a thread_local variable, so GetLastError and SetLastError on one thread
 * never see another thread's value. ErrorFromErrno translates errno values with a single switch,
 * and SetLastErrorFromErrno stores the result, which is the path Fail in the file code takes.
 */
#include "platform/core/last_error.h"

#include <cerrno>

namespace {
// Starts at 0, ERROR_SUCCESS, on every new thread.
thread_local DWORD t_last_error = 0;
}  // namespace

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD error) { t_last_error = error; }

namespace orv::platform {

// Several errno values share one number: EACCES, EPERM, EROFS and EISDIR all give
// ERROR_ACCESS_DENIED, and EFBIG and EOVERFLOW join EINVAL as ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EWOULDBLOCK:
      return ERROR_LOCK_VIOLATION;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME_OR_LOOP;
    case ENOSYS:
    case EOPNOTSUPP:
      return ERROR_NOT_SUPPORTED;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case EFBIG:
    case EOVERFLOW:
      return ERROR_INVALID_PARAMETER;
    case EIO:
      return ERROR_CANTREAD;
    default:
      // Any errno not listed, e.g. ENXIO, gives ERROR_INVALID_FUNCTION; a caller that needs
      // another number maps it itself, as OpenRegularFile does.
      return ERROR_INVALID_FUNCTION;
  }
}

DWORD SetLastErrorFromErrno(int errno_value) {
  DWORD error = ErrorFromErrno(errno_value);
  SetLastError(error);
  return error;
}

}  // namespace orv::platform
