#include "platform/core/path.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/error_codes.h"

namespace orv::platform {

std::string ToPosixPath(const unsigned short* path, size_t length) {
  std::string out;
  if (path == nullptr || length == 0) return out;
  // Most paths are ASCII: they need no converter.
  out.resize(length);
  for (size_t i = 0; i < length; ++i) {
    unsigned short unit = path[i];
    if (unit >= 0x80) {
      out.clear();
      break;
    }
    out[i] = unit == '\\' ? '/' : static_cast<char>(unit);
  }
  if (!out.empty()) return out;
  WideToMultiByte(CP_UTF8, path, length, out);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string ToPosixPath(const unsigned short* path) {
  if (path == nullptr) return std::string();
  size_t n = 0;
  while (path[n] != 0) ++n;
  return ToPosixPath(path, n);
}

std::vector<unsigned short> FromPosixPath(const std::string& path) {
  std::vector<unsigned short> wide;
  MultiByteToWide(CP_UTF8, path.data(), path.size(), wide);
  for (auto& unit : wide) {
    if (unit == '/') unit = '\\';
  }
  return wide;
}

DWORD MissingPathError(const std::string& posix_path) {
  size_t end = posix_path.find_last_not_of('/');
  if (end == std::string::npos) return ERROR_FILE_NOT_FOUND;
  size_t slash = posix_path.rfind('/', end);
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  std::string parent = slash == 0 ? std::string("/") : posix_path.substr(0, slash);
  struct stat st{};
  bool folder = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace orv::platform
