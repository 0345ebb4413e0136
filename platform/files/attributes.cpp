/*
 * Implements the attribute and folder calls of attributes.h over POSIX stat, lstat, mkdir, rmdir
 * and unlink. Each call converts its 16-bit path with ToPosixPath and treats an empty result as
 * ERROR_PATH_NOT_FOUND. On failure, FailFromErrno maps errno to the last error, separating a
 * missing last component from a missing folder on the way. lstat inspects a link itself; stat only
 * asks where a link leads. AttributesFromStatus holds the mapping from mode bits and name to
 * attribute bits.
 */
#include "platform/files/attributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace {

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The last error for a failed call on `posix`, with a missing path told apart
// from a missing folder on the way.
BOOL FailFromErrno(int error, const std::string& posix) {
  if (error == ENOENT) return FailWith(orv::platform::MissingPathError(posix));
  // ENOTDIR means a folder on the way is a file, as in "file/x", which counts as a missing path.
  if (error == ENOTDIR) return FailWith(ERROR_PATH_NOT_FOUND);
  orv::platform::SetLastErrorFromErrno(error);
  return FALSE;
}

// Returns a pointer into `posix`, valid while it lives. Trailing slashes are skipped to find the
// name but stay in the result, so "a/b/" gives "b/". Empty or all-slash text gives "".
const char* LastComponent(const std::string& posix) {
  size_t end = posix.find_last_not_of('/');
  if (end == std::string::npos) return "";
  size_t slash = posix.rfind('/', end);
  return posix.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// stat follows links, so this tells whether a link's target is a folder; it is false when the
// target is missing.
bool IsFolder(const std::string& posix) {
  struct stat st {};
  return stat(posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace orv::platform {

DWORD AttributesFromStatus(mode_t entry, bool leads_to_folder, const char* name) {
  DWORD attributes = 0;
  // A link's own mode bits are not read, so a link never gets READONLY.
  if (S_ISLNK(entry)) {
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (leads_to_folder) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    if (S_ISDIR(entry)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((entry & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // "." and ".." are kept out of the hidden names.
  if (name != nullptr && name[0] == '.' && std::strcmp(name, ".") != 0 &&
      std::strcmp(name, "..") != 0) {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // namespace orv::platform

DWORD GetFileAttributesW(LPCWSTR path) {
  std::string posix = orv::platform::ToPosixPath(path);
  if (posix.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st {};
  // lstat describes a link itself, so a dangling link still succeeds here.
  if (lstat(posix.c_str(), &st) != 0) {
    FailFromErrno(errno, posix);
    return INVALID_FILE_ATTRIBUTES;
  }
  bool leads_to_folder = S_ISLNK(st.st_mode) && IsFolder(posix);
  return orv::platform::AttributesFromStatus(st.st_mode, leads_to_folder, LastComponent(posix));
}

BOOL CreateDirectoryW(LPCWSTR path, void* /*security*/) {
  std::string posix = orv::platform::ToPosixPath(path);
  if (posix.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  if (mkdir(posix.c_str(), 0777) != 0) {
    int error = errno;
    // A missing parent is a missing path, whatever the last component.
    if (error == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
    return FailFromErrno(error, posix);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  std::string posix = orv::platform::ToPosixPath(path);
  if (posix.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  struct stat st {};
  if (lstat(posix.c_str(), &st) != 0) return FailFromErrno(errno, posix);
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder goes as the link; its target is never touched.
    if (!IsFolder(posix)) return FailWith(ERROR_DIRECTORY);
    while (!posix.empty() && posix.back() == '/') posix.pop_back();
    if (unlink(posix.c_str()) != 0) return FailFromErrno(errno, posix);
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (rmdir(posix.c_str()) != 0) {
    int error = errno;
    // rmdir may report a non-empty folder as EEXIST or ENOTEMPTY; both end as ERROR_DIR_NOT_EMPTY.
    if (error == EEXIST) error = ENOTEMPTY;
    return FailFromErrno(error, posix);
  }
  return TRUE;
}

BOOL MakeSureDirectoryPathExists(LPCSTR path) {
  if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<unsigned short> wide;
  orv::platform::MultiByteToWide(CP_ACP, path, std::strlen(path), wide);
  for (size_t i = 0; i < wide.size(); ++i) {
    // Each backslash after the first unit ends a prefix to create, and text after the last one is
    // never created. For "\t\a\f.txt" the prefixes are "\t" then "\t\a".
    if (wide[i] != '\\' || i == 0) continue;
    std::string folder = orv::platform::ToPosixPath(wide.data(), i);
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) {
      // stat follows links, so a link to a folder counts as a folder here.
      if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_ALREADY_EXISTS);
      continue;
    }
    if (mkdir(folder.c_str(), 0777) != 0) {
      int error = errno;
      if (error == EEXIST && IsFolder(folder)) continue;  // made by someone else meanwhile
      if (error == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
      if (error == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
      return FailFromErrno(error, folder);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
