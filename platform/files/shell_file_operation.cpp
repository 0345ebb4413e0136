/*
 * Carries out only the rename of SHFileOperationW. It pulls exactly one name from each
 * double-zero-terminated list and renames with renameat2, refusing to replace anything. It then
 * maps errno to the platform's error numbers and also stores the result as the last error.
 */
#include "platform/files/shell_file_operation.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/unit_length.h"
#include "platform/files/attributes.h"

namespace {

// The only name of a double-zero-terminated list; false when the list holds
// none or more than one.
bool OnlyName(LPCWSTR list, std::string* posix) {
  if (list == nullptr || list[0] == 0) return false;
  size_t length = orv::platform::UnitLength(list);
  // The unit after the first name's terminator must be the list's ending zero: "a\0\0" passes,
  // while "a\0b\0\0" fails.
  if (list[length + 1] != 0) return false;
  *posix = orv::platform::ToPosixPath(list, length);
  return true;
}

int Rename(const SHFILEOPSTRUCTW& op) {
  std::string from;
  std::string to;
  if (!OnlyName(op.pFrom, &from) || !OnlyName(op.pTo, &to)) return ERROR_INVALID_PARAMETER;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  switch (error) {
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    case ENOENT: {
      // Tell a missing source from a missing folder of the new path.
      DWORD source = GetFileAttributesW(op.pFrom);
      // GetFileAttributesW leaves its own error when the source is missing, and the tests expect
      // ERROR_FILE_NOT_FOUND. A present source means a folder of the new path is missing.
      return source == INVALID_FILE_ATTRIBUTES ? static_cast<int>(GetLastError())
                                               : static_cast<int>(ERROR_PATH_NOT_FOUND);
    }
    default:
      return static_cast<int>(orv::platform::ErrorFromErrno(error));
  }
}

}  // namespace

int SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  if (operation == nullptr) return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  int result = operation->wFunc == FO_RENAME ? Rename(*operation) : ERROR_CALL_NOT_IMPLEMENTED;
  // Success stores 0 as the last error as well.
  SetLastError(static_cast<DWORD>(result));
  return result;
}
