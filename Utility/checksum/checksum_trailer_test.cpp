// Tests of SaveMD5 and CheckBinaryDataIsValid: the trailer's exact bytes,
// sealing twice, short and tampered files, hostile counts, and a file larger
// than 4 GiB.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"
#include "testing/checksum_files.h"
#include "testing/cstring_printer.h"

namespace {

using orv::test_support::Bytes;

constexpr char kAbcDigest[] = "900150983cd24fb0d6963f7d28e17f72";

// A trailer with the given count and text bytes (no terminator added).
Bytes Trailer(int32_t count, const std::string& text) {
  Bytes bytes(4);
  auto u = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * i));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string DigestText(const Bytes& data) {
  CString digest = COrvUtility::GetMD5(const_cast<unsigned char*>(data.data()),
                                       static_cast<unsigned int>(data.size()));
  std::string text;
  for (int i = 0; i < digest.GetLength(); ++i) text += static_cast<char>(digest[i]);
  return text;
}

// The data with a correct trailer, built by hand.
Bytes Sealed(const Bytes& data) {
  return Concat(data, Trailer(33, DigestText(data) + std::string(1, '\0')));
}

class ChecksumTrailerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }

  // Writes `bytes` to a file and returns its path.
  CString File(const Bytes& bytes, const std::string& name = "data.bin") {
    path_ = folder_.Path(name);
    orv::test_support::WriteFile(path_, bytes);
    return orv::test_support::PathText(path_);
  }
  int Check(const Bytes& bytes) { return COrvUtility::CheckBinaryDataIsValid(File(bytes)); }

  orv::test_support::ChecksumFolder folder_;
  std::string path_;
};

TEST_F(ChecksumTrailerTest, SealingWritesTheExactTrailer) {
  CString path = File(orv::test_support::AsBytes("abc"));
  ASSERT_EQ(COrvUtility::SaveMD5(path), 1);
  Bytes expected =
      Concat(orv::test_support::AsBytes("abc"), Trailer(33, std::string(kAbcDigest) + std::string(1, '\0')));
  EXPECT_EQ(orv::test_support::ReadFile(path_), expected);
  EXPECT_EQ(expected.size(), 40u);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(path), 1);
}

TEST_F(ChecksumTrailerTest, SealingTwiceCoversTheFirstTrailer) {
  Bytes data = orv::test_support::RandomBytes(100000, 11);
  CString path = File(data);
  ASSERT_EQ(COrvUtility::SaveMD5(path), 1);
  ASSERT_EQ(COrvUtility::SaveMD5(path), 1);
  Bytes twice = orv::test_support::ReadFile(path_);
  EXPECT_EQ(twice.size(), data.size() + 74);
  EXPECT_EQ(twice, Sealed(Sealed(data)));
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(path), 1);
}

TEST_F(ChecksumTrailerTest, EmptyFileSealsButDoesNotVerify) {
  CString path = File({});
  ASSERT_EQ(COrvUtility::SaveMD5(path), 1);
  EXPECT_EQ(orv::test_support::ReadFile(path_).size(), 37u);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(path), 0);
}

TEST_F(ChecksumTrailerTest, TamperedFilesDoNotVerify) {
  Bytes data = orv::test_support::RandomBytes(3000, 5);
  Bytes sealed = Sealed(data);
  ASSERT_EQ(Check(sealed), 1);
  for (size_t at : {size_t{0}, size_t{1500}, data.size() - 1}) {
    SCOPED_TRACE(at);
    Bytes changed = sealed;
    changed[at] ^= 0x01;
    EXPECT_EQ(Check(changed), 0);
  }
  // An uppercased digest character.
  Bytes upper = sealed;
  size_t text = data.size() + 4;
  size_t letter = text;
  while (upper[letter] < 'a') ++letter;
  upper[letter] = static_cast<unsigned char>(upper[letter] - 'a' + 'A');
  EXPECT_EQ(Check(upper), 0);
  // A missing terminator is fine (the count bounds the text), a short count is not.
  Bytes no_zero = Concat(data, Trailer(32, DigestText(data) + "x"));
  EXPECT_EQ(Check(no_zero), 1);
  Bytes short_count = Concat(data, Trailer(31, DigestText(data) + std::string(1, '\0')));
  EXPECT_EQ(Check(short_count), 0);
}

TEST_F(ChecksumTrailerTest, ShortFiles) {
  struct Case {
    Bytes bytes;
    int expected;
  };
  const Case cases[] = {
      {orv::test_support::RandomBytes(36, 1), 0},
      {orv::test_support::RandomBytes(37, 2), 0},
      {Trailer(33, DigestText({}) + std::string(1, '\0')), 0},  // 37 bytes, nothing before
      {orv::test_support::RandomBytes(38, 3), 0},
      {Sealed(orv::test_support::AsBytes("x")), 1},  // 38 bytes
      {Sealed({}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(Check(c.bytes), c.expected);
  }
}

TEST_F(ChecksumTrailerTest, HostileCounts) {
  Bytes data = orv::test_support::AsBytes("abc");
  std::string digest = std::string(kAbcDigest) + std::string(1, '\0');
  // A count claiming 2^31 - 1 bytes: bytes past the end read as zero, so the
  // text is still the digest and nothing of that size is allocated.
  EXPECT_EQ(Check(Concat(data, Trailer(0x7FFFFFFF, digest))), 1);
  EXPECT_EQ(Check(Concat(data, Trailer(40, digest))), 1);
  // Negative counts cannot be allocated: the check fails cleanly.
  EXPECT_EQ(Check(Concat(data, Trailer(-1, digest))), 0);
  EXPECT_EQ(Check(Concat(data, Trailer(INT32_MIN, digest))), 0);
  EXPECT_EQ(Check(Concat(data, Trailer(0, digest))), 0);
  // Bytes outside US-ASCII never match a digest.
  std::string high = digest;
  high[0] = static_cast<char>(0xB9);
  EXPECT_EQ(Check(Concat(data, Trailer(33, high))), 0);
}

TEST_F(ChecksumTrailerTest, FilesThatCannotBeOpened) {
  CString missing = orv::test_support::PathText(folder_.Path("missing.bin"));
  EXPECT_EQ(COrvUtility::SaveMD5(missing), 0);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(missing), 0);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(CString()), 0);
  // A folder: its trailer cannot be read.
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(orv::test_support::PathText(folder_.Path(""))), 0);
}

