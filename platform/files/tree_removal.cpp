#include "platform/files/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/scoped.h"
#include "platform/files/attributes.h"

namespace {

// One removal in progress: the names from the top folder down to the folder
// being emptied, and where it stopped.
struct Walk {
  std::string below;  // "a/b" of the folder being emptied, relative to the top
  DWORD stop_error = 0;
  std::string stop_file;  // relative path of the file that stopped the walk
};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

void Stop(Walk* walk, DWORD error, const char* name) {
  walk->stop_error = error;
  walk->stop_file = walk->below.empty() ? name : walk->below + "/" + name;
}

bool EmptyFolder(int fd, Walk* walk);

// Deletes the non-folder entry `name`: a link or special file as itself, a
// regular file unless its owner write bit is clear. False when it stops the walk.
bool DeleteFileEntry(int dir_fd, const char* name, const struct stat* known, Walk* walk,
                     bool* removed) {
  struct stat st {};
  if (known == nullptr) {
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return true;  // gone meanwhile
      Stop(walk, orv::platform::ErrorFromErrno(errno), name);
      return false;
    }
    known = &st;
  }
  if (S_ISREG(known->st_mode) && (known->st_mode & S_IWUSR) == 0) {
    Stop(walk, ERROR_ACCESS_DENIED, name);
    return false;
  }
  if (unlinkat(dir_fd, name, 0) != 0) {
    if (errno == ENOENT) return true;
    Stop(walk, orv::platform::ErrorFromErrno(errno), name);
    return false;
  }
  *removed = true;
  return true;
}

// Empties and removes the subfolder `name` of `dir_fd`; a subfolder that
// cannot be opened or removed is passed over. False when the walk must stop.
bool RemoveSubfolder(int dir_fd, const char* name, Walk* walk, bool* removed) {
  int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Swapped for a link or a file since it was listed: delete it as that.
    if (errno == ELOOP || errno == ENOTDIR)
      return DeleteFileEntry(dir_fd, name, nullptr, walk, removed);
    if (errno == ENOENT) return true;
  } else {
    size_t mark = walk->below.size();
    if (!walk->below.empty()) walk->below += '/';
    walk->below += name;
    bool go_on = EmptyFolder(fd, walk);
    walk->below.resize(mark);
    if (!go_on) return false;
  }
  if (unlinkat(dir_fd, name, AT_REMOVEDIR) == 0) *removed = true;
  return true;
}

// Removes every entry of the folder open at `fd` (which it takes over). A
// folder is read again after a pass that removed something, since a folder
// that changes while it is read may hide entries from that reading; the walk
// ends with a pass that removes nothing. False when the walk must stop.
bool EmptyFolder(int fd, Walk* walk) {
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return true;
  }
  bool go_on = true;
  for (bool again = true; again && go_on;) {
    again = false;
    while (go_on) {
      dirent* entry = readdir(dir);
      if (entry == nullptr) break;
      const char* name = entry->d_name;
      if (IsDotOrDotDot(name)) continue;
      bool removed = false;
      unsigned char type = entry->d_type;
      struct stat st {};
      const struct stat* known = nullptr;
      if (type == DT_UNKNOWN || type == DT_REG) {
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        known = &st;
        if (S_ISDIR(st.st_mode)) type = DT_DIR;
      }
      if (type == DT_DIR) {
        go_on = RemoveSubfolder(fd, name, walk, &removed);
      } else {
        go_on = DeleteFileEntry(fd, name, known, walk, &removed);
      }
      again = again || removed;
    }
    if (again && go_on) rewinddir(dir);
  }
  closedir(dir);
  return go_on;
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

namespace orv::platform {

BOOL RemoveDirectoryTree(LPCWSTR path, TreeRemovalStop* stop) {
  if (stop != nullptr) *stop = TreeRemovalStop();
  std::string posix = ToPosixPath(path);
  if (posix.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  size_t end = posix.find_last_not_of('/');
  if (end == std::string::npos) return FailWith(ERROR_ACCESS_DENIED);  // the root
  posix.resize(end + 1);
  size_t slash = posix.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : posix.substr(0, slash);
  std::string name = slash == std::string::npos ? posix : posix.substr(slash + 1);

  ScopedFd parent_closer(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int parent_fd = parent_closer.get();
  if (parent_fd < 0) {
    return FailWith(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                        : ErrorFromErrno(errno));
  }
  int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    struct stat st {};
    if (error == ELOOP || error == ENOTDIR) {
      // A link that leads to a folder is removed as the link.
      bool link_to_folder = fstatat(parent_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISLNK(st.st_mode) && fstatat(parent_fd, name.c_str(), &st, 0) == 0 &&
                            S_ISDIR(st.st_mode);
      if (!link_to_folder) return FailWith(ERROR_DIRECTORY);
      if (unlinkat(parent_fd, name.c_str(), 0) != 0) return FailWith(ErrorFromErrno(errno));
      return TRUE;
    }
    if (error == ENOENT) return FailWith(ERROR_FILE_NOT_FOUND);
    // Cannot be listed: it can still go if it is empty.
    if (unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) == 0) return TRUE;
    return FailWith(ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno));
  }

  struct stat here {};
  struct stat root {};
  if (fstat(fd, &here) != 0 || stat("/", &root) != 0 ||
      (here.st_dev == root.st_dev && here.st_ino == root.st_ino)) {
    close(fd);
    return FailWith(ERROR_ACCESS_DENIED);
  }

  Walk walk;
  if (!EmptyFolder(fd, &walk)) {
    if (stop != nullptr) {
      stop->error = walk.stop_error;
      const unsigned short* p = path;
      while (*p != 0) stop->file.push_back(*p++);
      stop->file.push_back('\\');
      std::vector<unsigned short> below = FromPosixPath(walk.stop_file);
      stop->file.insert(stop->file.end(), below.begin(), below.end());
    }
    return FailWith(walk.stop_error);
  }
  if (unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) {
    return FailWith(ErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno));
  }
  return TRUE;
}

}  // namespace orv::platform
