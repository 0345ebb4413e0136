// Attributes of files and folders, and creating and removing single folders.
//
// Paths are 16-bit text; every '\' reaches the file system as '/'. Failures set
// the thread's last error to the platform's number: ERROR_FILE_NOT_FOUND when
// the last component is missing, ERROR_PATH_NOT_FOUND when a folder on the way
// is missing or is not a folder, ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED,
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY (not a folder) and the others of
// last_error.h. No call here follows a symbolic link in the last component
// unless it says so.
#ifndef ORV_PLATFORM_FILES_ATTRIBUTES_H_
#define ORV_PLATFORM_FILES_ATTRIBUTES_H_

#include <sys/stat.h>

#include <string>

#include "platform/core/file_io.h"
#include "platform/core/path.h"  // MissingPathError
#include "platform/core/win_types.h"

// The attribute word of what is at `path`, or INVALID_FILE_ATTRIBUTES.
// A symbolic link is described itself: FILE_ATTRIBUTE_REPARSE_POINT, plus
// FILE_ATTRIBUTE_DIRECTORY when it leads to a folder. FILE_ATTRIBUTE_READONLY
// when the owner write bit is clear (links excepted), FILE_ATTRIBUTE_HIDDEN for
// names that begin with '.', FILE_ATTRIBUTE_NORMAL when no other bit is set.
ORV_PLATFORM_API DWORD GetFileAttributesW(LPCWSTR path);

// Creates one folder (mode 0777 less the umask) whose parent exists.
// `security` is accepted and not used: the folder gets the default rights. Nonzero on success; 0
// with ERROR_ALREADY_EXISTS when anything exists at `path`, ERROR_PATH_NOT_FOUND when the parent is
// missing or `path` is empty.
ORV_PLATFORM_API BOOL CreateDirectoryW(LPCWSTR path, void* security);

// Removes one empty folder. Nonzero on success; 0 with ERROR_DIR_NOT_EMPTY,
// ERROR_DIRECTORY for something that is not a folder (a link to a folder is
// removed as the link), ERROR_FILE_NOT_FOUND/ERROR_PATH_NOT_FOUND ...
ORV_PLATFORM_API BOOL RemoveDirectoryW(LPCWSTR path);

// Creates every missing folder on `path` (narrow text in the system code page)
// from the left, up to its last backslash: the text after it names a file and
// is not created. Folders made before a failure stay. Nonzero when every
// folder up to the last backslash exists afterwards as a folder; 0 otherwise,
// with the last error of the step that failed (ERROR_ALREADY_EXISTS when a
// file stands where a folder belongs).
ORV_PLATFORM_API BOOL MakeSureDirectoryPathExists(LPCSTR path);

namespace orv::platform {

// The attribute word for an entry named `name` whose own status (not
// followed) is `entry`; `leads_to_folder` tells, for a link, whether its
// target is a folder. Pure function.
ORV_PLATFORM_API DWORD AttributesFromStatus(mode_t entry, bool leads_to_folder, const char* name);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_ATTRIBUTES_H_
