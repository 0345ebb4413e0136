/*
 * Tests CreateFileW on real objects in a temporary folder. One test builds a FIFO, a bound Unix
 * socket and a folder, and together with /dev/null opens each with four access and disposition
 * pairs, expecting ERROR_ACCESS_DENIED and an unchanged file type. The other checks that a regular
 * file opens with O_NONBLOCK cleared, is emptied only by a truncating disposition, and that
 * CREATE_NEW on it reports ERROR_FILE_EXISTS.
 */
#include "platform/core/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "testing/temp_folder.h"

namespace {

using orv::test_support::ReadBytes;
using orv::test_support::TempFolder;
using orv::test_support::WriteBytes;

// Appends the terminator because the single-argument ToPosixPath finds the length by scanning for
// it.
std::vector<unsigned short> Wide(const std::string& posix) {
  std::vector<unsigned short> text = orv::platform::FromPosixPath(posix);
  text.push_back(0);
  return text;
}

// Returns the S_IFMT bits of the object itself, or 0 when nothing is there, so a deleted or
// replaced object shows as a changed type.
mode_t TypeOf(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Anything but a regular file is refused at once, for every way of opening, and
// stays what it was: a FIFO is never waited on, a device never truncated.
TEST(FileIoTest, OnlyRegularFilesAreOpened) {
  TempFolder folder("orv_file_io");
  std::string fifo = folder.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::string socket_path = folder.path() + "/socket";
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding makes the socket exist as a file; opening it gives ENXIO, which OpenRegularFile maps
  // to ERROR_ACCESS_DENIED.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  std::string dir = folder.path() + "/dir";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);

  struct Access {
    DWORD access;
    DWORD disposition;
  };
  // The pairs produce plain read, O_CREAT, O_CREAT with O_TRUNC, and O_TRUNC, so refusal is
  // checked with and without creation and truncation.
  const Access accesses[] = {{GENERIC_READ, OPEN_EXISTING},
                             {GENERIC_WRITE, OPEN_ALWAYS},
                             {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS},
                             {GENERIC_WRITE, TRUNCATE_EXISTING}};
  for (const std::string& path : {fifo, socket_path, dir, std::string("/dev/null")}) {
    mode_t type = TypeOf(path);
    for (const Access& a : accesses) {
      SCOPED_TRACE(path + " access " + std::to_string(a.access) + " disposition " +
                   std::to_string(a.disposition));
      HANDLE h = CreateFileW(Wide(path).data(), a.access, 0, nullptr, a.disposition, 0, nullptr);
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      // A handle opened by mistake is closed so a failing case does not leak a descriptor.
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      EXPECT_EQ(TypeOf(path), type);
    }
  }
  close(sock);
}

TEST(FileIoTest, RegularFilesOpenBlockingAndTruncateOnlyWhenAsked) {
  TempFolder folder("orv_file_io");
  std::string path = folder.path() + "/data.bin";
  WriteBytes(path, "0123456789");
  HANDLE h = CreateFileW(Wide(path).data(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // OpenRegularFile opens with O_NONBLOCK; this checks that the flag was cleared again for a
  // regular file.
  EXPECT_EQ(fcntl(orv::platform::FileDescriptorOf(h), F_GETFL) & O_NONBLOCK, 0);
  CloseHandle(h);
  EXPECT_EQ(ReadBytes(path), "0123456789");

  h = CreateFileW(Wide(path).data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(ReadBytes(path), "");

  h = CreateFileW(Wide(path).data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

}  // namespace
