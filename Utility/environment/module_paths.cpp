// Where the host application stands: its executable's folder and the folder
// above it, module file names, the documents folder, the help file and string
// resources. Nothing is cached; every call asks the platform afresh.
#include "Utility/OrvUtility.h"
#include "platform/core/memory.h"
#include "platform/files/known_folders.h"
#include "platform/files/module.h"
#include "platform/files/string_resource.h"

namespace {

// Module file names and resource texts are read with the platform's path
// capacity, terminator included.
constexpr int kCapacity = MAX_PATH;

// Paths on this system may be longer than the platform's path capacity: the
// buffer grows until the whole name fits, so a deep install folder is never cut
// into a wrong one.
constexpr int kLongestPath = 32768;

CString ModuleFileName(HMODULE module) {
  CString name;
  for (int capacity = kCapacity;; capacity *= 2) {
    unsigned short* buffer = name.GetBuffer(capacity);
    buffer[0] = 0;
    DWORD length = GetModuleFileNameW(module, buffer, static_cast<DWORD>(capacity));
    if (length < static_cast<DWORD>(capacity) || capacity >= kLongestPath) {
      if (length >= static_cast<DWORD>(capacity)) length = static_cast<DWORD>(capacity - 1);
      name.ReleaseBuffer(static_cast<int>(length));
      return name;
    }
  }
}

// The executable's full path with every "\.\" made one backslash, in a single
// left-to-right pass.
CString ExecutablePathText() {
  CString path = ModuleFileName(GetModuleHandleW(nullptr));
  path.Replace(CString(u"\\.\\"), CString(u"\\"));
  return path;
}

// The text before the last backslash; the text itself when it has none.
CString CutLastComponent(const CString& path) {
  int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Left(slash);
}

}  // namespace

CString COrvUtility::GetModulePath() {
  return CutLastComponent(ExecutablePathText());
}

CString COrvUtility::GetModuleUpperLevelPath() {
  return CutLastComponent(CutLastComponent(ExecutablePathText()));
}

CString COrvUtility::GetModuleName(HINSTANCE hModule) {
  return FileNameOnly(ModuleFileName(hModule));
}

CString COrvUtility::GetHelpFile() {
  CString help;
  help.Format(u"%s\\%s\\%s", GetModuleUpperLevelPath().GetString(), u"Help", u"TarnwickHelp.chm");
  return help;
}

CString COrvUtility::GetMyDocumentPath() {
  unsigned short buffer[kCapacity] = {0};
  LPITEMIDLIST list = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &list) == S_OK && list != nullptr) {
    SHGetPathFromIDListW(list, buffer);
    CoTaskMemFree(list);
  }
  return CString(buffer) + u"\\";
}

CString COrvUtility::GetStringFromResourceID(HINSTANCE hInstance, unsigned int nID) {
  unsigned short buffer[kCapacity] = {0};
  int length = LoadStringW(hInstance, nID, buffer, kCapacity);
  return CString(buffer, length > 0 ? length : 0);
}
