// Walking a key's values by increasing index while the key changes: what the
// walk sees when another process adds, rewrites or removes values between two
// calls, and walks of one key through several handles at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "testing/registry_fixture.h"

namespace {

using orv::test_support::FromUnits;
using orv::test_support::RegistryFolderTest;
using orv::test_support::ValueNames;
using Wide = orv::test_support::W;
using orv::test_support::WriteNumber;

const Wide kKey(u"Software\\Walk");

HKEY OpenWalked() {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  return key;
}

std::u16string Name(int i) {
  std::string ascii = "v" + std::to_string(i);
  return std::u16string(ascii.begin(), ascii.end());
}

// The name at `index`, or "" with the status in *error.
std::u16string At(HKEY key, DWORD index, LONG* error = nullptr) {
  unsigned short name[64];
  DWORD length = 64;
  LONG status = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
  if (error != nullptr) *error = status;
  return status == ERROR_SUCCESS ? FromUnits(name, length) : std::u16string();
}

// Runs `body` in a child process, which opens its own connection.
void InAnotherProcess(void (*body)()) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class RegistryWalkTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    key_ = OpenWalked();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(WriteNumber(key_, Wide(Name(i)), i), ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegistryFolderTest::TearDown();
  }
  HKEY key_ = nullptr;
};

// Removes v1, v3 (behind the walk) and v6 (ahead of it), rewrites v5 and
// adds v10 through a handle of its own.
void ChangeKey() {
  HKEY key = OpenWalked();
  bool ok = RegDeleteValueW(key, Wide(u"v1")) == 0 && RegDeleteValueW(key, Wide(u"v3")) == 0 &&
            RegDeleteValueW(key, Wide(u"v6")) == 0 && WriteNumber(key, Wide(u"v5"), 50) == 0 &&
            WriteNumber(key, Wide(u"v10"), 10) == 0;
  RegCloseKey(key);
  if (!ok) _exit(1);
}

// The names given from `index` on until the walk ends.
std::vector<std::u16string> Rest(HKEY key, DWORD index, std::vector<std::u16string> seen) {
  LONG error = ERROR_SUCCESS;
  for (;; ++index) {
    std::u16string name = At(key, index, &error);
    if (error != ERROR_SUCCESS) break;
    seen.push_back(name);
  }
  EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
  return seen;
}

// Changes made through this process are seen at the next call: the walk
// continues after the value it was last given, never skipping or repeating a
// value; a value removed before the walk reaches it is not seen; a value
// created meanwhile is seen at the end; a rewritten value keeps its place.
TEST_F(RegistryWalkTest, ChangesOfThisProcessAreSeenAtTheNextCall) {
  std::vector<std::u16string> seen;
  for (DWORD index = 0; index < 4; ++index) seen.push_back(At(key_, index));
  ChangeKey();
  EXPECT_EQ(Rest(key_, 4, seen), (std::vector<std::u16string>{u"v0", u"v1", u"v2", u"v3", u"v4",
                                                              u"v5", u"v7", u"v8", u"v9", u"v10"}));
  // A walk started afresh sees the key as it is now.
  EXPECT_EQ(ValueNames(key_), (std::vector<std::u16string>{u"v0", u"v2", u"v4", u"v5", u"v7",
                                                           u"v8", u"v9", u"v10"}));
}

// Another process's changes are seen once the walk passes what it read ahead:
// it still never skips or repeats a value that exists throughout.
TEST_F(RegistryWalkTest, ChangesOfAnotherProcessAreSeenPastTheReadAhead) {
  for (int i = 10; i < 400; ++i) ASSERT_EQ(WriteNumber(key_, Wide(Name(i)), i), ERROR_SUCCESS);
  std::vector<std::u16string> seen;
  for (DWORD index = 0; index < 4; ++index) seen.push_back(At(key_, index));
  InAnotherProcess([] {
    HKEY key = OpenWalked();
    bool ok = RegDeleteValueW(key, Wide(u"v1")) == 0 && RegDeleteValueW(key, Wide(u"v6")) == 0 &&
              RegDeleteValueW(key, Wide(u"v300")) == 0 &&
              WriteNumber(key, Wide(u"v400"), 400) == 0;
    RegCloseKey(key);
    if (!ok) _exit(1);
  });
  seen = Rest(key_, 4, seen);
  // v6 was read ahead before it was removed: it may or may not be given.
  std::erase(seen, u"v6");
  std::vector<std::u16string> expected;
  for (int i = 0; i <= 400; ++i) {
    if (i != 6 && i != 300) expected.push_back(Name(i));
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(RegistryWalkTest, ValueCreatedInTheRowOfTheLastOneGivenIsSeen) {
  // The last value's row is free again once it is removed, and the store may
  // give it to the next new value.
  for (DWORD index = 0; index < 10; ++index) At(key_, index);
  InAnotherProcess([] {
    HKEY key = OpenWalked();
    bool ok = RegDeleteValueW(key, Wide(u"v9")) == 0 && WriteNumber(key, Wide(u"new"), 1) == 0;
    RegCloseKey(key);
    if (!ok) _exit(1);
  });
  EXPECT_EQ(At(key_, 10), u"new");
  LONG error = ERROR_SUCCESS;
  At(key_, 11, &error);
  EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryWalkTest, RepeatedAndOutOfOrderIndexes) {
  struct Step {
    DWORD index;
    const char16_t* expected;
  };
  // The same index twice (a caller retrying with a larger buffer), a jump
  // forward, a step back and a restart all answer by position.
  const Step steps[] = {{0, u"v0"}, {1, u"v1"}, {1, u"v1"}, {2, u"v2"}, {7, u"v7"},
                        {8, u"v8"}, {3, u"v3"}, {0, u"v0"}, {9, u"v9"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.index);
    EXPECT_EQ(At(key_, step.index), step.expected);
  }
  LONG error = ERROR_SUCCESS;
  At(key_, 10, &error);
  EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);

  // A name that does not fit is reported, and the same index then gives it.
  unsigned short name[4];
  DWORD length = 2;
  EXPECT_EQ(RegEnumValueW(key_, 4, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  length = 4;
  ASSERT_EQ(RegEnumValueW(key_, 4, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(FromUnits(name, length), u"v4");
}

TEST_F(RegistryWalkTest, HandlesWalkIndependently) {
  HKEY other = OpenWalked();
  std::vector<std::u16string> first;
  std::vector<std::u16string> second;
  for (DWORD index = 0; index < 10; ++index) {
    first.push_back(At(key_, index));
    second.push_back(At(other, index));
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, ValueNames(key_));
  EXPECT_EQ(first.back(), u"v9");
  RegCloseKey(other);
}

}  // namespace
