// Creating folders with their parents, removing a folder with everything
// below it, and renaming folders. Paths are split at the backslash only.
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/files/attributes.h"
#include "platform/files/shell_file_operation.h"
#include "platform/files/tree_removal.h"

namespace {

// True when `text` holds a zero unit inside its length: such text would name
// a different, shorter path at the platform's boundary.
bool HasEmbeddedZero(const CString& text) {
  const unsigned short* units = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) {
    if (units[i] == 0) return true;
  }
  return false;
}

// `path` in the list form of the shell's operations: the name, then two zeros.
std::vector<unsigned short> NameList(const CString& path) {
  const unsigned short* units = path.GetString();
  std::vector<unsigned short> list(units, units + path.GetLength());
  list.push_back(0);
  list.push_back(0);
  return list;
}

}  // namespace

int COrvUtility::CreateAllDirectories(CString path) {
  if (path.IsEmpty()) return 0;
  if (path[path.GetLength() - 1] == '\\') path = path.Left(path.GetLength() - 1);
  if (GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES) return 1;
  int slash = path.ReverseFind('\\');
  CreateAllDirectories(slash < 0 ? CString() : path.Left(slash));
  return ::CreateDirectoryW(path.GetString(), nullptr);
}

int COrvUtility::CreateAllDirectoriesEx(const char* path) {
  return MakeSureDirectoryPathExists(path);
}

int COrvUtility::RemoveDirectoryW(CString path) {
  if (path.IsEmpty() || HasEmbeddedZero(path)) return 0;
  orv::platform::TreeRemovalStop stop;
  BOOL removed = orv::platform::RemoveDirectoryTree(path.GetString(), &stop);
  if (stop.error != 0) {
    CFileException::ThrowOsError(static_cast<LONG>(stop.error),
                                 CString(stop.file.data(), static_cast<int>(stop.file.size())));
  }
  return removed;
}

int COrvUtility::ReNameFolder(const CString& from, const CString& to) {
  if (HasEmbeddedZero(from) || HasEmbeddedZero(to)) return 0;
  std::vector<unsigned short> source = NameList(from);
  std::vector<unsigned short> target = NameList(to);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_RENAME;
  operation.pFrom = source.data();
  operation.pTo = target.data();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  return SHFileOperationW(&operation) == 0 ? 1 : 0;
}
