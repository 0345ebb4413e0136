// Reading and rewriting a profile file on disk, safely against concurrent
// writers, readers, crashes, full disks and what other users put in the way.
//
// A rewrite holds exclusive advisory locks (flock) on the file's folder and on
// the file from the moment it reads the old text until the new text is in
// place, so concurrent writers in this and other processes never lose each
// other's values and each one gets its turn. Rewrites of other files in the
// same folder wait for the folder lock too; they are short. No call waits for
// its locks longer than a few seconds in all (profile_file_lock.h): a writer
// then fails with ERROR_SHARING_VIOLATION and writes nothing, a reader reads
// without its lock.
//
// The new text goes into the temporary file ".<name>.writing" in the same
// folder, which is flushed to disk (fsync), given the old file's mode, owner
// and group, and renamed over the old file, so a reader or a crash sees either
// the old or the new text, never a part. The rename only ever replaces the
// regular file that was read. A writer keeps its temporary file locked; one
// that nobody holds was left by a killed writer, and the next writer of that
// file removes it.
//
// When the folder refuses a temporary file, the old owner cannot be kept (the
// writer is neither root nor the owner), or the file has other hard links, the
// text is rewritten in place under the same lock instead, so a writable file
// stays writable, keeps its owner and every name sees the new text. That path
// first makes sure the file can take its new length (the file-size limit, and
// the disk space reserved); when it cannot, the call fails with
// ERROR_DISK_FULL (or the error of the reservation) and the file is left byte
// for byte as it was. Then only the bytes from the first one that changes are
// written, and a shorter text cuts the file last. A writer killed inside this
// path never leaves the file cut short (only its last step shortens it, to
// the new length), but may leave it holding the new text up to some byte followed by the old
// text's bytes from there on (with a longer text on a file system that cannot
// reserve space, old text then zero bytes up to the new length). Readers take
// a shared lock for the length of their read, which keeps them from seeing
// such a rewrite half done.
//
// Paths follow symbolic links to their target (the link stays), except a
// link another user planted in a sticky world-writable folder
// (profile_file_path.h): ERROR_ACCESS_DENIED. Only regular files are read or
// written: a folder, FIFO, device or socket at the path (or at a link's end)
// is refused at once with ERROR_ACCESS_DENIED and nothing there changes.
#ifndef ORV_PLATFORM_PROFILE_PROFILE_FILE_H_
#define ORV_PLATFORM_PROFILE_PROFILE_FILE_H_

#include <functional>
#include <string>

#include "platform/core/win_types.h"

namespace orv::platform {

// Reads the whole file at `path` (16-bit path text) into `text`. Returns ERROR_SUCCESS, or
// the platform error (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_ACCESS_DENIED for a file that is not regular or a planted link ...)
// with `text` emptied.
DWORD ReadProfileFile(LPCWSTR path, std::string& text);

// Rewrites the file at `path` (created empty, 0666 less the umask, when
// missing): `edit` gets the current text and changes it in place, returning
// whether anything changed; nothing is written when it did not. Returns
// ERROR_SUCCESS or the platform error; a read-only file (owner write bit
// clear) gives ERROR_ACCESS_DENIED, locks held by others past the wait
// ERROR_SHARING_VIOLATION, a file that cannot grow in place ERROR_DISK_FULL.
// `edit` runs under the lock and must not touch the file itself.
DWORD EditProfileFile(LPCWSTR path, const std::function<bool(std::string& text)>& edit);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_PROFILE_PROFILE_FILE_H_
