// Tests of the MD5 engine and the three GetMD5 overloads.
#include "Utility/checksum/md5_checksum.h"

#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"
#include "testing/checksum_files.h"
#include "testing/cstring_printer.h"

namespace {

using orv::test_support::Bytes;

// Converts the text to bytes and digests them with the buffer overload, the same path the file
// overloads are checked against below.
CString Md5Of(const std::string& text) {
  Bytes bytes = orv::test_support::AsBytes(text);
  return COrvUtility::GetMD5(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

TEST(Md5Test, Rfc1321Suite) {
  struct Case {
    const char* input;
    const char16_t* digest;
  };
  // Two of these inputs span more than one block. The 62-character mixed string is longer than 55
  // bytes, so its padding spills into a second block. The eight repeats of "1234567890" are 80
  // bytes: one whole block plus 16 bytes.
  const Case cases[] = {
      {"", u"d41d8cd98f00b204e9800998ecf8427e"},
      {"a", u"0cc175b9c0f1b6a831c399e269772661"},
      {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       u"d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890"
       "1234567890"
       "1234567890"
       "1234567890"
       "1234567890"
       "1234567890"
       "1234567890"
       "1234567890",
       u"57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.input << '"');
    EXPECT_EQ(Md5Of(c.input), CString(c.digest));
  }
  // A null pointer with length 0 is allowed because Update does not read `input` when `length` is
  // 0. The result is the empty-input digest, the same as for "" above.
  EXPECT_EQ(COrvUtility::GetMD5(nullptr, 0), CString(u"d41d8cd98f00b204e9800998ecf8427e"));
}

// Feeds 5000 bytes (78 whole blocks plus 8) in pieces of each size. Steps 1, 3 and 63 fill the
// kept block bit by bit. Step 64 compresses straight from the input. Steps 65 and 127 leave a
// remainder that moves the block alignment each time. Step 4096 mixes both paths.
TEST(Md5Test, PiecesGiveTheDigestOfTheWhole) {
  Bytes data = orv::test_support::RandomBytes(5000, 7);
  CString whole = COrvUtility::GetMD5(data.data(), static_cast<unsigned int>(data.size()));
  for (unsigned int step : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 4096u}) {
    SCOPED_TRACE(step);
    CMD5Checksum md5;
    for (size_t at = 0; at < data.size(); at += step) {
      // The last piece is whatever is left, for example 904 bytes after one 4096-byte piece.
      size_t n = std::min<size_t>(step, data.size() - at);
      md5.Update(data.data() + at, static_cast<unsigned int>(n));
    }
    EXPECT_EQ(md5.Final(), whole);
  }
}

class Md5FileTest : public testing::Test {
 protected:
  // An ASSERT in SetUp stops the test body from running when the folder could not be prepared.
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  orv::test_support::ChecksumFolder folder_;
};

// Padding and chunk boundaries, and files larger than the read buffer, against
// the md5sum program.
TEST_F(Md5FileTest, AllThreeOverloadsAgreeWithMd5sum) {
  // 55 is the longest input whose 0x80 byte and 8-byte count fit in one block (55 + 1 + 8 = 64),
  // and 56 needs a second block. 65535, 65536 and 65537 sit around kFileChunk, 131073 is two
  // chunks plus one byte, and 3 << 20 takes 48 full chunks.
  const size_t sizes[] = {0,    1,    55,    56,    63,    64,     65,     1023,
                          1024, 1025, 65535, 65536, 65537, 131073, 3 << 20};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string path = folder_.Path("data.bin");
    // The size doubles as the second argument, so each size gets different bytes.
    Bytes data = orv::test_support::RandomBytes(size, static_cast<unsigned>(size));
    orv::test_support::WriteFile(path, data);
    std::string expected = orv::test_support::Md5sum(path);
    // GTEST_SKIP leaves the whole test, so no later size is tried once md5sum is found missing.
    if (expected.empty()) GTEST_SKIP() << "md5sum is not available";
    CString want(expected.c_str());
    EXPECT_EQ(COrvUtility::GetMD5(data.data(), static_cast<unsigned int>(size)), want);
    EXPECT_EQ(COrvUtility::GetMD5(orv::test_support::PathText(path)), want);
    CFile file(orv::test_support::PathText(path).GetString(), CFile::modeRead);
    EXPECT_EQ(COrvUtility::GetMD5(file), want);
    // GetMD5(CFile&) reads to the end, so the position afterwards equals the file's size.
    EXPECT_EQ(file.GetPosition(), size);
  }
}

TEST_F(Md5FileTest, OpenFileIsDigestedFromItsPosition) {
  std::string path = folder_.Path("tail.bin");
  Bytes data = orv::test_support::RandomBytes(70000, 3);
  orv::test_support::WriteFile(path, data);
  CFile file(orv::test_support::PathText(path).GetString(), CFile::modeRead);
  file.Seek(1000, CFile::begin);
  // After a seek to 1000, only the remaining 69000 bytes are digested, so the digest must match
  // the buffer digest of that tail.
  EXPECT_EQ(COrvUtility::GetMD5(file), COrvUtility::GetMD5(data.data() + 1000, 69000));
  EXPECT_EQ(file.GetPosition(), 70000u);
  EXPECT_TRUE(file.IsOpen());
  // At the end: the digest of empty input.
  EXPECT_EQ(COrvUtility::GetMD5(file), CString(u"d41d8cd98f00b204e9800998ecf8427e"));
}

// The path overload opens the file in the CFile constructor, so a missing file raises before any
// byte is read. FAIL() ends the test if nothing was thrown.
TEST_F(Md5FileTest, MissingPathRaisesFileException) {
  CString missing = orv::test_support::PathText(folder_.Path("missing.bin"));
  try {
    COrvUtility::GetMD5(missing);
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

TEST_F(Md5FileTest, ReadErrorRaisesFileException) {
  // A folder opens but cannot be read.
  EXPECT_THROW(COrvUtility::GetMD5(orv::test_support::PathText(folder_.Path(""))), CFileException);
}

}  // namespace
