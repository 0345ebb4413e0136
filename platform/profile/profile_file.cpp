#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/file_io.h"
#include "platform/core/file_io_internal.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/scoped.h"
#include "platform/profile/profile_file_lock.h"
#include "platform/profile/profile_file_path.h"

namespace orv::platform {
namespace {

// Retries of a rewrite whose file was replaced between its open and its lock.
constexpr int kMaxAttempts = 100;

DWORD ErrnoError(int error) {
  return ErrorFromErrno(error);
}

// The error of a lock that could not be taken: a lock held past the call's
// wait is another process using the file.
DWORD LockError(int error) {
  return error == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrnoError(error);
}

bool ReadAll(int fd, std::string& text) {
  text.clear();
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
  char chunk[16384];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd, chunk, sizeof chunk, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(chunk, static_cast<size_t>(n));
    offset += n;
  }
}

bool SyncFolder(const std::string& folder) {
  ScopedFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  return fsync(dir.get()) == 0 || errno == EINVAL;
}

enum class FolderLock { kHeld, kUnavailable, kTimedOut };

// Takes the exclusive lock of `folder` into `lock`. kUnavailable when the
// folder cannot be opened (an unreadable folder), kTimedOut when another
// process held it past the call's wait; `lock` then holds nothing.
FolderLock LockFolder(const std::string& folder, ScopedFd& lock, LockWait& wait) {
  lock.reset();
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FolderLock::kUnavailable;
  if (!wait.Lock(fd, LOCK_EX)) {
    bool timed_out = errno == EWOULDBLOCK;
    close(fd);
    return timed_out ? FolderLock::kTimedOut : FolderLock::kUnavailable;
  }
  lock.reset(fd);
  return FolderLock::kHeld;
}

// The writer's temporary file beside `real`: one name per profile file, so a
// killed writer leaves at most one, and the next writer takes it over.
std::string TemporaryOf(const std::string& real) {
  size_t slash = real.rfind('/');
  return real.substr(0, slash + 1) + "." + real.substr(slash + 1) + ".writing";
}

// Removes a temporary file that no live writer holds (its writer was killed).
// False when something else, or a live writer's file, is at that name.
bool RemoveStaleTemporary(const std::string& temp) {
  ScopedFd fd(open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat held {};
  struct stat named {};
  if (fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return false;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (lstat(temp.c_str(), &named) != 0) return errno == ENOENT;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
  return unlink(temp.c_str()) == 0 || errno == ENOENT;
}

// Creates the temporary file `temp`, locked for as long as the descriptor is
// open; -1 with errno when it cannot, EBUSY when another file is in the way.
int CreateTemporary(const std::string& temp) {
  for (int tries = 0; tries < 2; ++tries) {
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
      close(fd);  // taken for a stale one by another writer meanwhile
      break;
    }
    if (errno != EEXIST) return -1;
    if (!RemoveStaleTemporary(temp)) break;
  }
  errno = EBUSY;
  return -1;
}

enum class Replace { kDone, kInPlace, kFailed };

// Writes `text` into a new file beside `real` that takes the old file's mode,
// owner and group, and renames it over `real`, which must still be the
// regular file `old`. kInPlace when the folder or the owner does not allow
// this.
Replace ReplaceWithNewFile(const std::string& real, const struct stat& old, const std::string& text,
                           DWORD& error) {
  const std::string temp = TemporaryOf(real);
  ScopedFd fd(CreateTemporary(temp));
  if (fd.get() < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EBUSY) {
      return Replace::kInPlace;
    }
    error = ErrnoError(errno);
    return Replace::kFailed;
  }
  auto discard = [&](int cause) {
    unlink(temp.c_str());
    fd.reset();
    error = ErrnoError(cause);
    return Replace::kFailed;
  };
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
    unlink(temp.c_str());
    return Replace::kInPlace;
  }
  if (fchmod(fd.get(), old.st_mode & 07777) != 0) return discard(errno);
  if (int e = WriteAll(fd.get(), text.data(), text.size(), 0)) return discard(e);
  if (fsync(fd.get()) != 0) return discard(errno);
  // Only ever over the regular file the caller read: never over a device, a
  // FIFO or a link that took its place.
  struct stat named {};
  if (lstat(real.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_dev != old.st_dev ||
      named.st_ino != old.st_ino) {
    return discard(EBUSY);
  }
  if (rename(temp.c_str(), real.c_str()) != 0) return discard(errno);
  SyncFolder(FolderOfResolved(real));
  return Replace::kDone;
}

// Makes sure the file at `fd` can grow to `size` bytes before any byte of it
// is overwritten: within the process's file-size limit and with the disk
// space reserved. ERROR_SUCCESS, or the error with nothing changed.
DWORD SecureLength(int fd, size_t size) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    return ERROR_DISK_FULL;
  }
  // Reserved without changing the length, so a writer killed after this
  // leaves no zeros at the end; file systems without the call get the length
  // itself (zeros, then overwritten).
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return ERROR_SUCCESS;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return ErrnoError(errno);
  int result = posix_fallocate(fd, 0, static_cast<off_t>(size));
  return result == 0 ? ERROR_SUCCESS : ErrnoError(result);
}

