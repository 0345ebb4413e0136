/*
 * Checks COrvUtility::GetDirInfo against trees built on disk: which files a pattern selects, which
 * folders are reported, how deep the listing goes, appending to filled arrays, odd names, links
 * and the root. Paths are compared as backslashed text, mostly as sets, since sibling order comes
 * from the platform's listing and is not fixed. Separate size checks catch duplicates that a set
 * would hide.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "testing/cstring_printer.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::TestTree;

// The tree's path for `relative` in the library's backslashed form; with no argument, the tree's
// own folder.
CString At(const TestTree& tree, const std::string& relative = "") {
  return CString(tree.Backslashed(relative).c_str());
}

// Copies the array in order, so a test can compare it with a vector that includes entries held
// before the call.
std::vector<CString> Items(const CStringArray& array) {
  std::vector<CString> items;
  for (int i = 0; i < array.GetSize(); ++i) items.push_back(array.GetAt(i));
  return items;
}

// Order-free view of the array; duplicates collapse, which is why callers also compare sizes.
std::set<CString> Set(const CStringArray& array) {
  std::vector<CString> items = Items(array);
  return std::set<CString>(items.begin(), items.end());
}

class DirInfo : public testing::Test {
 protected:
  // Two files that "*.txt" selects in either letter case, one ".log" file, and one file a level
  // down in "sub".
  void SetUp() override {
    tree_.File("folder/a.txt");
    tree_.File("folder/b.TXT");
    tree_.File("folder/c.log");
    tree_.File("folder/sub/d.txt");
  }
  std::set<CString> Paths(std::initializer_list<const char*> relative) {
    std::set<CString> paths;
    for (const char* r : relative) paths.insert(At(tree_, r));
    return paths;
  }
  TestTree tree_;
};

TEST_F(DirInfo, OneLevelOrEveryLevel) {
  struct Case {
    const char* what;
    const char16_t* pattern;
    int recurse;
    std::set<CString> files;
  } cases[] = {
      {"*.txt, one level", u"*.txt", 0, Paths({"folder/a.txt", "folder/b.TXT"})},
      {"*.txt, every level", u"*.txt", 1,
       Paths({"folder/a.txt", "folder/b.TXT", "folder/sub/d.txt"})},
      {"*.*, one level", u"*.*", 0, Paths({"folder/a.txt", "folder/b.TXT", "folder/c.log"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStringArray folders;
    CStringArray files;
    COrvUtility::GetDirInfo(At(tree_, "folder"), CString(c.pattern), folders, files, c.recurse);
    // "sub" is reported even with recurse 0: every subfolder is added, and recursion only decides
    // whether it is entered.
    EXPECT_EQ(Items(folders), std::vector<CString>{At(tree_, "folder/sub")});
    // "b.TXT" is selected by "*.txt" because the extension comparison ignores case.
    EXPECT_EQ(Set(files), c.files);
    EXPECT_EQ(files.GetSize(), static_cast<int>(c.files.size()));
  }
}

TEST_F(DirInfo, AppendsAfterWhatTheArraysHoldAndIgnoresOneTrailingBackslash) {
  CStringArray folders;
  CStringArray files;
  folders.Add(CString(u"kept folder"));
  files.Add(CString(u"kept file"));
  // One trailing backslash is cut before listing, so the reported paths carry a single separator,
  // just as At builds them.
  COrvUtility::GetDirInfo(At(tree_, "folder") + u"\\", CString(u"*.log"), folders, files, 1);
  // New entries go after those already held; the arrays are never cleared.
  EXPECT_EQ(Items(folders),
            (std::vector<CString>{CString(u"kept folder"), At(tree_, "folder/sub")}));
  EXPECT_EQ(Items(files), (std::vector<CString>{CString(u"kept file"), At(tree_, "folder/c.log")}));

  // A missing folder leaves both arrays as they were.
  COrvUtility::GetDirInfo(At(tree_, "none"), CString(u"*.*"), folders, files, 1);
  // The first search fails on a missing folder and the listing returns at once, adding nothing.
  EXPECT_EQ(folders.GetSize(), 2);
  EXPECT_EQ(files.GetSize(), 2);
}

// A name holding '\\' would read as another path: a folder "..\\.." as the
// folder two levels up (the listing would climb out of the tree and list it
// again and again), a file "a\\b.txt" as "b.txt" in a folder "a". Such
// entries are skipped and never entered; everything else is listed as usual.
TEST_F(DirInfo, NamesHoldingABackslashAreSkipped) {
  tree_.File("folder/..\\../inner.txt");
  tree_.File("folder/a\\b.txt");
  tree_.File("folder/sub/..\\x.txt");
  tree_.File("beside.txt");  // what a climb out of the folder would list
  CStringArray folders;
  CStringArray files;
  COrvUtility::GetDirInfo(At(tree_, "folder"), CString(u"*.*"), folders, files, 1);
  EXPECT_EQ(Items(folders), std::vector<CString>{At(tree_, "folder/sub")});
  EXPECT_EQ(Set(files), Paths({"folder/a.txt", "folder/b.TXT", "folder/c.log", "folder/sub/d.txt"}));
  // The size check confirms that no file was listed twice.
  EXPECT_EQ(files.GetSize(), 4);
}

// Name bytes that are not UTF-8 come back as U+DC80..U+DCFF, and the paths so
// reported name the same files again: they are entered, sealed, verified and
// removed by the name the listing gave.
TEST_F(DirInfo, NamesThatAreNotUtf8RoundTrip) {
  tree_.File("folder/caf\xE9/x\xFF.txt", "data");
  CStringArray folders;
  CStringArray files;
  COrvUtility::GetDirInfo(At(tree_, "folder"), CString(u"*.txt"), folders, files, 1);
  // Byte 0xE9 comes back as U+DCE9 and byte 0xFF as U+DCFF: each such byte is added to 0xDC00.
  CString odd_folder = At(tree_, "folder") + u"\\caf\xDCE9";
  CString odd_file = odd_folder + u"\\x\xDCFF.txt";
  EXPECT_EQ(Set(folders), (std::set<CString>{At(tree_, "folder/sub"), odd_folder}));
  EXPECT_EQ(Set(files),
            (std::set<CString>{At(tree_, "folder/a.txt"), At(tree_, "folder/b.TXT"),
                               At(tree_, "folder/sub/d.txt"), odd_file}));
  // Sealing and checking through the reported name both succeed, so that name opens the file with
  // the raw byte name.
  EXPECT_EQ(COrvUtility::SaveMD5(odd_file), 1);
  EXPECT_EQ(COrvUtility::CheckBinaryDataIsValid(odd_file), 1);
  // Read back by its raw byte name, the file has grown past its 4 data bytes, so the sealing wrote
  // to that same file.
  EXPECT_EQ(std::filesystem::file_size(tree_.Path("folder/caf\xE9/x\xFF.txt")), 4u + 37u);
  // Removing by the reported folder name removes the folder with the raw byte name on disk.
  EXPECT_NE(COrvUtility::RemoveDirectoryW(odd_folder), 0);
  EXPECT_FALSE(tree_.Has("folder/caf\xE9"));
}

TEST(DirInfoOrder, SubfoldersAreListedInPreOrder) {
  TestTree tree;
  tree.File("top/p/q/r/in_r.txt");
  tree.File("top/p/in_p.txt");
  // "s" is empty and still reported.
  tree.Folder("top/s");
  CStringArray folders;
  CStringArray files;
  COrvUtility::GetDirInfo(At(tree, "top"), CString(u"*.txt"), folders, files, 1);
  std::vector<CString> order = Items(folders);
  // Four folders in all: p, q, r and s.
  ASSERT_EQ(order.size(), 4u);
  // p is followed at once by everything below it; s comes before or after.
  std::vector<CString> p_branch = {At(tree, "top/p"), At(tree, "top/p/q"), At(tree, "top/p/q/r")};
  // Sibling order is open, so the start of the p branch is found first: if s comes first, p is 1
  // and the branch fills slots 1 to 3; otherwise p is 0 and s must be in slot 3.
  size_t p = order[0] == At(tree, "top/s") ? 1 : 0;
  EXPECT_EQ(std::vector<CString>(order.begin() + p, order.begin() + p + 3), p_branch);
  EXPECT_EQ(order[p == 0 ? 3 : 0], At(tree, "top/s"));
  EXPECT_EQ(Set(files),
            (std::set<CString>{At(tree, "top/p/q/r/in_r.txt"), At(tree, "top/p/in_p.txt")}));
}

TEST(DirInfoExtensions, EveryRuleOfThePatternAndTheFileName) {
  TestTree tree;
  const char* names[] = {"report.TXT", "archive.tar.gz", "readme", ".profile",
                         "x.profile",  "name.",          "a.txt",  "plain"};
  for (const char* name : names) tree.File(std::string("f/") + name);
  // Worked cases: "report.TXT" gives ".TXT", so it also selects "a.txt"; "archive.tar.gz" gives
  // ".gz"; ".profile" begins with its only dot, so the whole text is the extension, which matches
  // "x.profile" but not ".profile", whose own extension is empty; "" selects the names with an
  // empty extension; "readme" and "*" have no dot, so no file's extension equals them.
  struct Case {
    const char16_t* pattern;
    std::set<std::string> files;
  } cases[] = {
      {u"report.TXT", {"report.TXT", "a.txt"}},
      {u"*.txt", {"report.TXT", "a.txt"}},
      {u"archive.tar.gz", {"archive.tar.gz"}},
      {u"readme", {}},
      {u".profile", {"x.profile"}},
      {u"name.", {"name."}},
      {u"data*.txt", {"report.TXT", "a.txt"}},
      {u"*", {}},
      {u"", {"readme", ".profile", "plain"}},
      {u"*.*",
       {"report.TXT", "archive.tar.gz", "readme", ".profile", "x.profile", "name.", "a.txt",
        "plain"}},
      // Only the exact "*.*" selects every file; "X.*" selects the extension ".*".
      {u"X.*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.pattern));
    CStringArray folders;
    CStringArray files;
    COrvUtility::GetDirInfo(At(tree, "f"), CString(c.pattern), folders, files, 0);
    std::set<CString> expected;
    for (const std::string& name : c.files) expected.insert(At(tree, "f/" + name));
    EXPECT_EQ(Set(files), expected);
    // "f" has no subfolders, so none are reported.
    EXPECT_EQ(folders.GetSize(), 0);
  }
}

TEST(DirInfoDots, OnlyDotAndDotDotAreSkipped) {
  TestTree tree;
  // Names that begin with dots are ordinary folders, listed and entered; only "." and ".."
  // themselves are skipped.
  tree.File("top/.cache/c.txt");
  tree.File("top/..a/d.txt");
  CStringArray folders;
  CStringArray files;
  COrvUtility::GetDirInfo(At(tree, "top"), CString(u"*.txt"), folders, files, 1);
  EXPECT_EQ(Set(folders), (std::set<CString>{At(tree, "top/.cache"), At(tree, "top/..a")}));
  EXPECT_EQ(Set(files),
            (std::set<CString>{At(tree, "top/.cache/c.txt"), At(tree, "top/..a/d.txt")}));
}

// Folder links are reparse points: they are reported but never entered, so nothing inside
// "sentinel" appears and "loop" does not list the tree again.
TEST(DirInfoLinks, ListsLinksButNeverEntersThem) {
  TestTree tree;
  tree.File("sentinel/s.txt");
  tree.Folder("sentinel/inner");
  tree.File("top/t.txt");
  tree.Link(tree.Path("sentinel"), "top/to_sentinel");
  tree.Link(tree.Path("top"), "top/loop");  // leads back into the tree
  tree.Link(tree.Path("sentinel/s.txt"), "top/to_file.txt");
  CStringArray folders;
  CStringArray files;
  COrvUtility::GetDirInfo(At(tree, "top"), CString(u"*.*"), folders, files, 1);
  EXPECT_EQ(Set(folders), (std::set<CString>{At(tree, "top/to_sentinel"), At(tree, "top/loop")}));
  // The link to a file is reported among the files under its own name.
  EXPECT_EQ(Set(files), (std::set<CString>{At(tree, "top/t.txt"), At(tree, "top/to_file.txt")}));
}

TEST(DirInfoRoot, AnEmptyFolderListsTheRoot) {
  CStringArray folders;
  CStringArray files;
  // An empty folder gives the search text "\\*.*", the root of the file system, so every reported
  // path starts with a backslash.
  COrvUtility::GetDirInfo(CString(), CString(u"*.*"), folders, files, 0);
  ASSERT_GT(folders.GetSize(), 0);
  // At least one of the usual root folders must be among them.
  EXPECT_NE(Set(folders).count(CString(u"\\tmp")) + Set(folders).count(CString(u"\\proc")), 0u);
  for (const CString& path : Items(folders)) EXPECT_EQ(path.Left(1), CString(u"\\")) << path;
}

}  // namespace
