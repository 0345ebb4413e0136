// The profile file's writes against what the outside world puts in their way:
// full disks, size limits, special files, planted links, locks held by others
// and temporaries left by killed writers. In every case a failed call leaves
// the file byte for byte as it was and no call waits for ever.
#include "platform/profile/profile_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "platform/profile/private_profile.h"
#include "platform/profile/profile_file_lock.h"
#include "testing/outside_faults.h"
#include "testing/temp_folder.h"

namespace {

using orv::test_support::ReadBytes;
using orv::test_support::RunInChild;
using orv::test_support::SmallDisk;
using orv::test_support::TempFolder;
using orv::test_support::WriteBytes;

std::vector<unsigned short> W(const std::string& ascii) {
  std::vector<unsigned short> out(ascii.begin(), ascii.end());
  out.push_back(0);
  return out;
}

// Sets `key` in section S of `file`; 0 on success, else the last error.
DWORD Set(const std::string& file, const std::string& key, const std::string& value) {
  SetLastError(0);
  if (WritePrivateProfileStringW(W("S").data(), W(key).data(), W(value).data(), W(file).data())) {
    return 0;
  }
  return GetLastError();
}

// The value of `key` in section S of `file`, or "#" when it cannot be read.
std::string Get(const std::string& file, const std::string& key) {
  std::vector<unsigned short> buffer(64, 0);
  DWORD n = GetPrivateProfileStringW(W("S").data(), W(key).data(), W("#").data(), buffer.data(), 64,
                                     W(file).data());
  return std::string(buffer.begin(), buffer.begin() + n);
}

// About 30,000 bytes of settings whose last section must survive.
std::string LargeSettings() {
  std::string text = "[S]\n";
  for (int i = 0; text.size() < 29900; ++i) {
    text += "key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
  }
  return text + "[Last]\nend=1\n";
}

// Fills the file system at `folder` to the last byte.
void Fill(const std::string& folder) {
  int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, "f", 1) > 0) {
  }
  close(fd);
}

// The in-place path (a second hard link, or a writer that cannot replace a
// file it does not own) must not cut or mix the file when it cannot grow.
TEST(ProfileFileFaults, InPlaceRewriteThatCannotGrowLeavesTheFileAsItWas) {
  const bool root = geteuid() == 0;
  SmallDisk disk(64 * 1024);
  struct Case {
    const char* name;
    bool full_disk;   // else a file-size limit just above the old length
    bool other_user;  // else a second hard link
  };
  const Case cases[] = {{"full disk, hard link", true, false},
                        {"full disk, other owner", true, true},
                        {"size limit, hard link", false, false},
                        {"size limit, other owner", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.full_disk && !disk.ok()) {
      std::printf("skipped %s: cannot mount a small tmpfs here\n", c.name);
      continue;
    }
    if (c.other_user && !root) {
      std::printf("skipped %s: needs root to act as another user\n", c.name);
      continue;
    }
    TempFolder plain("inplace");
    const std::string dir = c.full_disk ? disk.path() : plain.path();
    const std::string file = dir + "/app.ini";
    const std::string before = LargeSettings();
    WriteBytes(file, before);
    if (c.other_user) {
      ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
      ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    } else {
      ASSERT_EQ(link(file.c_str(), (dir + "/second.ini").c_str()), 0);
    }
    if (c.full_disk) Fill(dir);
    int code = RunInChild(
        [&] {
          if (!c.full_disk) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {.rlim_cur = 31000, .rlim_max = 31000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 254;
          }
          return static_cast<int>(Set(file, "grown", std::string(4000, 'g')));
        },
        c.other_user);
    EXPECT_EQ(code, ERROR_DISK_FULL);
    EXPECT_TRUE(ReadBytes(file) == before) << "the file changed";
    unlink((dir + "/filler").c_str());
    unlink((dir + "/second.ini").c_str());
    unlink(file.c_str());
  }
}

