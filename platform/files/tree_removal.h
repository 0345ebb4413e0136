// Removing a folder with everything below it, walked through folder
// descriptors so that nothing outside the folder is ever reached.
//
// Each folder is opened relative to its parent's descriptor with O_NOFOLLOW |
// O_DIRECTORY, entries are read with fstatat and removed with unlinkat: a
// folder that is swapped for a symbolic link during the walk is never
// followed, and a symbolic link inside the tree is removed as a link, what it
// points to untouched. The empty path and the file-system root are refused.
#ifndef ORV_PLATFORM_FILES_TREE_REMOVAL_H_
#define ORV_PLATFORM_FILES_TREE_REMOVAL_H_

#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform {

// The file at which a removal stopped.
struct TreeRemovalStop {
  DWORD error = 0;  // the platform's error number; 0 when the removal did not stop
  // The file's path: the caller's `path`, a backslash, then the path below it
  // joined with backslashes. No terminator.
  std::vector<unsigned short> file;
};

// Removes every entry below the folder `path` (16-bit text, either separator),
// depth first, then the folder itself. Folders below that cannot be opened or
// removed are passed over, which then leaves their parents in place. A file
// that cannot be deleted stops the whole removal at once: `*stop` gets its
// error (ERROR_ACCESS_DENIED for a regular file whose owner write bit is
// clear) and path, and what was removed before stays removed.
//
// Returns nonzero when `path` itself was removed at the end. When `path` is a
// symbolic link to a folder, the link is removed and nothing behind it. Returns
// 0 with the last error set when the removal stopped at a file, for a missing
// path, one that is not a folder (ERROR_DIRECTORY), the empty path
// (ERROR_PATH_NOT_FOUND) and the root of the file system (ERROR_ACCESS_DENIED,
// nothing touched). Thread-safe; concurrent changes to the tree are seen only
// through the file system.
ORV_PLATFORM_API BOOL RemoveDirectoryTree(LPCWSTR path, TreeRemovalStop* stop);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_TREE_REMOVAL_H_
