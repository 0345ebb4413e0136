#include "platform/profile/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/core/file_io.h"
#include "platform/core/file_io_internal.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/profile/profile_file_path.h"

namespace orv::platform {
namespace {

// Which file a path names: its device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// What the path names at the moment of an append.
enum class Named {
  kWritableFile,  // a regular file whose owner may write it
  kReadOnlyFile,  // a regular file with the owner write bit clear
  kOther,         // missing, not a regular file, or not known
};

Named LookUp(const std::string& posix, FileId* id) {
  constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_INO;
  struct statx st {};
  if (statx(AT_FDCWD, posix.c_str(), 0, kNeeded, &st) != 0) return Named::kOther;
  if ((st.stx_mask & kNeeded) != kNeeded || !S_ISREG(st.stx_mode)) return Named::kOther;
  if ((st.stx_mode & S_IWUSR) == 0) return Named::kReadOnlyFile;
  *id = FileId{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
  return Named::kWritableFile;
}

// The descriptors of the files a thread appended to last, most recent first,
// so that a log written record by record is not opened and closed for every
// record. An entry serves only while its path still names the same file.
class OpenFiles {
 public:
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() {
    for (Entry& entry : entries_) Close(entry);
  }

  // The descriptor kept for `path` when it is open on the file `id`, or -1.
  int Find(const std::string& path, const FileId& id) {
    for (size_t i = 0; i < kEntries; ++i) {
      if (entries_[i].fd >= 0 && entries_[i].path == path) {
        if (!(entries_[i].id == id)) return -1;
        std::swap(entries_[0], entries_[i]);
        return entries_[0].fd;
      }
    }
    return -1;
  }

  // Keeps `fd`, open on the file `id` at `path`; the least recent entry goes.
  void Keep(const std::string& path, int fd, const FileId& id) {
    Forget(path);
    Close(entries_[kEntries - 1]);
    for (size_t i = kEntries - 1; i > 0; --i) std::swap(entries_[i], entries_[i - 1]);
    entries_[0] = Entry{path, fd, id};
  }

  // Closes what is kept for `path`.
  void Forget(const std::string& path) {
    for (Entry& entry : entries_) {
      if (entry.fd >= 0 && entry.path == path) Close(entry);
    }
  }

 private:
  static constexpr size_t kEntries = 2;
  struct Entry {
    std::string path;
    int fd = -1;
    FileId id;
  };
  static void Close(Entry& entry) {
    if (entry.fd >= 0) close(entry.fd);
    entry = Entry{};
  }

  Entry entries_[kEntries];
};

thread_local OpenFiles t_open_files;

// Opens `posix` for appending, creating it when missing; -1 with the thread's
// last error set when it cannot be opened, is not a regular file, is reached
// through a planted link, or is read-only.
int OpenForAppend(const std::string& posix, struct stat* st) {
  std::string resolved;
  if (DWORD error = ResolveProfilePath(posix, resolved); error != ERROR_SUCCESS) {
    SetLastError(error);
    return -1;
  }
  // Never blocks on a FIFO and never writes into a device; a link put at the
  // name since it was resolved is not followed.
  int fd = OpenRegularFile(resolved, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666);
  if (fd < 0) return -1;
  // Read-only files refuse writers, as the platform's attribute does, even for
  // a privileged process that open() would let through.
  if (fstat(fd, st) != 0 || (st->st_mode & S_IWUSR) == 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

}  // namespace

AppendResult AppendToFile(LPCWSTR path, const void* data, size_t size) {
  std::string posix = ToPosixPath(path);
  if (posix.empty()) {
    SetLastError(path == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return AppendResult::kNotOpened;
  }
  FileId named_id;
  Named named = LookUp(posix, &named_id);
  if (named == Named::kReadOnlyFile) {
    t_open_files.Forget(posix);
    SetLastError(ERROR_ACCESS_DENIED);
    return AppendResult::kNotOpened;
  }
  int fd = named == Named::kWritableFile ? t_open_files.Find(posix, named_id) : -1;
  const bool kept = fd >= 0;
  struct stat st {};
  if (!kept) {
    t_open_files.Forget(posix);
    fd = OpenForAppend(posix, &st);
    if (fd < 0) return AppendResult::kNotOpened;
  }

  int error = WriteAll(fd, data, size);
  if (kept) {
    if (error != 0) t_open_files.Forget(posix);
  } else if (error == 0) {
    t_open_files.Keep(posix, fd, FileId{st.st_dev, st.st_ino});
  } else if (close(fd) != 0 && error == 0 && errno != EINTR) {
    error = errno;
  }
  if (error != 0) {
    SetLastErrorFromErrno(error);
    return AppendResult::kWriteFailed;
  }
  return AppendResult::kWritten;
}

}  // namespace orv::platform
