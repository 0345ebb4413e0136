// The user's special folders: SHGetSpecialFolderLocation and
// SHGetPathFromIDListW, of which this platform knows the documents folder.
//
// The documents folder is the one the desktop's user-dirs configuration names
// (XDG_DOCUMENTS_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs), else ~/Documents. The home folder is $HOME, else
// the user database's entry. The folder need not exist.
#ifndef ORV_PLATFORM_FILES_KNOWN_FOLDERS_H_
#define ORV_PLATFORM_FILES_KNOWN_FOLDERS_H_

#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

// An item list: an opaque record naming one folder, in task memory.
struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define E_NOTIMPL ((HRESULT)0x80004001L)

// Stores into `*list` a new item list for the special folder `csidl` and
// returns S_OK; the caller releases it with CoTaskMemFree. `owner` is ignored.
// Returns E_NOTIMPL for a folder this platform does not know, E_FAIL when the
// home folder cannot be found, E_OUTOFMEMORY, or E_INVALIDARG for a null
// `list`; `*list` is then null. Reads the environment and the file system.
ORV_PLATFORM_API HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);

// Writes the folder's path (16-bit, '\' separated, no trailing separator)
// into `path`, which holds MAX_PATH units; returns nonzero, or 0 with `path`
// emptied when `list` is null or the path does not fit.
ORV_PLATFORM_API BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);

#endif  // ORV_PLATFORM_FILES_KNOWN_FOLDERS_H_
