/*
 * Implements the Win32-style find calls on top of POSIX directory streams. FindFirstFileExW splits
 * the pattern at its last separator, opens the folder part, and returns the address of a heap
 * Search as the handle. FindNextFileW casts that handle back and keeps reading the same stream,
 * and FindClose closes the stream and frees the Search. NextEntry filters each entry in turn:
 * names holding '\\' are reported to the thread's handler and skipped, names too long for
 * cFileName are dropped, non-matching names are passed over, and entries whose status read fails
 * are skipped. A pattern without wildcards takes a separate path that describes one entry and
 * keeps no stream.
 */
#include "platform/files/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/scoped.h"
#include "platform/core/unit_length.h"
#include "platform/files/attributes.h"

namespace {

// The state behind a search handle, alive from FindFirstFileExW until FindClose.
struct Search {
  DIR* dir = nullptr;                   // null for a search of one named entry
  std::string folder;                   // the folder searched, as a POSIX path
  // Filled only for wildcard searches. A one-entry search leaves it empty.
  std::vector<unsigned short> pattern;  // last component of the pattern
  // Set for "*" and "*.*", which bypass Matches entirely, so "*.*" also matches names without a
  // dot.
  bool match_all = false;
  // Taken from FIND_FIRST_EX_CASE_SENSITIVE.
  bool case_sensitive = false;
  // Taken from FIND_FIRST_EX_ENTRY_TYPE_ONLY. It lets FillDetails skip the status read when the
  // dirent type suffices.
  bool type_only = false;
};

// Only the ASCII letters a to z are folded. Every other unit, non-ASCII letters included, compares
// as it is.
unsigned short FoldAscii(unsigned short unit) {
  return unit >= 'a' && unit <= 'z' ? static_cast<unsigned short>(unit - 'a' + 'A') : unit;
}

// Wildcard match of a whole name: '*' any run, '?' one unit.
bool Matches(const Search& search, const unsigned short* name, size_t length) {
  // star remembers the latest '*' and resume the name position it has absorbed up to. On a
  // mismatch, matching restarts just after that star, with the star taking one more unit. Only the
  // latest star is backtracked to.
  if (search.match_all) return true;
  const std::vector<unsigned short>& p = search.pattern;
  size_t pi = 0, ni = 0, star = std::string::npos, resume = 0;
  auto same = [&](unsigned short a, unsigned short b) {
    return search.case_sensitive ? a == b : FoldAscii(a) == FoldAscii(b);
  };
  while (ni < length) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], name[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (star != std::string::npos) {
      // Example: for "*.t" against "a.txt", ".t" matches at position 1 but "xt" is left over, so
      // the star keeps growing. The name runs out with the pattern stuck at '.', and the match
      // fails.
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // Trailing stars may match nothing, so "c*" also matches "c".
  return pi == p.size();
}

// The calling thread's handler for skipped entries.
thread_local orv::platform::SkippedEntryHandler skipped_handler = nullptr;
// Handed back unchanged as the handler's first argument.
thread_local void* skipped_context = nullptr;

// The entry's name as 16-bit text; false when it does not fit cFileName.
// Bytes that are not UTF-8 come as U+DC80..U+DCFF (see platform/core/path.h).
bool StoreName(const char* name, WIN32_FIND_DATAW* data, size_t* length) {
  // ASCII names are copied unit by unit with no conversion. The loop stops at the first byte of
  // 0x80 or more, or after MAX_PATH units.
  size_t n = 0;
  while (name[n] != 0 && static_cast<unsigned char>(name[n]) < 0x80 && n < MAX_PATH) {
    data->cFileName[n] = static_cast<unsigned char>(name[n]);
    ++n;
  }
  // If anything is left (a non-ASCII byte, or MAX_PATH or more ASCII bytes), the whole name is
  // converted again by FromPosixPath, replacing the partial copy.
  if (name[n] != 0) {
    std::vector<unsigned short> wide = orv::platform::FromPosixPath(name);
    // The converted name plus its terminator must fit cFileName's MAX_PATH units, or the name is
    // not stored.
    if (wide.size() >= MAX_PATH) return false;
    std::memcpy(data->cFileName, wide.data(), wide.size() * sizeof(unsigned short));
    n = wide.size();
  }
  data->cFileName[n] = 0;
  *length = n;
  return true;
}

// Whether path text can hold the name: a '\' in it would read as a
// separator, naming another entry (or "..\.." leading out of the folder).
bool NameFitsPathText(const Search& search, const char* name) {
  if (std::strchr(name, '\\') == nullptr) return true;
  // The handler gets the raw entry bytes and the search folder. The entry is skipped whether or
  // not a handler is set.
  if (skipped_handler != nullptr) skipped_handler(skipped_context, search.folder.c_str(), name);
  return false;
}

FILETIME FileTimeOf(const struct timespec& t) {
  // 100-nanosecond intervals since 1601-01-01.
  constexpr long long kEpochDifference = 11644473600LL;
  // kEpochDifference is the number of seconds from 1601-01-01 to the 1970 Unix epoch. Example:
  // tv_sec 0 and tv_nsec 150 give 116444736000000000 + 1 ticks.
  long long ticks =
      (static_cast<long long>(t.tv_sec) + kEpochDifference) * 10000000LL + t.tv_nsec / 100;
  // Times before 1601 are clamped to 0 rather than wrapping in the unsigned halves.
  if (ticks < 0) ticks = 0;
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  out.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
  return out;
}

// Fills everything but the name for the entry `name` of the folder `dir_fd`.
// `type` is the entry's dirent type (DT_UNKNOWN when not known). False when
// the entry vanished meanwhile.
bool FillDetails(int dir_fd, const char* name, unsigned char type, bool type_only,
                 WIN32_FIND_DATAW* data) {
  // Clears every field before cFileName, so the name StoreName already wrote survives while sizes
  // and times start at zero. StoreName must therefore run first.
  std::memset(data, 0, offsetof(WIN32_FIND_DATAW, cFileName));
  data->cAlternateFileName[0] = 0;
  // The fast path makes no status read. It builds a writable folder or regular-file mode, so no
  // read-only bit comes out. Any type other than DT_DIR counts as a regular file.
  if (type_only && type != DT_UNKNOWN && type != DT_LNK) {
    mode_t mode = type == DT_DIR ? (S_IFDIR | S_IWUSR) : (S_IFREG | S_IWUSR);
    data->dwFileAttributes = orv::platform::AttributesFromStatus(mode, false, name);
    return true;
  }
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW describes a link itself. A failed read, such as for an entry deleted since
  // readdir, makes the caller skip the entry.
  if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool leads_to_folder = false;
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    // This second read follows the link only to learn whether it leads to a folder. A broken link
    // just leaves leads_to_folder false.
    leads_to_folder = fstatat(dir_fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
  }
  data->dwFileAttributes = orv::platform::AttributesFromStatus(st.st_mode, leads_to_folder, name);
  if (type_only) {
    // Type-only results drop the read-only bit to agree with the fast path. An attribute word
    // emptied by that becomes FILE_ATTRIBUTE_NORMAL.
    data->dwFileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (data->dwFileAttributes == 0) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    return true;
  }
  // The creation time is filled from st_mtim, the same value as the last write time.
  data->ftCreationTime = FileTimeOf(st.st_mtim);
  data->ftLastAccessTime = FileTimeOf(st.st_atim);
  data->ftLastWriteTime = FileTimeOf(st.st_mtim);
  // Only regular files get a size. Folders, links and other types keep the zero from the memset.
  if (S_ISREG(st.st_mode)) {
    auto size = static_cast<unsigned long long>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
  }
  return true;
}

// The next entry of a folder search that matches; false at the end.
bool NextEntry(Search* search, WIN32_FIND_DATAW* data) {
  int fd = dirfd(search->dir);
  for (;;) {
    // errno is cleared before readdir so that a null result can be told apart: the end of the
    // folder leaves errno 0, while a read error sets it.
    errno = 0;
    dirent* entry = readdir(search->dir);
    if (entry == nullptr) return false;
    // The '\\' check runs before conversion and matching, so every such entry reaches the handler
    // even if the pattern would not have matched it.
    if (!NameFitsPathText(*search, entry->d_name)) continue;
    size_t length = 0;
    if (!StoreName(entry->d_name, data, &length)) continue;
    if (!Matches(*search, data->cFileName, length)) continue;
    if (!FillDetails(fd, entry->d_name, entry->d_type, search->type_only, data)) continue;
    return true;
  }
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

bool HasWildcards(const std::vector<unsigned short>& text) {
  for (unsigned short unit : text) {
    if (unit == '*' || unit == '?') return true;
  }
  return false;
}

}  // namespace

HANDLE FindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, void* data,
                        FINDEX_SEARCH_OPS search_op, void* filter, DWORD flags) {
  auto* out = static_cast<WIN32_FIND_DATAW*>(data);
  // Any level, operation or filter beyond what is handled here fails with ERROR_INVALID_PARAMETER.
  if (pattern == nullptr || out == nullptr || filter != nullptr ||
      search_op != FindExSearchNameMatch ||
      (level != FindExInfoStandard && level != FindExInfoBasic)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  size_t length = orv::platform::UnitLength(pattern);
  // split ends just after the last '\\' or '/', or is 0 when there is none. For example,
  // "d\\*.txt" gives split 2 and last "*.txt".
  size_t split = length;
  while (split > 0 && pattern[split - 1] != '\\' && pattern[split - 1] != '/') --split;
  std::vector<unsigned short> last(pattern + split, pattern + length);
  if (last.empty()) return Fail(ERROR_FILE_NOT_FOUND);

  // nothrow new turns an allocation failure into ERROR_NOT_ENOUGH_MEMORY. unique_ptr frees the
  // Search on every early return.
  std::unique_ptr<Search> search(new (std::nothrow) Search);
  if (search == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  search->case_sensitive = (flags & FIND_FIRST_EX_CASE_SENSITIVE) != 0;
  search->type_only = (flags & FIND_FIRST_EX_ENTRY_TYPE_ONLY) != 0;

  if (!HasWildcards(last)) {
    // One named entry: described without following a final link.
    std::string posix = orv::platform::ToPosixPath(pattern, length);
    // With no separator the folder is the current directory. Otherwise the folder text keeps its
    // trailing separator.
    std::string folder = split == 0 ? std::string(".") : orv::platform::ToPosixPath(pattern, split);
    std::string name = orv::platform::ToPosixPath(last.data(), last.size());
    orv::platform::ScopedFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t stored = 0;
    bool found = dir && StoreName(name.c_str(), out, &stored) &&
                 FillDetails(dir.get(), name.c_str(), DT_UNKNOWN, search->type_only, out);
    // errno is captured right after the open and status read, before later calls can overwrite it.
    int error = errno;
    if (!found) {
      // A folder that cannot be opened reports ERROR_PATH_NOT_FOUND, whatever errno says.
      if (!dir) return Fail(ERROR_PATH_NOT_FOUND);
      // A missing entry is classified by MissingPathError on the whole POSIX path. Any other errno
      // is mapped directly.
      return Fail(error == ENOENT ? orv::platform::MissingPathError(posix)
                                  : orv::platform::ErrorFromErrno(error));
    }
    SetLastError(ERROR_SUCCESS);
    // The Search keeps a null dir, so FindNextFileW on it ends at once.
    return search.release();
  }

  search->pattern = std::move(last);
  static const unsigned short kStarDotStar[] = {'*', '.', '*'};
  search->match_all = (search->pattern.size() == 1 && search->pattern[0] == '*') ||
                      (search->pattern.size() == 3 &&
                       std::memcmp(search->pattern.data(), kStarDotStar, sizeof kStarDotStar) == 0);
  std::string folder = split == 0 ? std::string(".") : orv::platform::ToPosixPath(pattern, split);
  // Empty folder text is treated as a missing folder, without calling open.
  orv::platform::ScopedFd fd(folder.empty() ? -1
                                             : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    int error = folder.empty() ? ENOENT : errno;
    // ENOTDIR covers a folder part that names a file, as in "file\\*.*".
    if (error == ENOENT || error == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(orv::platform::ErrorFromErrno(error));
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes were trimmed just above, keeping a lone "/", so the folder path the skip
  // handler receives has no trailing separator.
  search->folder = std::move(folder);
  // fdopendir takes over the descriptor only on success, so ScopedFd keeps it, and closes it on
  // failure, until then.
  search->dir = fdopendir(fd.get());
  if (search->dir == nullptr) return Fail(orv::platform::ErrorFromErrno(errno));
  fd.release();  // the stream owns it now
  // When no first entry is found, the stream is closed and no handle is returned. errno 0 means
  // the whole folder was read without a match.
  if (!NextEntry(search.get(), out)) {
    int error = errno;
    closedir(search->dir);
    return Fail(error != 0 ? orv::platform::ErrorFromErrno(error) : ERROR_FILE_NOT_FOUND);
  }
  SetLastError(ERROR_SUCCESS);
  return search.release();
}

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data) {
  return FindFirstFileExW(pattern, FindExInfoStandard, data, FindExSearchNameMatch, nullptr, 0);
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || data == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* search = static_cast<Search*>(handle);
  if (search->dir == nullptr || !NextEntry(search, data)) {
    // A one-entry search has no stream and ends with ERROR_NO_MORE_FILES. Otherwise the errno left
    // by readdir separates a read error from the end.
    int error = search->dir == nullptr ? 0 : errno;
    SetLastError(error != 0 ? orv::platform::ErrorFromErrno(error) : ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

namespace orv::platform {
// Replaces the calling thread's previous handler and context. Null turns reporting off.
void SetSkippedEntryHandler(SkippedEntryHandler handler, void* context) {
  skipped_handler = handler;
  skipped_context = context;
}
}  // namespace orv::platform

BOOL FindClose(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* search = static_cast<Search*>(handle);
  // One-entry searches have no stream to close.
  if (search->dir != nullptr) closedir(search->dir);
  delete search;
  return TRUE;
}
