/*
 * Tests the find calls against a small temporary tree: full listings with their attribute words,
 * the size and times of one entry, wildcard matching, the error number for each way a search can
 * come back empty, and names that hold '\\' or bytes that are not UTF-8. Entries runs a whole
 * search into a name-to-attributes map. Along the way it checks that no name comes twice, that the
 * search ends with ERROR_NO_MORE_FILES, and that FindClose succeeds.
 */
#include "platform/files/find_file.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "testing/test_text.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::U16;
using orv::test_support::W;
using orv::test_support::TestTree;

// Widens each byte of the backslashed tree path into one 16-bit unit, so the relative path is
// expected to be ASCII.
W Pattern(const TestTree& tree, const std::string& relative) {
  std::string path = tree.Backslashed(relative);
  return W(std::u16string(path.begin(), path.end()));
}

// Every entry a search yields, name to attribute word.
std::map<std::u16string, DWORD> Entries(const W& pattern, DWORD flags = 0) {
  std::map<std::u16string, DWORD> found;
  WIN32_FIND_DATAW data;
  HANDLE search =
      FindFirstFileExW(pattern, FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, flags);
  // A search that finds nothing gives an empty map. Its error number is not checked here.
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    // emplace returns false when the same name came back twice.
    EXPECT_TRUE(found.emplace(U16(data.cFileName), data.dwFileAttributes).second);
  } while (FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  return found;
}

class FindFile : public testing::Test {
 protected:
  // Covers each attribute case: plain files, a 0444 file for the read-only bit, dot names for the
  // hidden bit, a folder, and a link to a folder for the reparse bit.
  void SetUp() override {
    tree_.File("a.txt", "12345");
    tree_.File("B.TXT", "x", 0444);
    tree_.File("c.log");
    tree_.File(".cache/inner");
    tree_.Folder("..a");
    tree_.Link(tree_.Path(".cache"), "link");
  }
  TestTree tree_;
};

TEST_F(FindFile, EnumeratesEveryEntryWithDotAndDotDot) {
  const DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
  // The comparison is between maps, so the order in which the file system returns entries does not
  // matter.
  std::map<std::u16string, DWORD> expected = {{u".", kDir},
                                              {u"..", kDir},
                                              {u"a.txt", FILE_ATTRIBUTE_NORMAL},
                                              {u"B.TXT", FILE_ATTRIBUTE_READONLY},
                                              {u"c.log", FILE_ATTRIBUTE_NORMAL},
                                              {u".cache", kDir | FILE_ATTRIBUTE_HIDDEN},
                                              {u"..a", kDir | FILE_ATTRIBUTE_HIDDEN},
                                              {u"link", kDir | FILE_ATTRIBUTE_REPARSE_POINT}};
  EXPECT_EQ(Entries(Pattern(tree_, "*.*")), expected);
  // "*" and "*.*" must give the same full listing, including names without a dot such as "link".
  EXPECT_EQ(Entries(Pattern(tree_, "*")), expected);
  // The entry-type-only mode tells the same kinds, without the read-only bit.
  expected[u"B.TXT"] = FILE_ATTRIBUTE_NORMAL;
  EXPECT_EQ(Entries(Pattern(tree_, "*.*"), FIND_FIRST_EX_ENTRY_TYPE_ONLY), expected);
}

TEST_F(FindFile, FillsSizeAndTimes) {
  WIN32_FIND_DATAW data;
  // A pattern with no wildcard takes the one-entry path, which is why the FindNextFileW below ends
  // at once.
  HANDLE search = FindFirstFileW(Pattern(tree_, "a.txt"), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(U16(data.cFileName), u"a.txt");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // Written now: well after 2020 in 100 ns steps since 1601.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0x01D5C000u);
  EXPECT_FALSE(FindNextFileW(search, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(search);
}

TEST_F(FindFile, WildcardsMatchWholeNamesIgnoringAsciiCase) {
  struct Case {
    const char* pattern;
    std::set<std::u16string> names;
  } cases[] = {
      {"*.txt", {u"a.txt", u"B.TXT"}},
      {"?.TxT", {u"a.txt", u"B.TXT"}},
      {"*.t", {}},
      {"c*", {u"c.log"}},
      {"*a*", {u"a.txt", u"..a", u".cache"}},
      {"link", {u"link"}},  // no wildcard: the one entry, not what it leads to
  };
  // "*.t" must match nothing, because the match covers the whole name and a prefix is not enough.
  // "?.TxT" shows ASCII case being ignored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::set<std::u16string> names;
    for (const auto& [name, attributes] : Entries(Pattern(tree_, c.pattern))) names.insert(name);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(FindFile, ReportsWhyNothingCameBack) {
  tree_.File("file");
  struct Case {
    const char* pattern;
    DWORD error;
  } cases[] = {{"none/*.*", ERROR_PATH_NOT_FOUND},
               {"file/*.*", ERROR_PATH_NOT_FOUND},
               {"*.zip", ERROR_FILE_NOT_FOUND},
               {"missing.txt", ERROR_FILE_NOT_FOUND},
               {"none/missing.txt", ERROR_PATH_NOT_FOUND}};
  // "missing.txt" finds its folder and lacks only the entry. "none/missing.txt" already fails when
  // opening the folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(Pattern(tree_, c.pattern), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  WIN32_FIND_DATAW data;
  // The invalid handle value is refused by both calls.
  EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// Names with '\\' are skipped and told to the thread's handler; names that are
// not UTF-8 are listed with U+DC80..U+DCFF and found again by that name.
TEST(FindFileNames, BackslashesSkippedOtherBytesEscaped) {
  TestTree tree;
  // A backslash in a file name and a folder named "..\\.." inside dir, next to a name holding the
  // byte 0xFF.
  tree.File("dir/a\\b.txt");
  tree.Folder("dir/..\\..");
  tree.File("dir/x\xFF.txt");
  std::vector<std::string> skipped;
  auto record = [](void* context, const char* folder, const char* name) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::string(folder) + "|" + name);
  };
  // The handler is installed only around the first listing and removed afterwards, so later
  // searches on this thread report nothing.
  orv::platform::SetSkippedEntryHandler(record, &skipped);
  std::map<std::u16string, DWORD> found = Entries(Pattern(tree, "dir/*"));
  orv::platform::SetSkippedEntryHandler(nullptr, nullptr);
  std::map<std::u16string, DWORD> expected = {{u".", FILE_ATTRIBUTE_DIRECTORY},
                                              {u"..", FILE_ATTRIBUTE_DIRECTORY},
                                              {u"x\xDCFF.txt", FILE_ATTRIBUTE_NORMAL}};
  EXPECT_EQ(found, expected);
  // Compared as sets, because the file system's entry order decides the order of the handler
  // calls.
  EXPECT_EQ(std::set<std::string>(skipped.begin(), skipped.end()),
            (std::set<std::string>{tree.Path("dir") + "|a\\b.txt", tree.Path("dir") + "|..\\.."}));
  // Without a handler they are skipped all the same.
  EXPECT_EQ(Entries(Pattern(tree, "dir/*")), expected);

  std::string folder = tree.Backslashed("dir");
  // With no wildcard this takes the one-entry path. The escaped name must convert back to the
  // original 0xFF byte for the entry to be found.
  W named(std::u16string(folder.begin(), folder.end()) + u"\\x\xDCFF.txt");
  WIN32_FIND_DATAW data;
  HANDLE one = FindFirstFileW(named, &data);
  ASSERT_NE(one, INVALID_HANDLE_VALUE);
  EXPECT_EQ(U16(data.cFileName), u"x\xDCFF.txt");
  FindClose(one);
}

}  // namespace
