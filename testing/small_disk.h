// Test support for faults of the outside world: a tiny memory file system
// that fills up, and a forked child that runs as another user. Header only;
// tests only.
#ifndef ORV_TESTING_SMALL_DISK_H_
#define ORV_TESTING_SMALL_DISK_H_

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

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

}  // namespace orv::test_support

#endif  // ORV_TESTING_SMALL_DISK_H_
