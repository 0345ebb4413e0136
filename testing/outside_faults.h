// Test support for faults of the outside world: a tiny memory file system
// that fills up, a forked child that runs as another user, and special files
// (devices, FIFOs, links to them) where a regular file is expected. Header
// only; tests only.
#ifndef ORV_TESTING_OUTSIDE_FAULTS_H_
#define ORV_TESTING_OUTSIDE_FAULTS_H_

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace orv::test_support {

// A tmpfs of `bytes` bytes mounted on a fresh temporary folder, unmounted
// when the object goes. Needs root (or the right to mount); ok() is false
// when it could not be mounted, and tests then GTEST_SKIP.
class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    if (folder_.path().empty()) return;
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  const std::string& path() const { return folder_.path(); }

 private:
  TempFolder folder_{"small_disk"};
  bool mounted_ = false;
};

// The user id tests use for "another user" (nobody).
inline constexpr uid_t kOtherUser = 65534;

// Runs `body` in a forked child, first as the user kOtherUser (group too) when
// `as_other_user`, and returns the child's exit code (body's result), or -1
// when the child died or could not change user. The child never returns into
// the test.
inline int RunInChild(const std::function<int()>& body, bool as_other_user = false) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (as_other_user && (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                          setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
      _exit(255);
    }
    _exit(body() & 0xFF);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 255 ? -1 : code;
}

// A special file at the path of a file a call expects to be regular.
struct SpecialFile {
  const char* name;
  mode_t type;  // S_IFCHR or S_IFIFO
  dev_t device;
  bool through_link;  // the path is a link to the node
};

// A null device, a zero device (reads without end) and a FIFO (opens block),
// each also reached through a link.
inline std::vector<SpecialFile> SpecialFiles() {
  return {{"null device", S_IFCHR, makedev(1, 3), false},
          {"link to a null device", S_IFCHR, makedev(1, 3), true},
          {"zero device", S_IFCHR, makedev(1, 5), false},
          {"FIFO", S_IFIFO, 0, false},
          {"link to a FIFO", S_IFIFO, 0, true}};
}

// Makes `file` in `folder` (as "node", and "link" to it) and gives the path
// the call under test gets; empty, with a line saying so, when the node
// cannot be made here (devices need root).
inline std::string MakeSpecialFile(const std::string& folder, const SpecialFile& file) {
  const std::string node = folder + "/node";
  if (mknod(node.c_str(), file.type | 0666, file.device) != 0) {
    std::printf("skipped %s: cannot make the node here\n", file.name);
    return std::string();
  }
  if (!file.through_link) return node;
  const std::string link = folder + "/link";
  return symlink("node", link.c_str()) == 0 ? link : std::string();
}

// Checks that what MakeSpecialFile made is still there as it was, and
// removes it.
inline void ExpectSpecialFileKeptAndRemoveIt(const std::string& folder, const SpecialFile& file) {
  const std::string node = folder + "/node";
  const std::string link = folder + "/link";
  struct stat st {};
  if (file.through_link) {
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    unlink(link.c_str());
  }
  EXPECT_EQ(lstat(node.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IFMT, file.type) << "the node was replaced";
  EXPECT_EQ(st.st_rdev, file.device);
  unlink(node.c_str());
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_OUTSIDE_FAULTS_H_
