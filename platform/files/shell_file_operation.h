// The shell's file operation record and SHFileOperationW, of which this
// platform carries the rename.
//
// A rename never replaces what already exists at the new path: it fails
// instead (renameat2 with RENAME_NOREPLACE), so a folder or file can never be
// lost by renaming another one onto it. No dialog is ever shown.
#ifndef ORV_PLATFORM_FILES_SHELL_FILE_OPERATION_H_
#define ORV_PLATFORM_FILES_SHELL_FILE_OPERATION_H_

#include "platform/core/win_types.h"

typedef WORD FILEOP_FLAGS;

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // zero-terminated names, ended by an empty one
  LPCWSTR pTo;    // the same
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// Carries out `operation`. FO_RENAME renames the one name of pFrom to the one
// name of pTo (either separator; the new path's folder must exist; a link is
// renamed as the link). Returns 0 on success, otherwise the platform's error
// number: ERROR_ALREADY_EXISTS when something is at the new path,
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND, ERROR_INVALID_PARAMETER for an
// empty name, more than one name, or a folder renamed into itself, and
// ERROR_CALL_NOT_IMPLEMENTED for the other operations. The flags are accepted
// and change nothing; fAnyOperationsAborted is set to FALSE.
ORV_PLATFORM_API int SHFileOperationW(LPSHFILEOPSTRUCTW operation);

#endif  // ORV_PLATFORM_FILES_SHELL_FILE_OPERATION_H_
