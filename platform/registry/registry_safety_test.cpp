// The registry store at its edges: links in the folder's path, stores and
// folders that another user controls, special files, a newer schema, damaged
// files, what the database file alone holds after close and exit, modes under
// a strict umask, and one root's lock not stalling another root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "testing/registry_fixture.h"

namespace {

using orv::test_support::ReadNumber;
using orv::test_support::RegistryFolderTest;
using Wide = orv::test_support::W;
using orv::test_support::WriteNumber;

constexpr uid_t kNobody = 65534;

// Writes the number `value` as `name` in HKEY_CURRENT_USER\Software.
LONG Write(DWORD value, std::u16string_view name = u"n", HKEY root = HKEY_CURRENT_USER) {
  HKEY key = nullptr;
  LONG error = RegCreateKeyExW(root, Wide(u"Software"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  error = WriteNumber(key, Wide(name), value);
  RegCloseKey(key);
  return error;
}

// Reads `name` from HKEY_CURRENT_USER\Software: the status, and the value in
// *value when it was read.
LONG Read(DWORD* value, std::u16string_view name = u"n") {
  HKEY key = nullptr;
  LONG error = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(u"Software"), 0, KEY_READ, &key);
  if (error != ERROR_SUCCESS) return error;
  DWORD size = sizeof *value;
  error = RegQueryValueExW(key, Wide(name), nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                           &size);
  RegCloseKey(key);
  return error;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `body` in a forked child as uid/gid 65534; true when it exited 0.
bool AsNobody(const std::function<bool()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = setgid(kNobody) == 0 && setuid(kNobody) == 0 && body();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class RegistrySafetyTest : public RegistryFolderTest {
 protected:
  std::string Store() const { return folder_ + "/current_user.db"; }
  void Reopen() { orv::platform::CloseIdleRegistryStores(); }
};

TEST_F(RegistrySafetyTest, LinksInTheFolderPathAreFollowed) {
  std::string real = folder_ + "/real";
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(symlink(real.c_str(), (folder_ + "/link").c_str()), 0);
  // Every level of the path is a link, and the store's own folder too.
  setenv("ORV_REGISTRY_DIR", (folder_ + "/link/../link/").c_str(), 1);
  ASSERT_EQ(Write(7), ERROR_SUCCESS);
  Reopen();
  DWORD value = 0;
  EXPECT_EQ(Read(&value), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  EXPECT_TRUE(std::filesystem::is_regular_file(real + "/current_user.db"));
}

TEST_F(RegistrySafetyTest, RefusesAStoreFileThatIsALinkOrSpecial) {
  std::string target = folder_ + "/target.db";
  ASSERT_EQ(Write(1), ERROR_SUCCESS);
  Reopen();
  ASSERT_EQ(rename(Store().c_str(), target.c_str()), 0);
  std::remove((Store() + "-wal").c_str());
  std::remove((Store() + "-shm").c_str());
  const std::string before = Contents(target);

  struct Case {
    const char* what;
    std::function<int()> make;
  };
  const Case cases[] = {
      {"link to a store", [&] { return symlink(target.c_str(), Store().c_str()); }},
      {"dangling link", [&] { return symlink((folder_ + "/none").c_str(), Store().c_str()); }},
      {"FIFO", [&] { return mkfifo(Store().c_str(), 0600); }},
      {"folder", [&] { return mkdir(Store().c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.make(), 0);
    DWORD value = 0;
    EXPECT_EQ(Read(&value), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Write(2), ERROR_ACCESS_DENIED);
    Reopen();
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/none"));
    std::filesystem::remove(Store());
  }
  EXPECT_EQ(Contents(target), before);
}

TEST_F(RegistrySafetyTest, RefusesStoresOthersMayWrite) {
  struct Case {
    const char* what;
    mode_t folder_mode;
    mode_t file_mode;
    LONG expected;
  };
  const Case cases[] = {
      {"private", 0700, 0600, ERROR_SUCCESS},
      {"file writable by group", 0700, 0660, ERROR_ACCESS_DENIED},
      {"file writable by all", 0700, 0666, ERROR_ACCESS_DENIED},
      {"folder writable by all", 0777, 0600, ERROR_ACCESS_DENIED},
      {"folder writable by group", 0770, 0600, ERROR_ACCESS_DENIED},
      {"sticky shared folder", 01777, 0600, ERROR_SUCCESS},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = folder_ + "/" + std::to_string(round++);
    setenv("ORV_REGISTRY_DIR", folder.c_str(), 1);
    ASSERT_EQ(Write(1), ERROR_SUCCESS);
    Reopen();
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chmod((folder + "/current_user.db").c_str(), c.file_mode), 0);
    std::string before = Contents(folder + "/current_user.db");
    DWORD value = 0;
    EXPECT_EQ(Read(&value), c.expected);
    EXPECT_EQ(Write(2), c.expected);
    Reopen();
    if (c.expected != ERROR_SUCCESS) {
      EXPECT_EQ(Contents(folder + "/current_user.db"), before);
    }
  }
}

TEST_F(RegistrySafetyTest, RefusesAnotherUsersStore) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // A shared sticky folder in which another user made the store first, once
  // open to all and once private to that user; and a folder of that user's.
  ASSERT_EQ(chmod(folder_.c_str(), 01777), 0);
  ASSERT_TRUE(AsNobody([&] {
    int fd = open(Store().c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    return fd >= 0 && fchmod(fd, 0666) == 0 && close(fd) == 0;
  }));
  DWORD value = 0;
  EXPECT_EQ(Read(&value), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Write(1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(std::filesystem::file_size(Store()), 0u);
  ASSERT_EQ(chmod(Store().c_str(), 0600), 0);
  EXPECT_EQ(Write(1), ERROR_ACCESS_DENIED);
  Reopen();

  // The same for a -wal or -shm file that the other user made first.
  for (const char* suffix : {"-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    std::filesystem::remove(Store());
    std::string planted = Store() + suffix;
    ASSERT_TRUE(AsNobody([&] {
      int fd = open(planted.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
      return fd >= 0 && fchmod(fd, 0666) == 0 && close(fd) == 0;
    }));
    EXPECT_EQ(Write(1), ERROR_ACCESS_DENIED);
    Reopen();
    EXPECT_EQ(std::filesystem::file_size(planted), 0u);
    std::filesystem::remove(planted);
  }

  std::string theirs = folder_ + "/theirs";
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
  setenv("ORV_REGISTRY_DIR", theirs.c_str(), 1);
  EXPECT_EQ(Write(1), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(std::filesystem::exists(theirs + "/current_user.db"));

  // Root's own machine store stays readable by others.
  setenv("ORV_REGISTRY_DIR", folder_.c_str(), 1);
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(Write(5, u"m", HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  Reopen();
  EXPECT_TRUE(AsNobody([] {
    HKEY key = nullptr;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(u"Software"), 0, KEY_READ, &key) == 0 &&
           ReadNumber(key, Wide(u"m")) == 5 && RegCloseKey(key) == 0;
  }));
}

TEST_F(RegistrySafetyTest, MachineStoresKeepTheirModesUnderAStrictUmask) {
  std::string nested = folder_ + "/var/lib/orv";
  setenv("ORV_REGISTRY_DIR", nested.c_str(), 1);
  mode_t old = umask(077);
  LONG error = Write(1, u"n", HKEY_LOCAL_MACHINE);
  umask(old);
  ASSERT_EQ(error, ERROR_SUCCESS);
  for (const std::string& folder : {folder_ + "/var", folder_ + "/var/lib", nested}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0755));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(std::filesystem::status(nested + "/local_machine.db" + suffix).permissions(),
              std::filesystem::perms(0644));
  }
}

TEST_F(RegistrySafetyTest, NewerSchemaIsRefusedAndLeftAlone) {
  ASSERT_EQ(Write(1), ERROR_SUCCESS);
  Reopen();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Store().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Contents(Store());

  DWORD value = 0;
  EXPECT_EQ(Read(&value), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Write(2), ERROR_NOT_SUPPORTED);
  Reopen();
  EXPECT_EQ(Contents(Store()), before);
}

TEST_F(RegistrySafetyTest, DamagedStoreAnswersAnError) {
  struct Case {
    const char* what;
    const char* suffix;
  };
  for (const Case& c : {Case{"database", ""}, Case{"log", "-wal"}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    ASSERT_EQ(Write(1), ERROR_SUCCESS);
    Reopen();
    {
      std::ofstream garbage(Store() + c.suffix, std::ios::binary | std::ios::trunc);
      garbage << std::string(8192, 'x');
    }
    DWORD value = 0;
    EXPECT_EQ(Read(&value), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(Write(2), ERROR_REGISTRY_CORRUPT);
    Reopen();
  }
}

TEST_F(RegistrySafetyTest, DatabaseFileAloneHoldsEveryValueAfterCloseAndExit) {
  // Copies the database file alone (a backup) and reads the values from it.
  auto backup_holds = [&](int count) {
    std::string copy = folder_ + "/copy";
    std::filesystem::remove_all(copy);
    std::filesystem::create_directory(copy);
    std::filesystem::copy_file(Store(), copy + "/current_user.db");
    setenv("ORV_REGISTRY_DIR", copy.c_str(), 1);
    bool all = true;
    for (int i = 0; i < count; ++i) {
      DWORD value = 0;
      all = all && Read(&value, u"v" + std::u16string(1, u'a' + i)) == 0 &&
            value == static_cast<DWORD>(i);
    }
    Reopen();
    setenv("ORV_REGISTRY_DIR", folder_.c_str(), 1);
    return all;
  };
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Write(i, u"v" + std::u16string(1, u'a' + i)), 0);
  Reopen();
  EXPECT_TRUE(backup_holds(20));
  EXPECT_EQ(std::filesystem::file_size(Store() + "-wal"), 0u);

  // A process that ends without closing anything.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directory(folder_);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < 20; ++i) Write(i, u"v" + std::u16string(1, u'a' + i));
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(backup_holds(20));
}

TEST_F(RegistrySafetyTest, LogStaysBoundedWhileAProcessWrites) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(u"Software"), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // About 12 MiB of log: passive checkpoints keep it near 4 MiB, and the
  // database file takes the values in the meantime.
  std::vector<BYTE> block(8192, 0x5A);
  for (int i = 0; i < 1500; ++i) {
    std::u16string name = u"v" + std::u16string(1, u'a' + i % 26) +
                          std::u16string(1, u'a' + i / 26 % 26) + std::u16string(1, u'a' + i / 676);
    ASSERT_EQ(RegSetValueExW(key, Wide(name), 0, REG_BINARY, block.data(),
                             static_cast<DWORD>(block.size())),
              ERROR_SUCCESS);
  }
  EXPECT_LT(std::filesystem::file_size(Store() + "-wal"), 6u << 20);
  EXPECT_GT(std::filesystem::file_size(Store()), 4u << 20);
  RegCloseKey(key);
}

TEST_F(RegistrySafetyTest, ALockedStoreStallsOnlyItsOwnRoot) {
  ASSERT_EQ(Write(3), ERROR_SUCCESS);
  // Another process holds the machine store, not yet opened here, locked.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/local_machine.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE t(x);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::atomic<bool> machine_done{false};
  LONG machine = ERROR_SUCCESS;
  std::thread blocked([&] {
    machine = Write(1, u"n", HKEY_LOCAL_MACHINE);
    machine_done = true;
  });
  // Give the blocked call time to start waiting; whatever the timing, the
  // user's root must answer while it still waits (about 2 s).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  DWORD value = 0;
  EXPECT_EQ(Read(&value), ERROR_SUCCESS);
  EXPECT_EQ(Write(4, u"m"), ERROR_SUCCESS);
  EXPECT_FALSE(machine_done.load());
  blocked.join();
  EXPECT_EQ(machine, ERROR_TIMEOUT);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(RegistrySafetyTest, ThreadsOpeningOneStoreAtOnceShareIt) {
  // Every thread's first call finds the store closed; each root is opened by
  // one of them while the others wait for it or work on the other root.
  for (int round = 0; round < 5; ++round) {
    Reopen();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        HKEY root = t % 2 == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        std::u16string name = u"t" + std::u16string(1, u'0' + t);
        if (Write(static_cast<DWORD>(round), name, root) != ERROR_SUCCESS) ++failures;
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
  }
  DWORD value = 0;
  EXPECT_EQ(Read(&value, u"t2"), ERROR_SUCCESS);
  EXPECT_EQ(value, 4u);
}

}  // namespace
