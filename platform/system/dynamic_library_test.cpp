/*
 * Tests the library wrappers on the C library the test process already runs with. dladdr finds
 * that file, so no extra shared object is needed. Paths are widened to 16-bit text by Wide. The
 * cases cover absolute loads, backslash separators, and refused paths with their last-error codes.
 */
#include "platform/system/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"

namespace {

// Widens each byte to one 16-bit unit and appends the terminator. This is only correct for ASCII
// text, which every path here is.
std::vector<unsigned short> Wide(const std::string& text) {
  std::vector<unsigned short> wide(text.begin(), text.end());
  wide.push_back(0);
  return wide;
}

// The absolute path of the C library this process runs with.
std::string LibcPath() {
  Dl_info info{};
  // dladdr names the file that holds strerror. The result is an empty string when it cannot tell.
  if (dladdr(reinterpret_cast<void*>(&strerror), &info) == 0 || info.dli_fname == nullptr) {
    return std::string();
  }
  return info.dli_fname;
}

TEST(DynamicLibraryTest, LoadsByAbsolutePathAndFindsExports) {
  std::string path = LibcPath();
  if (path.empty() || path[0] != '/') GTEST_SKIP() << "the C library's path is unknown";
  HMODULE module = LoadLibraryW(Wide(path).data());
  ASSERT_NE(module, nullptr);
  // The C library is already loaded, so dlopen hands back that same library, and the looked-up
  // address must equal the strerror the process already calls.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "strerror")),
            reinterpret_cast<void*>(&strerror));
  EXPECT_EQ(GetProcAddress(module, "NoSuchExportAnywhere"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(FreeLibrary(module), 0);
}

TEST(DynamicLibraryTest, BackslashesReachTheFileSystemAsSlashes) {
  std::string path = LibcPath();
  if (path.empty() || path[0] != '/') GTEST_SKIP() << "the C library's path is unknown";
  // Turns every '/' into '\\', so the load succeeds only if LoadLibraryW converts them back.
  for (char& c : path) c = c == '/' ? '\\' : c;
  HMODULE module = LoadLibraryW(Wide(path).data());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FreeLibrary(module), 0);
}

TEST(DynamicLibraryTest, RefusesWhatItCannotLoad) {
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"", ERROR_INVALID_PARAMETER},
      {"libc.so.6", ERROR_INVALID_PARAMETER},  // a bare name would use the search path
      {"./libc.so.6", ERROR_INVALID_PARAMETER},
      {"/no/such/folder/DiskID.dll", ERROR_MOD_NOT_FOUND},
      {"/etc/hostname", ERROR_MOD_NOT_FOUND},  // not a shared object
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing the last error first shows that each failure sets its own code.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Wide(c.path).data()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A null path must also be refused without loading anything.
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "strerror"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(FreeLibrary(nullptr), 0);
}

}  // namespace
