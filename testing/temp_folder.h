// Test support shared by every layer's tests: a fresh temporary folder that
// goes with everything in it, and whole-file bytes. Header only; tests only.
#ifndef ORV_TESTING_TEMP_FOLDER_H_
#define ORV_TESTING_TEMP_FOLDER_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace orv::test_support {

// A new folder below `base` (default: the test temporary folder), named
// `<prefix>_XXXXXX`. When the object goes, the folder goes with everything
// in it; write and search bits are given back first, so files and folders a
// test made read-only go too. When the folder cannot be made, the test fails
// and path() is empty.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix, const std::string& base = ::testing::TempDir()) {
    std::string pattern = base + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder from " << pattern;
      return;
    }
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    chmod(path_.c_str(), 0700);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink()) chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  // The folder's POSIX path, without a trailing '/'.
  const std::string& path() const { return path_; }
  // The POSIX path of `name` ('/' separated) inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the file's bytes, creating it when missing.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_TEMP_FOLDER_H_