// Rewrites the file at `fd`, which holds `old`, to hold `text`: the length is
// secured first, then only the bytes from the first one that changes are
// written, and a shorter text cuts the file last.
DWORD RewriteInPlace(int fd, const std::string& old, const std::string& text) {
  if (text.size() > old.size()) {
    if (DWORD error = SecureLength(fd, text.size()); error != ERROR_SUCCESS) return error;
  }
  size_t same = 0;
  size_t common = std::min(old.size(), text.size());
  while (same < common && old[same] == text[same]) ++same;
  if (int e = WriteAll(fd, text.data() + same, text.size() - same, static_cast<off_t>(same))) {
    return ErrnoError(e);
  }
  if (text.size() < old.size() && ftruncate(fd, static_cast<off_t>(text.size())) != 0) {
    return ErrnoError(errno);
  }
  if (fsync(fd) != 0 && errno != EINVAL) return ErrnoError(errno);
  return ERROR_SUCCESS;
}

// The POSIX path of `path`, or the error of an empty one.
DWORD PosixOf(LPCWSTR path, std::string& posix) {
  posix = ToPosixPath(path);
  if (!posix.empty()) return ERROR_SUCCESS;
  return path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND;
}

}  // namespace

DWORD ReadProfileFile(LPCWSTR path, std::string& text) {
  text.clear();
  std::string posix;
  std::string resolved;
  if (DWORD error = PosixOf(path, posix); error != ERROR_SUCCESS) return error;
  if (DWORD error = ResolveProfilePath(posix, resolved); error != ERROR_SUCCESS) return error;
  ScopedFd file(OpenRegularFile(resolved, O_RDONLY | O_NOFOLLOW, 0));
  if (file.get() < 0) return GetLastError();
  // A reader that cannot get its lock in time reads all the same: it may then
  // see an in-place rewrite half done, but it never waits for ever.
  LockWait wait;
  if (!wait.Lock(file.get(), LOCK_SH) && errno != EWOULDBLOCK) return ErrnoError(errno);
  if (!ReadAll(file.get(), text)) {
    DWORD error = ErrnoError(errno);
    text.clear();
    return error;
  }
  return ERROR_SUCCESS;
}

DWORD EditProfileFile(LPCWSTR path, const std::function<bool(std::string& text)>& edit) {
  std::string posix;
  if (DWORD error = PosixOf(path, posix); error != ERROR_SUCCESS) return error;
  LockWait wait;
  ScopedFd folder_lock(-1);
  std::string locked_folder;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // Writers first queue on the lock of the file's folder, which no rename
    // replaces; a writer holding it finds the file it opens still current.
    // Locking only the file let a writer that just renamed reopen and relock
    // the new file before the writers woken on the old one, again and again.
    // Without the folder lock (an unreadable folder) the check below still
    // keeps writers from losing each other's values.
    std::string resolved;
    if (DWORD error = ResolveProfilePath(posix, resolved); error != ERROR_SUCCESS) return error;
    std::string folder = FolderOfResolved(resolved);
    if (folder != locked_folder) {
      switch (LockFolder(folder, folder_lock, wait)) {
        case FolderLock::kHeld:
          locked_folder = folder;
          break;
        case FolderLock::kUnavailable:
          locked_folder.clear();
          break;
        case FolderLock::kTimedOut:
          return ERROR_SHARING_VIOLATION;
      }
    }

    // Opening creates a missing file and never truncates one that another
    // writer created meanwhile; a link put at the name since it was resolved
    // is not followed (the next attempt looks at it).
    ScopedFd file(OpenRegularFile(resolved, O_RDWR | O_CREAT | O_NOFOLLOW, 0666));
    if (file.get() < 0) {
      if (GetLastError() == ERROR_CANT_RESOLVE_FILENAME_OR_LOOP) continue;
      return GetLastError();
    }
    if (!wait.Lock(file.get(), LOCK_EX)) return LockError(errno);

    // The file we hold must still be the one the path names: a writer that
    // held the lock before us may have renamed a new file over it, or a link
    // on the way may have changed.
    std::string now;
    if (DWORD error = ResolveProfilePath(posix, now); error != ERROR_SUCCESS) return error;
    if (now != resolved) continue;
    struct stat held {};
    struct stat named {};
    if (fstat(file.get(), &held) != 0) return ErrnoError(errno);
    if (lstat(resolved.c_str(), &named) != 0) {
      if (errno == ENOENT) continue;
      return ErrnoError(errno);
    }
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) continue;
    // Read-only files refuse writers, as the platform's attribute does, even
    // for a privileged process that open() lets through.
    if ((held.st_mode & S_IWUSR) == 0) return ERROR_ACCESS_DENIED;

    std::string old;
    if (!ReadAll(file.get(), old)) return ErrnoError(errno);
    std::string text = old;
    if (!edit(text)) return ERROR_SUCCESS;

    // A file with further hard links is rewritten in place so that every name
    // keeps seeing it.
    if (held.st_nlink <= 1) {
      DWORD error = ERROR_SUCCESS;
      switch (ReplaceWithNewFile(resolved, held, text, error)) {
        case Replace::kDone:
          return ERROR_SUCCESS;
        case Replace::kFailed:
          return error;
        case Replace::kInPlace:
          break;
      }
    }
    return RewriteInPlace(file.get(), old, text);
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace orv::platform
