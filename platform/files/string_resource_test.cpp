/*
 * Registers tables under the executable and reads them back through LoadStringW. The tests check
 * cutting to the buffer, the later duplicate winning, empty and missing ids, the size-0 pointer
 * form, and every handle form reaching the same table. TearDown removes the executable's table
 * after each test.
 */
#include "platform/files/string_resource.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/test_text.h"

namespace {

using orv::platform::StringResource;
using orv::test_support::U16;

class StringTables : public testing::Test {
 protected:
  void TearDown() override { orv::platform::UnregisterStringTable(nullptr); }
};

TEST_F(StringTables, LoadsCutsAndMissesAsThePlatformDoes) {
  std::u16string long_text(300, u'x');
  // Id 1 appears twice, so "Ready twice" must win; ids 3 and 4 hold empty texts, and id 5 is never
  // registered.
  const StringResource table[] = {
      {1, u"Ready"}, {2, long_text.c_str()}, {3, u""}, {4, nullptr}, {1, u"Ready twice"}};
  ASSERT_TRUE(orv::platform::RegisterStringTable(nullptr, table, 5));

  unsigned short buffer[260];
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 260), 11);
  EXPECT_EQ(U16(buffer), u"Ready twice");
  // 300 units into 260: 259 are copied and the terminator takes the last slot.
  EXPECT_EQ(LoadStringW(nullptr, 2, buffer, 260), 259);
  EXPECT_EQ(U16(buffer), long_text.substr(0, 259));
  for (UINT missing : {3u, 4u, 5u}) {
    SCOPED_TRACE(missing);
    // The 'z' proves that a failed lookup clears the buffer instead of leaving it alone.
    buffer[0] = 'z';
    EXPECT_EQ(LoadStringW(nullptr, missing, buffer, 260), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  // Size 0: a pointer to the module's own copy.
  const unsigned short* own = nullptr;
  // With size 0 the buffer is the address of `own`, which receives the stored copy; the full 300
  // is returned, uncut.
  EXPECT_EQ(LoadStringW(nullptr, 2, reinterpret_cast<LPWSTR>(&own), 0), 300);
  EXPECT_EQ(U16(own), long_text);
  EXPECT_EQ(LoadStringW(nullptr, 1, nullptr, 10), 0);
}

TEST_F(StringTables, EveryFormOfTheHandleFindsTheTable) {
  static const StringResource table[] = {{7, u"seven"}};  // inside the executable
  HMODULE self = orv::platform::ModuleHandleFromAddress(table);
  ASSERT_TRUE(orv::platform::RegisterStringTable(self, table, 1));
  unsigned short buffer[16];
  // A null handle, GetModuleHandleW(nullptr) and an address inside the table must all reach the
  // one registered table.
  EXPECT_EQ(LoadStringW(nullptr, 7, buffer, 16), 5);
  EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 7, buffer, 16), 5);
  EXPECT_EQ(
      LoadStringW(reinterpret_cast<HINSTANCE>(const_cast<StringResource*>(table)), 7, buffer, 16),
      5);
  // Another module has its own (here: no) table.
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD only returns libc if it is already loaded; it is used here as a module that has no
  // table.
  ASSERT_NE(libc, nullptr);
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(libc), 7, buffer, 16), 0);
  // This drops the reference that dlopen took.
  dlclose(libc);
  orv::platform::UnregisterStringTable(self);
  EXPECT_EQ(LoadStringW(nullptr, 7, buffer, 16), 0);
  // A small integer cast to a handle names no loaded module, so registration is refused.
  EXPECT_FALSE(orv::platform::RegisterStringTable(
      reinterpret_cast<HMODULE>(static_cast<uintptr_t>(16)), table, 1));
}

}  // namespace
