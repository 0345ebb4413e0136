#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Utility/OrvUtility.h"
#include "Utility/names/keyword_file.h"
#include "platform/core/char_class.h"
#include "platform/core/code_page.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/text_files.h"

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

// Nothing but a regular file is read: a FIFO without a writer, a device that
// never ends and one that is always empty answer "not listed" at once, also
// through CheckNameValidiy's default keyword file.
TEST_F(Keywords, SpecialFilesListNothingAndNeverBlock) {
  const std::string fifo = dir_ + "/KeyWords.ini";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(COrvUtility::IsKeyWords(LibPath(path), CString(u"IF")), 0);
    EXPECT_EQ(COrvUtility::IsKeyWords(LibPath(path), CString(u"")), 0);
  }
  orv::platform::SetExecutablePathForTesting((dir_ + "/Tool.exe").c_str());
  EXPECT_EQ(COrvUtility::CheckNameValidiy(CString(u"IF"), 0, 0), 0);
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

// The file is read in pieces; the answer must be the one of decoding the
// whole file and comparing each upper-cased, trimmed line. Random lines of
// ASCII, GBK letters that have a case (full-width a), ideographic spaces and
// broken double-byte sequences, read through buffers small enough that lines
// and characters straddle pieces, are checked against that reading.
TEST_F(Keywords, PiecewiseReadingGivesTheWholeFilesAnswers) {
  const std::vector<std::string> tokens = {
      "a", "B", "_", " ", "\t", "\r", "\xD6\xD0", "\xA3\xE1", "\xA3\xC1", "\xA1\xA1",
      "\x80", "\x81", "\xFF", "\x81\x7F", "\x81\xFF", "\x81\x30", "@", "\xB1\xE4"};
  std::mt19937 random(20261213);
  auto upper_trimmed = [](const unsigned short* b, const unsigned short* e) {
    while (b < e && orv::platform::IsWhiteSpaceUnit(*b)) ++b;
    while (e > b && orv::platform::IsWhiteSpaceUnit(e[-1])) --e;
    std::u16string out;
    for (; b < e; ++b) out.push_back(static_cast<char16_t>(orv::platform::ToUpperUnit(*b)));
    return out;
  };
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    int lines = 1 + static_cast<int>(random() % 12);
    for (int l = 0; l < lines; ++l) {
      int length = static_cast<int>(random() % (l % 4 == 3 ? 60 : 6));
      for (int t = 0; t < length; ++t) bytes += tokens[random() % tokens.size()];
      if (l + 1 < lines || random() % 2) bytes += random() % 3 ? "\n" : "\r\n";
    }
    CString file = WriteFile(bytes);
    // The entries as a whole-file reading sees them, and names to ask about:
    // every entry in lower case and with a unit changed or added.
    std::vector<unsigned short> text;
    orv::platform::MultiByteToWide(936, bytes.data(), bytes.size(), text);
    std::vector<std::u16string> entries;
    for (size_t at = 0; at < text.size();) {
      size_t end = at;
      while (end < text.size() && text[end] != '\n') ++end;
      entries.push_back(upper_trimmed(text.data() + at, text.data() + end));
      at = end + 1;
    }
    std::vector<std::u16string> names = {u"", u"A", u"\uFFFD", u"\uFF21"};
    for (const std::u16string& entry : entries) {
      std::u16string lower = entry;
      for (char16_t& c : lower) c = c == u'A' ? u'a' : c == u'\uFF21' ? u'\uFF41' : c;
      names.push_back(lower);
      names.push_back(entry + u"B");
      if (!entry.empty()) names.push_back(entry.substr(1));
    }
    for (const std::u16string& name : names) {
      CString upper(name.data(), static_cast<int>(name.size()));
      upper.MakeUpper();
      std::u16string wanted(orv::test_support::U16(upper));
      bool expected = false;
      for (const std::u16string& entry : entries) expected = expected || entry == wanted;
      for (size_t buffer : {2u, 3u, 7u, 64u * 1024u}) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", buffer " << buffer
                                        << ", name length " << name.size());
        ASSERT_EQ(orv::utility::KeywordFileListsWithBuffer(file, upper, buffer), expected);
      }
    }
  }
}

// Memory does not grow with the file: a 100,000-line file costs no more than
// a 10-line one, give or take 1 MiB of peak resident memory.
TEST_F(Keywords, MemoryDoesNotGrowWithTheFile) {
  auto write_lines = [&](int count, const std::string& name) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "Keyword_" + std::to_string(i) + "\xB1\xE4\r\n";
    return WriteFile(bytes, name);
  };
  CString small = write_lines(10, "small.ini");
  CString large = write_lines(100000, "large.ini");
  auto peak_after = [](const CString& file) -> long {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";  // resets the peak resident size
    clear.close();
    if (!clear) return -1;
    EXPECT_EQ(COrvUtility::IsKeyWords(file, CString(u"motor_1")), 0);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
  };
  peak_after(small);
  long small_kib = peak_after(small);
  long large_kib = peak_after(large);
  if (small_kib < 0 || large_kib < 0) GTEST_SKIP() << "peak resident size cannot be reset here";
  EXPECT_LE(large_kib - small_kib, 1024) << small_kib << " KiB vs " << large_kib << " KiB";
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
