/*
 * Checks the executable-path override and the cut-and-report rule of GetModuleFileNameW. Also
 * checks that handles obtained by name, by address and from dlopen all resolve to the same module,
 * including libc.
 */
#include "platform/files/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/files/module_internal.h"
#include "testing/test_text.h"

namespace {

using orv::test_support::W;

std::u16string Wide(const std::string& posix) {
  std::vector<unsigned short> units = orv::platform::FromPosixPath(posix);
  return std::u16string(units.begin(), units.end());
}

std::u16string FileNameOf(HMODULE module, DWORD size = 4096) {
  // The buffer is one unit longer than `size` and filled with 0xFFFF. The result is the first `n`
  // units, where `n` is the count the call returned.
  std::vector<unsigned short> buffer(size + 1, 0xFFFF);
  DWORD n = GetModuleFileNameW(module, buffer.data(), size);
  return std::u16string(buffer.begin(), buffer.begin() + n);
}

class ExecutableSeam : public testing::Test {
 protected:
  // Runs even when an assertion ends the test early, so later tests see /proc/self/exe again.
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
};

TEST_F(ExecutableSeam, ExecutableIsProcSelfExeUnlessATestInstallsAPath) {
  char real[4096];
  // readlink gives no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", real, sizeof real);
  ASSERT_GT(n, 0);
  std::string exe(real, static_cast<size_t>(n));
  EXPECT_EQ(orv::platform::ExecutablePath(), exe);
  EXPECT_EQ(FileNameOf(nullptr), Wide(exe));
  EXPECT_EQ(FileNameOf(GetModuleHandleW(nullptr)), Wide(exe));

  orv::platform::SetExecutablePathForTesting("/opt/suite/bin/tool");
  EXPECT_EQ(FileNameOf(nullptr), u"\\opt\\suite\\bin\\tool");
  EXPECT_EQ(FileNameOf(GetModuleHandleW(nullptr)), u"\\opt\\suite\\bin\\tool");
  // "TOOL" matches the override's file name "tool" because names compare without regard to ASCII
  // case.
  EXPECT_EQ(GetModuleHandleW(W(u"TOOL")), GetModuleHandleW(nullptr));

  orv::platform::SetExecutablePathForTesting(nullptr);
  EXPECT_EQ(FileNameOf(nullptr), Wide(exe));
}

TEST_F(ExecutableSeam, CutsToTheCapacityAndSaysSo) {
  orv::platform::SetExecutablePathForTesting("/abcdef");
  unsigned short buffer[8];
  SetLastError(0);
  // Seven units plus the terminator fit exactly in eight, so the call returns 7 and clears the
  // last error.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 8), 7u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(buffer, buffer + 7), u"\\abcdef");
  EXPECT_EQ(buffer[7], 0);

  // With room for four, three units and the terminator are written. The full capacity is returned
  // as the sign of a cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 4), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buffer, buffer + 3), u"\\ab");
  EXPECT_EQ(buffer[3], 0);

  // Size 0 writes nothing and still reports a short buffer.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

int AFunctionOfTheExecutable() {
  return 7;
}

TEST(ModuleHandles, NameTheSameModuleWhicheverWayTheyAreObtained) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(orv::platform::ModuleHandleFromAddress(
                reinterpret_cast<const void*>(&AFunctionOfTheExecutable)),
            self);

  // RTLD_NOLOAD returns a handle only for a library already loaded, so this takes a reference to
  // the running libc without loading it again.
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  // getpid's address lies inside libc's mapping, so the lookup gives libc's base.
  HMODULE by_address = orv::platform::ModuleHandleFromAddress(dlsym(libc, "getpid"));
  ASSERT_NE(by_address, nullptr);
  EXPECT_NE(by_address, self);
  // The mixed-case name matches by file name only, with ASCII case ignored.
  EXPECT_EQ(GetModuleHandleW(W(u"LIBC.so.6")), by_address);
  std::u16string name = FileNameOf(by_address);
  EXPECT_NE(name.find(u"libc.so.6"), std::u16string::npos);
  // The handle dlopen gave names the same file.
  EXPECT_EQ(FileNameOf(reinterpret_cast<HMODULE>(libc)), name);
  // Drops the reference that the dlopen above took.
  dlclose(libc);
}

TEST(ModuleHandles, UnknownModulesAreNotFound) {
  static const int not_code = 0;
  EXPECT_EQ(GetModuleHandleW(W(u"no-such-module.so")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(orv::platform::ModuleHandleFromAddress(nullptr), nullptr);
  unsigned short buffer[16];
  // The test expects address 16 to lie in no module, so both the exact and the range lookups fail.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(16)), buffer, 16),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Data of the executable is inside its mapping too.
  EXPECT_EQ(orv::platform::ModuleHandleFromAddress(&not_code), GetModuleHandleW(nullptr));
}

}  // namespace
