// Test helper: a temporary folder tree that a test builds, inspects and that
// is removed (write bits restored first) when the helper goes.
#ifndef ORV_TESTING_TEST_TREE_H_
#define ORV_TESTING_TEST_TREE_H_

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include "testing/temp_folder.h"

namespace orv::test_support {

class TestTree {
 public:
  TestTree() = default;
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  // The POSIX path of `relative` ('/' separated) inside the tree.
  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? folder_.path() : folder_.Path(relative);
  }
  // The same with every '/' turned into '\', as the library writes paths.
  std::string Backslashed(const std::string& relative = "") const {
    std::string path = Path(relative);
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  void Folder(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
  }
  void File(const std::string& relative, const std::string& content = "x",
            mode_t mode = 0644) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << content;
    chmod(Path(relative).c_str(), mode);
  }
  void Link(const std::string& target, const std::string& relative) const {
    EXPECT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
  }
  // True when something (a dangling link too) is at `relative`.
  bool Has(const std::string& relative) const {
    struct stat st {};
    return lstat(Path(relative).c_str(), &st) == 0;
  }

 private:
  orv::test_support::TempFolder folder_{"orv_files"};
};

}  // namespace orv::test_support

#endif  // ORV_TESTING_TEST_TREE_H_
