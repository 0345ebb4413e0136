// Enumerating the entries of one folder: FindFirstFileW, FindNextFileW,
// FindClose, and FindFirstFileExW with a faster entry-type-only mode.
//
// The pattern is a path whose last component may hold the wildcards '*' (any
// run of characters) and '?' (one character), matched without regard to ASCII
// case; "*" and "*.*" match every name. A last component without wildcards
// finds that one entry. Entries come in the order the file system gives them,
// "." and ".." included. A symbolic link is an entry of its own:
// FILE_ATTRIBUTE_REPARSE_POINT, plus FILE_ATTRIBUTE_DIRECTORY when it leads to
// a folder (see attributes.h); nothing here descends into anything. Names are
// reported as platform/core/path.h maps them (bytes that are not UTF-8 as
// U+DC80..U+DCFF). An entry whose name holds '\' is skipped: path text would
// read it as a separator and so name another entry (a file "a\b.txt" would
// read as "a", then "b.txt"; a folder "..\.." would lead out of the folder).
//
// A search handle belongs to the caller, who closes it with FindClose. One
// handle must not be used by two threads at once; distinct handles are
// independent.
#ifndef ORV_PLATFORM_FILES_FIND_FILE_H_
#define ORV_PLATFORM_FILES_FIND_FILE_H_

#include "platform/core/file_io.h"
#include "platform/core/win_types.h"

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef enum _FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1 } FINDEX_INFO_LEVELS;
typedef enum _FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0 } FINDEX_SEARCH_OPS;

#define FIND_FIRST_EX_CASE_SENSITIVE 0x00000001u
#define FIND_FIRST_EX_LARGE_FETCH 0x00000002u
// Flag of our own: fill only dwFileAttributes and cFileName, from what the
// folder entry itself tells (FILE_ATTRIBUTE_DIRECTORY, _REPARSE_POINT, _HIDDEN,
// else _NORMAL; never _READONLY), leaving sizes and times zero. Spares one
// status read per entry; links and entries of unknown type are still read.
#define FIND_FIRST_EX_ENTRY_TYPE_ONLY 0x80000000u

// Opens a search and returns the first matching entry in `*data`. Returns
// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND when the folder is missing or
// is not a folder, ERROR_FILE_NOT_FOUND when nothing matches, ERROR_ACCESS_DENIED
// when it cannot be read. cAlternateFileName is always empty. Names that do not
// fit cFileName (never on this platform's file systems) are skipped.
ORV_PLATFORM_API HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// The same, with `level` (both levels fill every field here), `search` =
// FindExSearchNameMatch, `filter` null, and `flags` from the FIND_FIRST_EX_
// values.
ORV_PLATFORM_API HANDLE FindFirstFileExW(LPCWSTR pattern, FINDEX_INFO_LEVELS level, void* data,
                                         FINDEX_SEARCH_OPS search, void* filter, DWORD flags);
// The next matching entry; 0 with ERROR_NO_MORE_FILES when none is left.
ORV_PLATFORM_API BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
// Ends a search and releases its handle.
ORV_PLATFORM_API BOOL FindClose(HANDLE search);

namespace orv::platform {
// Told of each entry a search skips because path text cannot hold its name:
// `folder` is the searched folder's POSIX path, `name` the entry's raw name
// (both valid only during the call). Called on the searching thread, from
// within FindFirstFileW/FindFirstFileExW/FindNextFileW.
using SkippedEntryHandler = void (*)(void* context, const char* folder, const char* name);
// Installs `handler` (null: none) with its `context` for the searches the
// calling thread makes from now on; other threads are not affected.
ORV_PLATFORM_API void SetSkippedEntryHandler(SkippedEntryHandler handler, void* context);
}  // namespace orv::platform

#endif  // ORV_PLATFORM_FILES_FIND_FILE_H_
