#include "platform/profile/profile_file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <string_view>

#include "platform/core/error_codes.h"

namespace orv::platform {
namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

// Splits `path` at '/' and puts its names in front of `names`, in order.
void PushNamesInFront(std::string_view path, std::deque<std::string>& names) {
  std::deque<std::string> front;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) front.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  names.insert(names.begin(), front.begin(), front.end());
}

// The kernel's protected_symlinks rule: a link may be followed unless it sits
// in a sticky, world-writable folder and belongs neither to the follower nor
// to that folder's owner.
bool MayFollow(const struct stat& link, const std::string& folder) {
  struct stat dir {};
  if (stat(folder.empty() ? "/" : folder.c_str(), &dir) != 0) return false;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return link.st_uid == dir.st_uid || link.st_uid == geteuid();
}

// `resolved` becomes `path` with the unresolved `names` after it.
DWORD KeepRest(std::string path, const std::deque<std::string>& names, std::string& resolved) {
  resolved = std::move(path);
  for (const std::string& name : names) resolved.append(1, '/').append(name);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD ResolveProfilePath(const std::string& posix, std::string& resolved) {
  resolved.clear();
  if (posix.empty()) return ERROR_PATH_NOT_FOUND;
  std::deque<std::string> names;
  PushNamesInFront(posix, names);
  if (posix[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return ERROR_PATH_NOT_FOUND;
    PushNamesInFront(cwd, names);
  }
  // `resolved` is "" for the root, else "/a/b" with no trailing '/'.
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      resolved.resize(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/'));
      continue;
    }
    std::string next = resolved;
    next.append(1, '/').append(name);
    struct stat st {};
    if (lstat(next.c_str(), &st) != 0) {
      // Missing (or no folder on the way): the rest stays as written, and
      // opening it reports what is wrong.
      return KeepRest(std::move(next), names, resolved);
    }
    if (!S_ISLNK(st.st_mode)) {
      // Names after a file that is no folder stay too: opening fails there,
      // as the kernel fails, instead of ".." stepping back over the file.
      if (!S_ISDIR(st.st_mode) && !names.empty()) return KeepRest(std::move(next), names, resolved);
      resolved = std::move(next);
      continue;
    }
    if (++links > kMaxLinks) return ERROR_CANT_RESOLVE_FILENAME_OR_LOOP;
    if (!MayFollow(st, resolved)) return ERROR_ACCESS_DENIED;
    char target[PATH_MAX];
    ssize_t length = readlink(next.c_str(), target, sizeof target);
    if (length < 0) {
      // Gone since it was looked at: as missing.
      return KeepRest(std::move(next), names, resolved);
    }
    if (static_cast<size_t>(length) >= sizeof target) return ERROR_CANT_RESOLVE_FILENAME_OR_LOOP;
    std::string_view text(target, static_cast<size_t>(length));
    PushNamesInFront(text, names);
    if (!text.empty() && text[0] == '/') resolved.clear();
  }
  if (resolved.empty()) resolved.assign(1, '/');
  return ERROR_SUCCESS;
}

std::string FolderOfResolved(const std::string& resolved) {
  size_t slash = resolved.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : resolved.substr(0, slash);
}

}  // namespace orv::platform
