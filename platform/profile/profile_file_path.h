// Where a settings or log path really leads, and whether it may be followed.
//
// Symbolic links on the way are followed, as open(2) follows them, with one
// exception that holds whatever the host's own setting: a link in a sticky
// folder that everyone may write (/tmp) that belongs neither to the caller
// (its effective user) nor to the folder's owner is refused, as the kernel's
// protected_symlinks rule refuses it. Such a link was planted by another user
// and could send the caller's text into a file of the caller's that that user
// chose. The result names the file by a path free of links; opening it with
// O_NOFOLLOW keeps a link swapped in at its last name after the check from
// being followed.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_FILE_PATH_H_
#define ORV_PLATFORM_PROFILE_PROFILE_FILE_PATH_H_

#include <string>

#include "platform/core/win_types.h"

namespace orv::platform {

// Resolves the POSIX path `posix` (relative to the working folder unless it
// starts with '/') into `resolved`: absolute, without ".", ".." or links. From
// the first name that does not exist (or is no folder where one is needed) on,
// the rest is appended as it stands, so a missing file resolves to where it
// would be created, also through a dangling link. Returns ERROR_SUCCESS;
// ERROR_ACCESS_DENIED for a planted link (above);
// ERROR_CANT_RESOLVE_FILENAME_OR_LOOP past 40 links; ERROR_PATH_NOT_FOUND for
// an empty path. Touches nothing but reads the file system.
DWORD ResolveProfilePath(const std::string& posix, std::string& resolved);

// The folder part of a resolved path ("/" for a file in the root).
std::string FolderOfResolved(const std::string& resolved);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_FILE_PATH_H_
