// Reading and rewriting a profile file on disk, safely against concurrent
// writers, readers and crashes.
//
// A rewrite holds exclusive advisory locks (flock) on the file's folder and on
// the file from the moment it reads the old text until the new text is in
// place, so concurrent writers in this and other processes never lose each
// other's values and each one gets its turn. Rewrites of other files in the
// same folder wait for the folder lock too; they are short. The new
// text goes into a temporary file in the same folder, which is flushed to disk
// (fsync), given the old file's mode, owner and group, and renamed over the
// old file, so a reader or a crash sees either the old or the new text, never
// a part. A path that is a symbolic link is written through to its target;
// the link stays. When the folder refuses a temporary file, or the old owner
// cannot be kept (the writer is neither root nor the owner), the text is
// rewritten in place under the same lock instead, so a writable file stays
// writable and keeps its owner. Readers take a shared lock for the length of
// their read, which keeps them from seeing such an in-place rewrite half done.
//
// A killed writer may leave its temporary file (".<name>.XXXXXX") beside the
// profile file; the profile file itself is always whole.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_FILE_H_
#define ORV_PLATFORM_PROFILE_PROFILE_FILE_H_

#include <functional>
#include <string>

#include "platform/core/win_types.h"

namespace orv::platform {

// Reads the whole file at `path` (16-bit path text) into `text`. Returns ERROR_SUCCESS, or
// the platform error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED ...) with `text` emptied.
DWORD ReadProfileFile(LPCWSTR path, std::string& text);

// Rewrites the file at `path` (created empty, 0666 less the umask, when
// missing): `edit` gets the current text and changes it in place, returning
// whether anything changed; nothing is written when it did not. Returns
// ERROR_SUCCESS or the platform error; a read-only file (owner write bit
// clear) gives ERROR_ACCESS_DENIED. `edit` runs under the lock and must not
// touch the file itself.
DWORD EditProfileFile(LPCWSTR path, const std::function<bool(std::string& text)>& edit);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_FILE_H_