class ProfileFileTest : public ::testing::Test {
 protected:
  TempFolder folder_{"profile_file"};
  const std::string dir_ = folder_.path();
  const std::string file_ = dir_ + "/app.ini";
};

// A device, a FIFO or a link to one at the settings path is refused at once,
// for reading and writing, and stays what it was.
TEST_F(ProfileFileTest, OnlyRegularFilesAreReadOrWritten) {
  for (const orv::test_support::SpecialFile& file : orv::test_support::SpecialFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = orv::test_support::MakeSpecialFile(dir_, file);
    if (path.empty()) continue;
    EXPECT_EQ(Set(path, "Name", "x"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Get(path, "Name"), "#");
    orv::test_support::ExpectSpecialFileKeptAndRemoveIt(dir_, file);
  }
}

// Another user's link in a sticky folder that everyone may write: not
// followed, whatever the host's protected_symlinks setting.
TEST_F(ProfileFileTest, LinkPlantedByAnotherUserIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  const std::string shared = dir_ + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string secret = dir_ + "/secret.ini";
  WriteBytes(secret, "[S]\nName=root\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::string target;
    uid_t owner;
    DWORD error;
  };
  const Case cases[] = {
      {"planted to an existing file", secret, orv::test_support::kOtherUser, ERROR_ACCESS_DENIED},
      {"planted to a missing file", dir_ + "/made.ini", orv::test_support::kOtherUser,
       ERROR_ACCESS_DENIED},
      {"the caller's own link", secret, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string link_path = shared + "/app.ini";
    ASSERT_EQ(symlink(c.target.c_str(), link_path.c_str()), 0);
    ASSERT_EQ(lchown(link_path.c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(Set(link_path, "Name", "planted"), c.error);
    EXPECT_EQ(Get(link_path, "Name"), c.error == 0 ? "planted" : "#");
    ASSERT_EQ(unlink(link_path.c_str()), 0);
  }
  EXPECT_NE(access((dir_ + "/made.ini").c_str(), F_OK), 0) << "a file was made where the link led";
}

// Locks held for ever by another process end the wait: a writer fails with a
// sharing error and changes nothing, a reader reads all the same.
TEST_F(ProfileFileTest, LocksHeldByOthersEndTheWait) {
  orv::platform::SetProfileLockWaitForTesting(std::chrono::milliseconds(200));
  WriteBytes(file_, "[S]\nName=old\n");
  for (const std::string& locked : {file_, dir_}) {
    SCOPED_TRACE(locked);
    // flock belongs to the open file, so this descriptor holds it against
    // the calls below as another process would.
    int holder = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(Set(file_, "Name", "new"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Get(file_, "Name"), "old");
    close(holder);
  }
  EXPECT_EQ(ReadBytes(file_), "[S]\nName=old\n");
  EXPECT_EQ(Set(file_, "Name", "new"), 0u);
  orv::platform::SetProfileLockWaitForTesting(std::chrono::milliseconds(0));
}

// A temporary file that no writer holds was left by a killed one and goes; a
// live writer's is never touched.
TEST_F(ProfileFileTest, StaleTemporaryGoesAndALiveOneStays) {
  const std::string temp = dir_ + "/.app.ini.writing";
  WriteBytes(file_, "[S]\nName=old\n");
  WriteBytes(temp, "[S]\nName=half");
  EXPECT_EQ(Set(file_, "Name", "new"), 0u);
  EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the stale temporary is still there";
  EXPECT_EQ(ReadBytes(file_), "[S]\nName=new\n");

  WriteBytes(temp, "[S]\nName=live");
  int live = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  EXPECT_EQ(Set(file_, "Name", "newer"), 0u);
  EXPECT_EQ(ReadBytes(file_), "[S]\nName=newer\n");
  EXPECT_EQ(ReadBytes(temp), "[S]\nName=live");
  close(live);
}

}  // namespace
