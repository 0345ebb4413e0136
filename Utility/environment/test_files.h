// Test helper for the library's file tests: a fresh temporary folder that is
// removed afterwards, whole-file bytes, and path text as the library takes it.
// Header only; included by tests of several subsystems.
#ifndef ORV_UTILITY_ENVIRONMENT_TEST_FILES_H_
#define ORV_UTILITY_ENVIRONMENT_TEST_FILES_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/cstring.h"

namespace orv::utility::testing_files {

// A new folder below `base` (default: the test temporary folder), removed
// with everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix, const std::string& base = ::testing::TempDir()) {
    std::string pattern = base + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder from " << pattern;
    }
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // The folder's POSIX path, without a trailing '/'.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The library's path text for an ASCII POSIX path: '/' becomes '\'.
inline CString LibPath(const std::string& posix) {
  std::u16string text;
  for (char c : posix) text.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  return CString(text);
}

inline std::u16string U16(const CString& text) {
  return std::u16string(text.GetString(), text.GetString() + text.GetLength());
}

}  // namespace orv::utility::testing_files

#endif  // ORV_UTILITY_ENVIRONMENT_TEST_FILES_H_
