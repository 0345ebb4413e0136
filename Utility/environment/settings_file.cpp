// The host application's settings file beside its executable, and the feature
// switch in the suite's configuration folder. Every call derives the paths
// anew and goes through the platform's profile calls, which lock and replace
// the file atomically; nothing is cached here.
#include "Utility/OrvUtility.h"
#include "framework/file.h"
#include "platform/core/file_io.h"
#include "platform/files/module.h"
#include "platform/profile/private_profile.h"

namespace {

// Text values are read with the platform's path capacity, terminator included.
constexpr DWORD kValueCapacity = MAX_PATH;

CString ReadProfileText(const CString& section, const CString& key, const CString& fallback,
                        const CString& path) {
  CString value;
  unsigned short* buffer = value.GetBuffer(kValueCapacity);
  DWORD length =
      GetPrivateProfileStringW(section.GetString(), key.GetString(), fallback.GetString(), buffer,
                               kValueCapacity, path.GetString());
  value.ReleaseBuffer(static_cast<int>(length));
  return value;
}

}  // namespace

CString COrvUtility::GetAppIniPath() {
  CString name = GetModuleName(GetModuleHandleW(nullptr));
  // Without the executable's name there is no settings file to speak of; an
  // empty path keeps every caller on its defaults instead of a file at "\.ini".
  if (name.IsEmpty()) return CString();
  CString path = GetModulePath() + u"\\" + name;
  // "Tool.exe" gives "Tool.ini" (every ".exe" of the path replaced, as it always
  // was); an executable without ".exe" in its name gets ".ini" appended, so the
  // settings path never names the executable itself.
  if (name.Find(u".exe") >= 0) {
    path.Replace(CString(u".exe"), CString(u".ini"));
  } else {
    path += u".ini";
  }
  if (!PathFileExistsW(path.GetString())) {
    // Created without truncation: another thread or process may have created
    // and filled it since the check.
    CStdioFile file;
    if (file.Open(path.GetString(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) {
      file.Abort();
    }
  }
  return path;
}

int COrvUtility::GetAppIniKeyInt(CString section, CString key, int nDefault) {
  CString path = GetAppIniPath();
  if (!PathFileExistsW(path.GetString())) return nDefault;
  return static_cast<int>(
      GetPrivateProfileIntW(section.GetString(), key.GetString(), nDefault, path.GetString()));
}

CString COrvUtility::GetAppIniKeyString(CString section, CString key, CString strDefault) {
  CString path = GetAppIniPath();
  if (!PathFileExistsW(path.GetString())) return strDefault;
  return ReadProfileText(section, key, strDefault, path);
}

int COrvUtility::SetAppIniPathKeyString(CString section, CString key, CString strPath) {
  if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != '\\') strPath += u"\\";
  CString path = GetAppIniPath();
  if (!PathFileExistsW(path.GetString())) return 0;
  return WritePrivateProfileStringW(section.GetString(), key.GetString(), strPath.GetString(),
                                    path.GetString())
             ? 1
             : 0;
}

int COrvUtility::IsThirdPartyCommunication() {
  CString path;
  path.Format(u"%s%s", GetModuleUpperLevelPath().GetString(),
              u"\\Config\\OrvFunctionDiagramConfig.ini");
  if (!PathFileExistsW(path.GetString())) return 0;
  CString value = ReadProfileText(CString(u"ThirdParyCommunicationInterface"), CString(u"Visible"),
                                  CString(u"0"), path);
  return value == u"1" ? 1 : 0;
}
