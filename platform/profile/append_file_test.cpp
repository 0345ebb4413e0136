/*
 * Tests AppendToFile against a fresh temporary folder for each test. Each test builds paths from
 * the resolved folder, appends short blocks through the fixture's Append helper or directly, and
 * then checks the result code, the thread's last error and the bytes left on disk. The first test
 * also scans the process's descriptor table, so a descriptor the thread keeps open on a removed
 * log shows up as a failure. The test that must act as another user skips unless it runs as root.
 */
#include "platform/profile/append_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "testing/temp_folder.h"

namespace {

using orv::test_support::ReadBytes;

// Each byte becomes one 16-bit unit, followed by a terminator, so this is only meant for ASCII
// paths.
std::vector<unsigned short> W(const std::string& ascii) {
  std::vector<unsigned short> out(ascii.begin(), ascii.end());
  out.push_back(0);
  return out;
}

// How many of this process's descriptors are open on a removed file that was
// at `path`.
int DescriptorsOnRemovedFile(const std::string& path) {
  int count = 0;
  // Gives -1 when /proc cannot be read, so a check that expects 0 fails instead of passing without
  // looking.
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (dirent* entry = readdir(fds)) {
    char target[PATH_MAX];
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink does not terminate what it writes. Reading at most sizeof target - 1 bytes leaves
    // room for the terminator set below. Entries that are not links, such as "." and "..", give n
    // <= 0 and are skipped.
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    // The system names a descriptor's unlinked file by its last path plus " (deleted)". That is
    // why SetUp resolves the folder: the comparison only matches the resolved spelling.
    if (std::string(target) == path + " (deleted)") ++count;
  }
  closedir(fds);
  return count;
}

class AppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resolved, as the system names the files its descriptors are open on.
    char resolved[PATH_MAX];
    // realpath resolves any links in the temporary folder's path, so file_ is spelled the same way
    // as the names under /proc/self/fd.
    ASSERT_NE(realpath(folder_.path().c_str(), resolved), nullptr);
    dir_ = resolved;
    file_ = dir_ + "/run.log";
  }

  orv::platform::AppendResult Append(const std::string& bytes) {
    // The vector made by W lives until the end of the full expression, so the path pointer stays
    // valid for the whole call.
    return orv::platform::AppendToFile(W(file_).data(), bytes.data(), bytes.size());
  }

  orv::test_support::TempFolder folder_{"append"};
  std::string dir_;
  std::string file_;
};

// Whatever happens to the file between two appends, the second one goes to
// the file the path names at that moment.
TEST_F(AppendFileTest, EachAppendGoesToTheFileThePathNamesNow) {
  // change runs between the two appends, while the thread still holds the descriptor it opened for
  // the first one.
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> change;
    const char* left_at_path;    // after the second append
    const char* left_elsewhere;  // in "<file>.old", when the case moves it there
  };
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, "ab", nullptr},
      {"removed", [](const std::string& f) { ASSERT_EQ(unlink(f.c_str()), 0); }, "b", nullptr},
      {"renamed away",
       [](const std::string& f) { ASSERT_EQ(rename(f.c_str(), (f + ".old").c_str()), 0); }, "b",
       "a"},
      {"replaced by rename",
       [](const std::string& f) {
         // The temporary stream is flushed and closed at the end of this statement, so the file is
         // complete before it replaces run.log.
         std::ofstream(f + ".new", std::ios::binary) << "new:";
         ASSERT_EQ(rename((f + ".new").c_str(), f.c_str()), 0);
       },
       "new:b", nullptr},
      {"emptied in place",
       [](const std::string& f) { std::ofstream(f, std::ios::binary | std::ios::trunc); }, "b",
       nullptr},
  };
  // All cases share one path. Each case unlinks run.log and run.log.old when it ends, so the next
  // case starts with no file at the path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Append("a"), orv::platform::AppendResult::kWritten);
    c.change(file_);
    ASSERT_EQ(Append("b"), orv::platform::AppendResult::kWritten);
    // In the renamed-away case the old descriptor follows the file to run.log.old, so "a" stays
    // there and "b" starts a new file. In the emptied-in-place case the file is the same one, and
    // appending writes at its new end, giving just "b".
    EXPECT_EQ(ReadBytes(file_), c.left_at_path);
    if (c.left_elsewhere != nullptr) {
      EXPECT_EQ(ReadBytes(file_ + ".old"), c.left_elsewhere);
    }
    EXPECT_EQ(DescriptorsOnRemovedFile(file_), 0) << "a removed file is still held";
    unlink(file_.c_str());
    unlink((file_ + ".old").c_str());
  }
}

