// The registry under real concurrency: several processes writing one key,
// readers and writers on threads of one process, writers killed mid-write, and
// a store that its process may read but not write.
//
// Child processes run this same test program with ORV_REGISTRY_CHILD naming
// their role; RegistryChild.Run does the child's work and is skipped otherwise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "testing/registry_fixture.h"

// Each child's environment is built from this list after the role and extra entries, so children
// also get the test's own settings.
extern char** environ;

namespace {

using orv::test_support::ReadNumber;
using orv::test_support::RegistryFolderTest;
using orv::test_support::ValueNames;
using Wide = orv::test_support::W;
using orv::test_support::WriteNumber;

// Four writers of 500 values each should leave exactly 2000 distinct names in the shared key.
constexpr int kProcesses = 4;
constexpr int kValuesPerProcess = 500;
constexpr int kKillRounds = 20;

// Writer 2, index 7 gives "w2_7"; widening each ASCII char to a 16-bit unit keeps it exact.
std::u16string ValueName(int writer, int index) {
  std::string ascii = "w" + std::to_string(writer) + "_" + std::to_string(index);
  return std::u16string(ascii.begin(), ascii.end());
}
// Writer 2, index 7 gives 200007, so a value read under another writer's name shows as wrong; for
// writer 0 the data equal the index.
DWORD ValueData(int writer, int index) {
  return static_cast<DWORD>(writer * 100000 + index);
}

// An unset variable gives 0, and so does text that atoi cannot read.
int EnvInt(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : 0;
}

// Every test and child opens this one path, creating it and its missing levels on first use; `key`
// starts null, so a failed call that leaves it untouched returns null.
HKEY CreateShared(HKEY root = HKEY_CURRENT_USER) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyExW(root, Wide(u"Software\\Orv\\Shared"), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  EXPECT_EQ(error, ERROR_SUCCESS);
  return key;
}

// Starts this program as a child in `role` with extra environment entries.
// `quiet` sends its output to /dev/null; `as_nobody` drops to uid/gid 65534.
pid_t SpawnChild(const std::string& role, std::vector<std::string> env, bool quiet = false,
                 bool as_nobody = false, int keep_fd = -1) {
  // The role and extra entries come before the inherited ones; `envp` points into `env`, which
  // lives until execve.
  env.push_back("ORV_REGISTRY_CHILD=" + role);
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Re-runs this same test program; the filter limits the child to RegistryChild.Run, which acts
  // on the role.
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=RegistryChild.Run";
  char* argv[] = {program.data(), filter.data(), nullptr};
  // O_CLOEXEC keeps this descriptor from outliving execve; dup2 gives stdout a copy without that
  // flag.
  int null_fd = quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    // Clearing FD_CLOEXEC lets the pipe's write end survive execve; the child learns its number
    // from ORV_CHILD_FD.
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    // The group is dropped first, since after setuid the process could no longer change it; exit
    // 97 marks a failed drop and 98 a failed exec.
    if (as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(97);
    execve(argv[0], argv, envp.data());
    _exit(98);
  }
  if (null_fd >= 0) close(null_fd);
  return pid;
}

// Returns the exit status, 128 plus the signal number for a killed child (SIGKILL gives 137), or
// -1 when waitpid fails.
int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// ---- Child roles ----

void WriterChild() {
  // Each writer's index gives it its own names, so no two processes write the same value.
  int writer = EnvInt("ORV_CHILD_INDEX");
  HKEY key = CreateShared();
  for (int i = 0; i < kValuesPerProcess; ++i) {
    ASSERT_EQ(WriteNumber(key, Wide(ValueName(writer, i)), ValueData(writer, i)), ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// Writes values until killed, reporting each index on the pipe once its write
// has returned.
void KilledWriterChild() {
  int fd = EnvInt("ORV_CHILD_FD");
  int index = EnvInt("ORV_CHILD_START");
  HKEY key = CreateShared();
  // The limit only bounds the loop; the parent kills the child long before it is reached.
  for (int limit = index + 100000; index < limit; ++index) {
    ASSERT_EQ(WriteNumber(key, Wide(ValueName(0, index)), ValueData(0, index)), ERROR_SUCCESS);
    // An index is reported only after its write returned success, so every index on the pipe is a
    // write that completed.
    ASSERT_EQ(write(fd, &index, sizeof index), static_cast<ssize_t>(sizeof index));
  }
}

void ReadOnlyChild() {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(u"Software\\Orv\\Shared"), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadNumber(key, Wide(u"machine")), 42u);
  EXPECT_EQ(ValueNames(key).size(), 1u);
  RegCloseKey(key);
  // Asking for KEY_SET_VALUE on a store that cannot be written is refused when the key is opened.
  EXPECT_EQ(
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(u"Software\\Orv\\Shared"), 0, KEY_SET_VALUE, &key),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(u"Software\\Orv\\Shared"), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  // Writing through the root handle itself meets the same unwritable store.
  EXPECT_EQ(WriteNumber(HKEY_LOCAL_MACHINE, Wide(u"n"), 1), ERROR_ACCESS_DENIED);
  // The user's store cannot be created in this folder: nothing to read, no writing.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(u"Software"), 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WriteNumber(HKEY_CURRENT_USER, Wide(u"n"), 1), ERROR_ACCESS_DENIED);
}

TEST(RegistryChild, Run) {
  const char* role = std::getenv("ORV_REGISTRY_CHILD");
  if (role == nullptr) GTEST_SKIP() << "runs only as a child of the process tests";
  std::string name = role;
  // Any other role does nothing and passes.
  if (name == "writer") WriterChild();
  if (name == "killed") KilledWriterChild();
  if (name == "readonly") ReadOnlyChild();
}

// ---- Parents ----

using RegistryProcessTest = RegistryFolderTest;

TEST_F(RegistryProcessTest, ProcessesWriteOneKeyWithoutLoss) {
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(SpawnChild("writer", {"ORV_CHILD_INDEX=" + std::to_string(p)}));
  }
  // All children are started before the first wait, so their writes overlap.
  for (pid_t child : children) EXPECT_EQ(WaitExit(child), 0);

  HKEY key = CreateShared();
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kValuesPerProcess; ++i) {
      ASSERT_EQ(ReadNumber(key, Wide(ValueName(p, i))), ValueData(p, i)) << p << "/" << i;
    }
  }
  auto names = ValueNames(key);
  // The set catches a name the enumeration gave twice; the count catches one it left out.
  std::set<std::u16string> distinct(names.begin(), names.end());
  EXPECT_EQ(names.size(), static_cast<size_t>(kProcesses * kValuesPerProcess));
  EXPECT_EQ(distinct.size(), names.size());
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, ThreadsReadWhileOthersWrite) {
  constexpr int kWriters = 2;
  constexpr int kPerWriter = 300;
  // written[w] is how many writes of writer w have returned; readers check only names below that
  // count.
  std::atomic<int> written[kWriters] = {};
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      HKEY key = CreateShared();
      for (int i = 0; i < kPerWriter; ++i) {
        if (WriteNumber(key, Wide(ValueName(w, i)), ValueData(w, i)) != ERROR_SUCCESS) ++wrong;
        written[w].store(i + 1);
      }
      RegCloseKey(key);
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&, r] {
      while (!done.load()) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(u"Software\\Orv\\Shared"), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
          // Readers may start before any writer has created the key; they just try again.
          continue;  // not created yet
        }
        // Reader 0 follows writer 0 and reader 1 follows writer 1.
        int w = r % kWriters;
        int count = written[w].load();
        for (int i = 0; i < count; ++i) {
          if (ReadNumber(key, Wide(ValueName(w, i))) != ValueData(w, i)) ++wrong;
        }
        // At least `count` values must enumerate; more may have been written since the count was
        // taken.
        if (ValueNames(key).size() < static_cast<size_t>(count)) ++wrong;
        RegCloseKey(key);
      }
    });
  }
  // Threads 0 and 1 are writers and 2 and 3 readers; `done` is set only once both writers have
  // finished.
  threads[0].join();
  threads[1].join();
  done = true;
  threads[2].join();
  threads[3].join();
  EXPECT_EQ(wrong.load(), 0);
  HKEY key = CreateShared();
  EXPECT_EQ(ValueNames(key).size(), static_cast<size_t>(kWriters * kPerWriter));
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, KilledWriterLosesNothingThatReturned) {
  std::vector<int> acknowledged;
  for (int round = 0; round < kKillRounds; ++round) {
    SCOPED_TRACE(round);
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    // Each round continues after the last acknowledged index, so every round writes new names.
    int start = acknowledged.empty() ? 0 : acknowledged.back() + 1;
    pid_t child = SpawnChild(
        "killed",
        {"ORV_CHILD_FD=" + std::to_string(pipe_fds[1]), "ORV_CHILD_START=" + std::to_string(start)},
        true, false, pipe_fds[1]);
    // With the parent's copy of the write end closed, the pipe reaches end of file once the child
    // dies, which ends the drain loop.
    close(pipe_fds[1]);
    // Kill after a varying number of completed writes, mid-way through the next.
    int wanted = 5 + (round * 37) % 60;
    int index = 0;
    for (int seen = 0; seen < wanted; ++seen) {
      ASSERT_EQ(read(pipe_fds[0], &index, sizeof index), static_cast<ssize_t>(sizeof index));
      acknowledged.push_back(index);
    }
    kill(child, SIGKILL);
    EXPECT_EQ(WaitExit(child), 128 + SIGKILL);
    // Collects indices the child reported before it died; their writes completed too.
    while (read(pipe_fds[0], &index, sizeof index) == static_cast<ssize_t>(sizeof index)) {
      acknowledged.push_back(index);
    }
    close(pipe_fds[0]);
  }

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/current_user.db").c_str(), &db), SQLITE_OK);
  std::string verdict;
  // The callback appends each row's first column; a sound database answers the single row "ok".
  sqlite3_exec(
      db, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0];
        return 0;
      },
      &verdict, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(verdict, "ok");

  HKEY key = CreateShared();
  for (int index : acknowledged) {
    ASSERT_EQ(ReadNumber(key, Wide(ValueName(0, index))), ValueData(0, index)) << index;
  }
  // At least as many, since the child may have finished a write it was killed before reporting.
  EXPECT_GE(ValueNames(key).size(), acknowledged.size());
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, BusyStoreIsWaitedForLongerThanOneTimeout) {
  HKEY key = CreateShared();
  ASSERT_EQ(WriteNumber(key, Wide(u"before"), 1), ERROR_SUCCESS);
  // Another connection holds the write lock past the busy timeout (2 s); the
  // write must wait, retry and land.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/current_user.db").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the store's write lock at once and holds it until COMMIT.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Taken before the holder starts, so a slow start of this thread cannot
  // make the wait look shorter than it was.
  auto start = std::chrono::steady_clock::now();
  std::thread holder([other] {
    // 2500 ms outlasts the 2 s busy timeout, so the write below can land only by waiting again
    // after its first wait runs out.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(WriteNumber(key, Wide(u"after"), 2), ERROR_SUCCESS);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  holder.join();
  sqlite3_close(other);
  EXPECT_EQ(ReadNumber(key, Wide(u"after")), 2u);
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, ForkedChildUsesItsOwnConnection) {
  HKEY key = CreateShared();
  ASSERT_EQ(WriteNumber(key, Wide(u"parent"), 1), ERROR_SUCCESS);
  pid_t child = fork();
  if (child == 0) {
    // The parent's handle is not open in the child, so this write must answer
    // ERROR_INVALID_HANDLE.
    bool ok = WriteNumber(key, Wide(u"stale"), 2) == ERROR_INVALID_HANDLE;
    HKEY own = CreateShared();
    // 0 is ERROR_SUCCESS.
    ok = ok && ReadNumber(own, Wide(u"parent")) == 1 && WriteNumber(own, Wide(u"child"), 3) == 0;
    _exit(ok ? 0 : 1);
  }
  EXPECT_EQ(WaitExit(child), 0);
  EXPECT_EQ(ReadNumber(key, Wide(u"child")), 3u);
  // The stale write must have stored nothing; the test expects 0xFFFFFFFF from ReadNumber for that
  // name.
  EXPECT_EQ(ReadNumber(key, Wide(u"stale")), 0xFFFFFFFFu);
  RegCloseKey(key);
}

TEST_F(RegistryProcessTest, UnwritableStoreStillServesReads) {
  HKEY key = CreateShared(HKEY_LOCAL_MACHINE);
  ASSERT_EQ(WriteNumber(key, Wide(u"machine"), 42), ERROR_SUCCESS);
  RegCloseKey(key);
  // Closes the idle machine store's connection so the next access opens it again under the changed
  // permissions.
  orv::platform::CloseIdleRegistryStores();
  if (geteuid() == 0) {
    // Root writes anything: check as an ordinary user in a child.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    EXPECT_EQ(WaitExit(SpawnChild("readonly", {}, false, true)), 0);
  } else {
    // The file at 0444 and the folder at 0555 leave this process able to read the machine store
    // but not write it.
    ASSERT_EQ(chmod((folder_ + "/local_machine.db").c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    ReadOnlyChild();
    // Closing the connection and giving the folder back 0700 lets the folder be removed after the
    // test.
    orv::platform::CloseIdleRegistryStores();
    chmod(folder_.c_str(), 0700);
  }
}

}  // namespace
