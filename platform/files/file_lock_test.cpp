// Tests of the bounded whole-file locks and the append-only switch.
#include "platform/files/file_lock.h"

#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "testing/temp_folder.h"

namespace {

using orv::platform::LockOpenFile;

class FileLockTest : public testing::Test {
 protected:
  // Each call gives a fresh handle on the same file, so two calls act as two separate lock
  // holders. OPEN_ALWAYS creates the file on first use.
  HANDLE Open() {
    std::vector<unsigned short> path = orv::platform::FromPosixPath(path_);
    // CreateFileW reads a zero-terminated 16-bit path, so a terminator is appended.
    path.push_back(0);
    HANDLE h = CreateFileW(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                           nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }
  orv::test_support::TempFolder folder_{"file_lock"};
  std::string path_ = folder_.path() + "/locked.bin";
};

// Two handles on one file: which second lock is granted while the first is held.
TEST_F(FileLockTest, ConflictingLocksWaitThenFail) {
  struct Case {
    bool first_exclusive, second_exclusive, granted;
  };
  // Only shared after shared is granted. Any case with an exclusive lock on either side must fail
  // after the 50 ms wait.
  for (const Case& c : {Case{false, false, true}, Case{false, true, false},
                        Case{true, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.first_exclusive << c.second_exclusive);
    HANDLE first = Open();
    HANDLE second = Open();
    // The previous iteration closed both handles, so nothing holds the file and no wait is needed.
    ASSERT_TRUE(LockOpenFile(first, c.first_exclusive, 0));
    EXPECT_EQ(LockOpenFile(second, c.second_exclusive, 50) != 0, c.granted);
    if (!c.granted) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // Released by unlocking or by closing the holder.
    EXPECT_TRUE(orv::platform::UnlockOpenFile(first));
    // With first unlocked, second must get an exclusive lock at once, even if it already holds a
    // shared one.
    EXPECT_TRUE(LockOpenFile(second, true, 0));
    CloseHandle(second);
    // This succeeds with no wait only because CloseHandle dropped second's lock.
    EXPECT_TRUE(LockOpenFile(first, true, 0));
    CloseHandle(first);
  }
  // A bad handle fails before any lock call is made.
  EXPECT_FALSE(LockOpenFile(INVALID_HANDLE_VALUE, true, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FileLockTest, AppendOnlyWritesGoToTheEnd) {
  HANDLE h = Open();
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
  ASSERT_TRUE(orv::platform::SetAppendOnly(h));
  LARGE_INTEGER start{};
  // Moving back to position 0 would make a plain write overwrite "ab". In append mode the bytes
  // still land after "abcdef".
  ASSERT_TRUE(SetFilePointerEx(h, start, nullptr, FILE_BEGIN));
  ASSERT_TRUE(WriteFile(h, "XY", 2, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(orv::test_support::ReadBytes(path_), "abcdefXY");
}

}  // namespace