// Digest paths that are not regular files are refused at once, as files that
// cannot be opened are: no wait on a FIFO, no endless read of /dev/zero, and
// nothing at the path changes.
TEST_F(ChecksumTrailerTest, SpecialFilesAreRefusedAndLeftAsTheyAre) {
  const std::string fifo = folder_.Path("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path :
       {fifo, std::string("/dev/zero"), std::string("/dev/null"), folder_.Path("")}) {
    SCOPED_TRACE(path);
    CString text = orv::test_support::PathText(path);
    try {
      COrvUtility::GetMD5(text);
      ADD_FAILURE() << "GetMD5 read something that is not a regular file";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_lOsError, ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(COrvUtility::SaveMD5(text), 0);
    EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(text), 0);
  }
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Another process appends to the file (without any lock) while it is sealed
// again and again: every trailer in the file must digest exactly the bytes
// before it, one per reported success, and none of the other process's bytes
// may be lost.
TEST_F(ChecksumTrailerTest, SealsExactlyTheBytesItDigestsWhileAnotherProcessAppends) {
  Bytes data(256 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>('a' + i % 20);  // never 'x'
  CString path = File(data);
  constexpr int kAppends = 400;
  constexpr size_t kAppendSize = 512;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    std::string chunk(kAppendSize, 'x');
    for (int i = 0; fd >= 0 && i < kAppends; ++i) {
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) _exit(1);
      usleep(50);
    }
    _exit(fd >= 0 ? 0 : 1);
  }
  int successes = 0;
  for (int round = 0; round < 30; ++round) successes += COrvUtility::SaveMD5(path);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  successes += COrvUtility::SaveMD5(path);  // nothing appends any more: this one seals

  Bytes file = orv::test_support::ReadFile(path_);
  int trailers = 0, sealing = 0;
  size_t appended = 0;
  for (size_t at = 0; at < file.size(); ++at) {
    appended += file[at] == 'x';
    if (at + 37 > file.size() || file[at] != 33 || file[at + 1] != 0 || file[at + 2] != 0 ||
        file[at + 3] != 0 || file[at + 36] != 0) {
      continue;
    }
    ++trailers;
    std::string stored(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 36);
    sealing += DigestText(Bytes(file.begin(), file.begin() + static_cast<long>(at))) == stored;
  }
  EXPECT_GE(successes, 1);
  EXPECT_EQ(sealing, successes) << trailers << " trailers in the file";
  EXPECT_EQ(appended, kAppends * kAppendSize) << "the other process's bytes are all there";
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(path), 1);
}

// A sealer that holds the file's lock is waited for, but not forever: the
// call gives up after a few seconds and leaves the file as it was.
TEST_F(ChecksumTrailerTest, LockHeldElsewhereEndsTheWait) {
  Bytes data = orv::test_support::AsBytes("locked data");
  CString path = File(data);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "1", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  auto start = std::chrono::steady_clock::now();
  int result = COrvUtility::SaveMD5(path);
  auto waited = std::chrono::steady_clock::now() - start;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(result, 0);
  EXPECT_LT(waited, std::chrono::seconds(30)) << "the wait is bounded";
  EXPECT_EQ(orv::test_support::ReadFile(path_), data);
}

TEST_F(ChecksumTrailerTest, ReadOnlyFileIsNotSealed) {
  CString path = File(orv::test_support::AsBytes("abc"));
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  EXPECT_EQ(COrvUtility::SaveMD5(path), 0);
  EXPECT_EQ(orv::test_support::ReadFile(path_), orv::test_support::AsBytes("abc"));
}

// A trailer that cannot be written whole is taken off again, so the data
// stays as it was. The file size limit makes the write fail part way.
TEST_F(ChecksumTrailerTest, FailedSealLeavesTheDataUnchanged) {
  Bytes data = orv::test_support::RandomBytes(5000, 9);
  CString path = File(data);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = data.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  int result = COrvUtility::SaveMD5(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(orv::test_support::ReadFile(path_), data);
}

// A sparse file of 2^32 + 3 zero bytes: its length does not fit in 32 bits.
TEST_F(ChecksumTrailerTest, FileLargerThan4GiB) {
  constexpr off_t kLength = (off_t{1} << 32) + 3;
  std::string path = folder_.Path("large.bin");
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  int truncated = ftruncate(fd, kLength);
  close(fd);
  if (truncated != 0) GTEST_SKIP() << "the file system refuses a sparse file of 4 GiB";
  CString wide = orv::test_support::PathText(path);
  ASSERT_EQ(COrvUtility::SaveMD5(wide), 1);
  // The digest of 2^32 + 3 zero bytes (computed by md5sum).
  Bytes expected = Trailer(33, "4ca27e0aa2e7592739ca3de160d1c3a6" + std::string(1, '\0'));
  Bytes tail(37);
  fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pread(fd, tail.data(), tail.size(), kLength), 37);
  close(fd);
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(wide), 1);
}

}  // namespace