TEST_F(AppendFileTest, AFileMadeReadOnlyOrAFolderIsRefused) {
  ASSERT_EQ(Append("a"), orv::platform::AppendResult::kWritten);
  // The thread still holds a writable descriptor from the first append. The refusal must therefore
  // come from looking at the path again, and it rests on the owner write bit.
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  EXPECT_EQ(Append("b"), orv::platform::AppendResult::kNotOpened);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes(file_), "a");

  ASSERT_EQ(unlink(file_.c_str()), 0);
  // A folder now stands where the log was. It is refused; the last error is not checked for this
  // case.
  ASSERT_EQ(mkdir(file_.c_str(), 0755), 0);
  EXPECT_EQ(Append("c"), orv::platform::AppendResult::kNotOpened);
  ASSERT_EQ(rmdir(file_.c_str()), 0);

  // A FIFO without a reader: refused at once, never waited on, left in place.
  ASSERT_EQ(mkfifo(file_.c_str(), 0666), 0);
  EXPECT_EQ(Append("c"), orv::platform::AppendResult::kNotOpened);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  struct stat st {};
  // lstat does not follow links; it shows that the FIFO itself is still at the path, untouched.
  ASSERT_EQ(lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(unlink(file_.c_str()), 0);

  EXPECT_EQ(Append("d"), orv::platform::AppendResult::kWritten);
  // Only "d" is in the new file, so none of the refused appends left anything behind.
  EXPECT_EQ(ReadBytes(file_), "d");
}

// Another user's link in a sticky folder that everyone may write is not
// followed, whatever the host's protected_symlinks setting; the caller's own
// link there is.
TEST_F(AppendFileTest, LinkPlantedByAnotherUserIsNotFollowed) {
  // Only root can give a link an owner other than itself.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  const std::string shared = dir_ + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  // chmod is used after mkdir because the umask could clear bits passed to mkdir. 01777 makes the
  // folder sticky and writable by everyone.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = dir_ + "/root-only.log";
  orv::test_support::WriteBytes(target, "mine\n");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  file_ = shared + "/run.log";
  ASSERT_EQ(symlink(target.c_str(), file_.c_str()), 0);
  // lchown changes the owner of the link itself, not of its target, making the link look planted
  // by a user other than the caller.
  ASSERT_EQ(lchown(file_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(Append("planted"), orv::platform::AppendResult::kNotOpened);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadBytes(target), "mine\n");

  // Once the link belongs to the caller it is followed, and "own" lands in the target.
  ASSERT_EQ(lchown(file_.c_str(), 0, 0), 0);
  EXPECT_EQ(Append("own"), orv::platform::AppendResult::kWritten);
  EXPECT_EQ(ReadBytes(target), "mine\nown");
}

TEST_F(AppendFileTest, ThreadsAppendingToManyFilesLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kFiles = 3;  // more than a thread keeps open
  constexpr int kRounds = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      const std::string line = "t" + std::to_string(t) + "\n";
      for (int r = 0; r < kRounds; ++r) {
        // Paths cycle f0, f1, f2. Each append goes to the one file the thread did not use in its
        // last two appends, so the two kept descriptors never already hold it. For example, round
        // 3 goes to f0 after rounds 1 and 2 used f1 and f2.
        std::string path = dir_ + "/f" + std::to_string(r % kFiles) + ".log";
        // A failing ASSERT inside the thread only returns from the lambda; gtest still records the
        // failure.
        ASSERT_EQ(orv::platform::AppendToFile(W(path).data(), line.data(), line.size()),
                  orv::platform::AppendResult::kWritten);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  size_t lines = 0;
  for (int f = 0; f < kFiles; ++f) {
    std::string text = ReadBytes(dir_ + "/f" + std::to_string(f) + ".log");
    // Counts line ends over all files: 4 threads times 200 rounds gives 800. A lost block lowers
    // the count.
    for (char c : text) lines += c == '\n';
  }
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kRounds));
}

}  // namespace
