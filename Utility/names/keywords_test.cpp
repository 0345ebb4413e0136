#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Utility/OrvUtility.h"
#include "platform/files/module_internal.h"
#include "testing/text_files.h"
#include <gtest/gtest.h>
#include "platform/core/char_class.h"
#include "platform/files/module.h"

namespace {

using orv::test_support::LibPath;
using orv::test_support::TempFolder;
using orv::test_support::WriteBytes;

class Keywords : public testing::Test {
 protected:
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
  // Writes `bytes` as the keyword file at dir_/name and returns its path.
  CString WriteFile(const std::string& bytes, const std::string& name = "words.ini") {
    WriteBytes(dir_ + "/" + name, bytes);
    return LibPath(dir_ + "/" + name);
  }

  TempFolder folder_{"keywords"};
  const std::string dir_ = folder_.path();
};

struct Lookup {
  const char16_t* name;
  int expected;
};

void ExpectLookups(const CString& file, std::initializer_list<Lookup> lookups) {
  int index = 0;
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(testing::Message() << "lookup #" << index++);
    EXPECT_EQ(COrvUtility::IsKeyWords(file, CString(l.name)), l.expected);
  }
}

TEST_F(Keywords, LinesAreUpperCasedTrimmedEntries) {
  // CR LF and LF line ends, a last line without one.
  CString file = WriteFile("If\r\n while \nEND IF\n\tCase\t\r\nEND_IF");
  ExpectLookups(file, {{u"if", 1},
                       {u"IF", 1},
                       {u"While", 1},
                       {u"end_if", 1},
                       {u"case", 1},
                       {u" while", 0},  // the text asked about is not trimmed
                       {u"end if", 1},
                       {u"end  if", 0},
                       {u"endif", 0},
                       {u"", 0},  // no blank line in this file
                       {u"I", 0},
                       {u"IFF", 0}});
}

TEST_F(Keywords, BlankLinesAreEmptyEntries) {
  ExpectLookups(WriteFile("A\n\nB\n"), {{u"", 1}, {u"A", 1}, {u"B", 1}});
  ExpectLookups(WriteFile("A\n   \r\nB"), {{u"", 1}});
  ExpectLookups(WriteFile("A\r\n"), {{u"", 0}, {u"a", 1}});
  ExpectLookups(WriteFile(""), {{u"", 0}});
}

TEST_F(Keywords, ReadsGbkBytes) {
  // "中文" and "变量" in GBK; 0x80 is the euro sign in code page 936. A broken
  // double-byte sequence costs its own line only.
  CString file = WriteFile(
      "\xD6\xD0\xCE\xC4\r\n"
      "\xB1\xE4\xC1\xBF_a\n"
      "\x80\n"
      "\x81\n"
      "Next\n");
  ExpectLookups(file, {{u"\u4E2D\u6587", 1},
                       {u"\u53D8\u91CF_A", 1},
                       {u"\u53D8\u91CF_a", 1},
                       {u"\u20AC", 1},
                       {u"\u4E2D", 0},
                       {u"next", 1}});
}

TEST_F(Keywords, MissingOrUnreadableFileListsNothing) {
  ExpectLookups(LibPath(dir_ + "/absent.ini"), {{u"IF", 0}, {u"", 0}});
  ExpectLookups(LibPath(dir_), {{u"IF", 0}});  // a folder
}

TEST_F(Keywords, DefaultFileSitsBesideTheExecutable) {
  orv::platform::SetExecutablePathForTesting((dir_ + "/Tool.exe").c_str());
  EXPECT_EQ(COrvUtility::IsKeyWords(CString(u"while")), 0) << "no keyword file yet";
  WriteFile("WHILE\n", "KeyWords.ini");
  EXPECT_EQ(COrvUtility::IsKeyWords(CString(u"while")), 1);
  EXPECT_EQ(COrvUtility::IsKeyWords(CString(u"whilst")), 0);
  // Edits take effect at the next call.
  WriteFile("WHILST\n", "KeyWords.ini");
  EXPECT_EQ(COrvUtility::IsKeyWords(CString(u"while")), 0);
  EXPECT_EQ(COrvUtility::IsKeyWords(CString(u"whilst")), 1);
}

TEST_F(Keywords, ConcurrentReadersNeverShutEachOtherOut) {
  CString file = WriteFile("IF\nWHILE\n\xD6\xD0\xCE\xC4\n");
  std::string locale_before = setlocale(LC_CTYPE, nullptr);
  // Another program holding the file open does not hide it either.
  std::ifstream holder(dir_ + "/words.ini");
  ASSERT_TRUE(holder.is_open());
  std::vector<std::thread> threads;
  std::vector<int> misses(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (COrvUtility::IsKeyWords(file, CString(u"\u4E2D\u6587")) != 1) ++misses[t];
        if (COrvUtility::IsKeyWords(file, CString(u"while")) != 1) ++misses[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(misses, std::vector<int>(4, 0));
  EXPECT_EQ(setlocale(LC_CTYPE, nullptr), locale_before) << "the process locale is never touched";
}

// The keyword scan trims before it upper-cases a unit: that is the same as
// trimming the upper-cased line only while white space and upper-casing never
// meet, which this walk over every 16-bit unit confirms.
TEST(KeywordRules, WhiteSpaceIsUntouchedByUpperCasing) {
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    const unsigned short unit = static_cast<unsigned short>(u);
    ASSERT_EQ(orv::platform::IsWhiteSpaceUnit(orv::platform::ToUpperUnit(unit)),
              orv::platform::IsWhiteSpaceUnit(unit))
        << std::hex << u;
    if (u > 0x3000) {
      ASSERT_FALSE(orv::platform::IsWhiteSpaceUnit(unit)) << std::hex << u;
    }
  }
}

}  // namespace
