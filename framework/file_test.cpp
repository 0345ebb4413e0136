/*
 * Exercises CFile, CStdioFile and CArchive against real files in a temporary folder. The fixture
 * turns POSIX paths into the backslash form the classes take. It also reads and writes raw bytes
 * around them, so each test can check exactly what reached the disk.
 */
#include "framework/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "framework/archive.h"
#include "testing/temp_folder.h"

namespace {

class FileTest : public testing::Test {
 protected:
  // The 16-bit, backslash-separated path of a file in the folder.
  CString PathOf(const std::string& name) const {
    // Built from the folder's POSIX path, then every '/' becomes a backslash.
    std::string posix = dir_ + "/" + name;
    CString path(posix.c_str());
    path.Replace('/', '\\');
    return path;
  }
  std::string Read(const std::string& name) const {
    return orv::test_support::ReadBytes(folder_.Path(name));
  }
  void Write(const std::string& name, const std::string& bytes) const {
    orv::test_support::WriteBytes(folder_.Path(name), bytes);
  }

  orv::test_support::TempFolder folder_{"orv_file"};
  const std::string dir_ = folder_.path();
};

TEST_F(FileTest, OpeningAMissingFileRaisesWithTheErrorNumberAndPath) {
  CString path = PathOf("missing.bin");
  try {
    CFile file(path.GetString(), CFile::modeRead);
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // Number 2 is the one OsErrorToException maps to fileNotFound, and the exception keeps the
    // path as given.
    EXPECT_EQ(e.m_lOsError, 2);
    EXPECT_EQ(e.m_strFileName, path);
  }
  CFile file;
  CFileException error;
  // A missing folder yields number 3, which maps to badPath.
  EXPECT_FALSE(file.Open(PathOf("nofolder\\x").GetString(), CFile::modeRead, &error));
  EXPECT_EQ(error.m_lOsError, 3);
}

TEST_F(FileTest, WritesSeeksAndReadsBinary) {
  CString path = PathOf("data.bin");
  {
    CFile file(path.GetString(), CFile::modeCreate | CFile::modeWrite);
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetLength(), 11u);
  }
  CFile file(path.GetString(), CFile::modeRead | CFile::shareDenyNone);
  file.Seek(6, CFile::begin);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "world");
  // At the end a read returns 0 and the position stays at 11.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.GetPosition(), 11u);
}

TEST_F(FileTest, RemoveRefusesReadOnlyFilesAndMissingOnes) {
  Write("ro.txt", "x");
  // Mode 0444 makes the file read-only; removal must fail with number 5 (accessDenied) and leave
  // the file in place.
  ASSERT_EQ(chmod((dir_ + "/ro.txt").c_str(), 0444), 0);
  try {
    CFile::Remove(PathOf("ro.txt").GetString());
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, 5);
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
  }
  EXPECT_EQ(access((dir_ + "/ro.txt").c_str(), F_OK), 0);
  EXPECT_THROW(CFile::Remove(PathOf("gone.txt").GetString()), CFileException);
  Write("rw.txt", "x");
  CFile::Remove(PathOf("rw.txt").GetString());
  EXPECT_NE(access((dir_ + "/rw.txt").c_str(), F_OK), 0);
}

TEST_F(FileTest, StdioFileReadsLinesWithEitherLineEnd) {
  // Mixes CR LF, a bare LF, an empty line and a last line without a line end; all four come back,
  // then FALSE.
  Write("lines.txt", "one\r\ntwo\n\nlast");
  CStdioFile file;
  ASSERT_TRUE(file.Open(PathOf("lines.txt").GetString(), CFile::modeRead));
  CString line;
  const char16_t* expected[] = {u"one", u"two", u"", u"last"};
  for (const char16_t* e : expected) {
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, e);
  }
  EXPECT_FALSE(file.ReadString(line));
}

TEST_F(FileTest, StdioFileDecodesItsCodePage) {
  // Two bytes that code page 936 decodes into one 16-bit unit; the CR LF after them is dropped.
  Write("gbk.txt", "\xD6\xD0\r\n");
  CStdioFile file;
  file.SetCodePage(936);
  ASSERT_TRUE(file.Open(PathOf("gbk.txt").GetString(), CFile::modeRead));
  CString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, u"\u4E2D");
}

TEST_F(FileTest, StdioFileWriteOnlyAppendsAndTranslatesLineEnds) {
  // Opened with modeWrite and no modeCreate, so the write appends after the existing line and "\n"
  // becomes CR LF.
  Write("log.txt", "a\r\n");
  CStdioFile file;
  ASSERT_TRUE(file.Open(PathOf("log.txt").GetString(), CFile::modeWrite));
  file.WriteString(u"b\n");
  file.Close();
  EXPECT_EQ(Read("log.txt"), "a\r\nb\r\n");
}

TEST_F(FileTest, ArchiveStoresLittleEndianAndRaisesAtTheEnd) {
  CString path = PathOf("archive.bin");
  {
    CFile file(path.GetString(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << static_cast<BYTE>(1) << static_cast<WORD>(0x0203) << 0x04050607 << -1L;
    ar.Write("xyz", 3);
    ar.Close();
  }
  // Each value is stored low byte first: 0x0203 as 03 02, 0x04050607 as 07 06 05 04, and -1L as
  // four FF bytes, followed by the three raw bytes.
  EXPECT_EQ(Read("archive.bin"),
            std::string("\x01\x03\x02\x07\x06\x05\x04\xFF\xFF\xFF\xFFxyz", 14));
  CFile file(path.GetString(), CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  BYTE b;
  WORD w;
  int i;
  long l;
  ar >> b >> w >> i >> l;
  EXPECT_EQ(b, 1);
  EXPECT_EQ(w, 0x0203);
  EXPECT_EQ(i, 0x04050607);
  EXPECT_EQ(l, -1);
  char rest[8] = {};
  // Only 3 bytes remain, so Read returns a short count.
  EXPECT_EQ(ar.Read(rest, sizeof rest), 3u);
  try {
    ar >> i;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  // A loading archive also refuses to store.
  EXPECT_THROW(ar << 1, CArchiveException);
}

}  // namespace
