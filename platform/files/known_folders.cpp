/*
 * Resolves the current user's documents folder and hands it out as a heap record that
 * SHGetPathFromIDListW later turns into a 16-bit path. SHGetSpecialFolderLocation finds the home
 * folder, asks the user-dirs file for an override, falls back to home plus "/Documents", and packs
 * the result. The caller frees the record with CoTaskMemFree after reading it. The two entry
 * points share nothing but that record layout.
 */
#include "platform/files/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/memory.h"
#include "platform/core/path.h"

namespace {

// $HOME wins only when it is absolute. Otherwise the user database entry for the real user id is
// read into a 16 KiB scratch buffer. An empty string means neither gave an absolute folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

// The value of one shell assignment's right-hand side: double quotes and
// backslash escapes undone.
std::string Unquote(const std::string& value) {
  std::string out;
  bool quoted = false;
  // Quotes only toggle state and are dropped, and a backslash copies the next character whatever
  // it is, so "$HOME/My \"Docs\"" becomes $HOME/My "Docs". Outside quotes a space, tab or '#' ends
  // the value. A lone trailing backslash is kept as it stands.
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// XDG_DOCUMENTS_DIR as the user-dirs file sets it (the last assignment wins),
// resolved against `home`; empty when the file does not set a usable one.
std::string ConfiguredDocuments(const std::string& home) {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  std::string config = config_home != nullptr && config_home[0] == '/' ? std::string(config_home)
                                                                       : home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  std::string result;
  // Every matching line overwrites `result`, so the last usable assignment wins. Unusable ones
  // (relative, or "$HOMEX/y" where the character after $HOME is not '/') leave the earlier value.
  // A missing file just reads no lines.
  while (std::getline(file, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line.erase(0, start);
    if (line.compare(0, 7, "export ") == 0) line.erase(0, 7);
    static const char kKey[] = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, sizeof kKey - 1, kKey) != 0) continue;
    std::string value = Unquote(line.substr(sizeof kKey - 1));
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      result = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      result = value;
    }
  }
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
  if (list == nullptr) return E_INVALIDARG;
  *list = nullptr;
  if (csidl != CSIDL_PERSONAL) return E_NOTIMPL;
  std::string home = HomeFolder();
  if (home.empty()) return E_FAIL;
  std::string folder = ConfiguredDocuments(home);
  // A home of "/" contributes nothing, so the fallback is "/Documents" rather than "//Documents".
  if (folder.empty()) folder = (home == "/" ? std::string() : home) + "/Documents";
  // The record: the path's length (32 bits), then its UTF-8 bytes and a zero.
  uint32_t length = static_cast<uint32_t>(folder.size());
  // Four bytes of length, then the path, then its terminating zero: for "/home/u/Documents" (17
  // bytes) that is 22 bytes.
  auto* record = static_cast<char*>(CoTaskMemAlloc(sizeof length + folder.size() + 1));
  if (record == nullptr) return E_OUTOFMEMORY;
  std::memcpy(record, &length, sizeof length);
  std::memcpy(record + sizeof length, folder.c_str(), folder.size() + 1);
  *list = reinterpret_cast<LPITEMIDLIST>(record);
  return S_OK;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (path == nullptr) return FALSE;
  // The output is emptied before the null-record check, so every FALSE return leaves an empty
  // string.
  path[0] = 0;
  if (list == nullptr) return FALSE;
  const auto* record = reinterpret_cast<const char*>(list);
  uint32_t length = 0;
  std::memcpy(&length, record, sizeof length);
  std::vector<unsigned short> wide =
      orv::platform::FromPosixPath(std::string(record + sizeof length, length));
  // One unit must stay free for the terminator, so a path of MAX_PATH units or more is refused
  // rather than cut.
  if (wide.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, wide.data(), wide.size() * sizeof(unsigned short));
  path[wide.size()] = 0;
  return TRUE;
}
