#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/core/file_io.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"

namespace orv::platform {
namespace {

// Retries of a rewrite whose file was replaced between its open and its lock.
constexpr int kMaxAttempts = 100;

// Closes a platform file handle when it goes out of scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  int fd() const { return FileDescriptorOf(handle_); }

 private:
  HANDLE handle_;
};

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() { Reset(); }
  int get() const { return fd_; }
  // Closes what it holds and takes `fd`.
  void Adopt(int fd) {
    Reset();
    fd_ = fd;
  }
  // Closes now; false when close reported an error.
  bool Reset() {
    if (fd_ < 0) return true;
    int result = close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

DWORD ErrnoError(int error) {
  return ErrorFromErrno(error);
}

bool Lock(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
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

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  ScopedFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  return fsync(dir.get()) == 0 || errno == EINVAL;
}

// The folder of a resolved path.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder a missing file at `posix` would be created in, before any
// symbolic link at its name is followed.
std::string NamedFolder(const std::string& posix) {
  std::string folder = FolderOf(posix);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) != nullptr) return resolved;
  return folder;
}

// Takes the exclusive lock of `folder` into `lock`; false when the folder
// cannot be opened or locked, and then `lock` holds nothing.
bool LockFolder(const std::string& folder, ScopedFd& lock) {
  lock.Reset();
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!Lock(fd, LOCK_EX)) {
    close(fd);
    return false;
  }
  lock.Adopt(fd);
  return true;
}

enum class Replace { kDone, kInPlace, kFailed };

// Writes `text` into a new file beside `real` that takes the old file's mode,
// owner and group, and renames it over `real`. kInPlace when the folder or
// the owner does not allow this.
Replace ReplaceWithNewFile(const std::string& real, const struct stat& old, const std::string& text,
                           DWORD& error) {
  size_t slash = real.rfind('/');
  std::string folder = FolderOf(real);
  std::string temp = real.substr(0, slash + 1) + "." + real.substr(slash + 1) + ".XXXXXX";
  ScopedFd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return Replace::kInPlace;
    error = ErrnoError(errno);
    return Replace::kFailed;
  }
  auto discard = [&](int cause) {
    fd.Reset();
    unlink(temp.c_str());
    error = ErrnoError(cause);
    return Replace::kFailed;
  };
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
    fd.Reset();
    unlink(temp.c_str());
    return Replace::kInPlace;
  }
  if (fchmod(fd.get(), old.st_mode & 07777) != 0) return discard(errno);
  if (!WriteAll(fd.get(), text)) return discard(errno);
  if (fsync(fd.get()) != 0) return discard(errno);
  if (!fd.Reset()) return discard(errno);
  if (rename(temp.c_str(), real.c_str()) != 0) {
    int cause = errno;
    unlink(temp.c_str());
    error = ErrnoError(cause);
    return Replace::kFailed;
  }
  SyncFolder(folder);
  return Replace::kDone;
}

DWORD RewriteInPlace(int fd, const std::string& text) {
  if (!WriteAll(fd, text)) return ErrnoError(errno);
  if (ftruncate(fd, static_cast<off_t>(text.size())) != 0) return ErrnoError(errno);
  if (fsync(fd) != 0 && errno != EINVAL) return ErrnoError(errno);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD ReadProfileFile(LPCWSTR path, std::string& text) {
  text.clear();
  ScopedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) return GetLastError();
  if (!Lock(file.fd(), LOCK_SH) || !ReadAll(file.fd(), text)) {
    DWORD error = ErrnoError(errno);
    text.clear();
    return error;
  }
  return ERROR_SUCCESS;
}

DWORD EditProfileFile(LPCWSTR path, const std::function<bool(std::string& text)>& edit) {
  const std::string posix = ToPosixPath(path);
  ScopedFd folder_lock(-1);
  std::string locked_folder;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    // Writers first queue on the lock of the file's folder, which no rename
    // replaces; a writer holding it finds the file it opens still current.
    // Locking only the file let a writer that just renamed reopen and relock
    // the new file before the writers woken on the old one, again and again.
    // Without the folder lock (an unreadable folder) the check below still
    // keeps writers from losing each other's values.
    // The file's resolved path, when it exists; its folder's lock guards it.
    char resolved[PATH_MAX];
    const bool resolved_before_open = realpath(posix.c_str(), resolved) != nullptr;
    std::string folder = resolved_before_open ? FolderOf(resolved) : NamedFolder(posix);
    if (folder != locked_folder) {
      locked_folder = LockFolder(folder, folder_lock) ? folder : std::string();
    }

    // Opening creates a missing file (through a symbolic link, its target) and
    // never truncates one that another writer created meanwhile.
    ScopedHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                                  nullptr));
    if (!file.valid()) return GetLastError();
    if (!Lock(file.fd(), LOCK_EX)) return ErrnoError(errno);

    // The file we hold must still be the one the path names: a writer that
    // held the lock before us may have renamed a new file over it, or the
    // path may have pointed elsewhere when it was resolved.
    if (!resolved_before_open && realpath(posix.c_str(), resolved) == nullptr) {
      if (errno == ENOENT) continue;
      return ErrnoError(errno);
    }
    struct stat held {};
    struct stat named {};
    if (fstat(file.fd(), &held) != 0) return ErrnoError(errno);
    if (stat(resolved, &named) != 0) {
      if (errno == ENOENT) continue;
      return ErrnoError(errno);
    }
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino) continue;
    // A missing file reached through a link was created in another folder:
    // take that folder's lock and look again.
    if (!locked_folder.empty() && FolderOf(resolved) != locked_folder) continue;

    std::string text;
    if (!ReadAll(file.fd(), text)) return ErrnoError(errno);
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
    return RewriteInPlace(file.fd(), text);
  }
  return ERROR_SHARING_VIOLATION;
}

}  // namespace orv::platform
