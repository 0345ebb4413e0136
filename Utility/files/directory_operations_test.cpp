/*
 * Checks folder creation, removal and renaming in COrvUtility on real trees: only backslashes
 * split paths, a path that already exists counts as created, removal leaves what lies behind links
 * and raises on a file it cannot delete, and renaming refuses taken, missing or zero-holding paths
 * without changing the tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Utility/OrvUtility.h"
#include "testing/cstring_printer.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::TestTree;

// The tree's path in the library's backslashed form.
CString At(const TestTree& tree, const std::string& relative = "") {
  return CString(tree.Backslashed(relative).c_str());
}

// Runs a test body inside the tree as the working folder.
class InFolder {
 public:
  // Saves the working folder in a fixed buffer and switches to `folder`; the destructor switches
  // back, so relative paths in a test body resolve inside the tree.
  explicit InFolder(const std::string& folder) {
    EXPECT_NE(getcwd(old_, sizeof old_), nullptr);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~InFolder() { EXPECT_EQ(chdir(old_), 0); }

 private:
  char old_[4096];
};

TEST(CreateAllDirectories, CreatesEveryMissingLevel) {
  TestTree tree;
  tree.File("file");
  tree.Folder("there");
  // Empty text returns 0 and creates nothing.
  EXPECT_EQ(COrvUtility::CreateAllDirectories(CString()), 0);
  // Anything already at the path counts as success, even the plain file "file", and one trailing
  // backslash is cut first.
  for (const char* existing : {"there", "there\\", "file"}) {
    SCOPED_TRACE(existing);
    EXPECT_EQ(COrvUtility::CreateAllDirectories(At(tree) + u"\\" + CString(existing)), 1);
  }
  // Recursion makes "a" and then "a\\b" before the last creation of "c", whose result is returned.
  EXPECT_NE(COrvUtility::CreateAllDirectories(At(tree, "a/b/c") + u"\\"), 0);
  EXPECT_TRUE(tree.Has("a/b/c"));
  // Blocked by a file on the way: the last creation fails.
  EXPECT_EQ(COrvUtility::CreateAllDirectories(At(tree, "file/x/y")), 0);
  // The parent check stops at "file", which exists; creating "x" below it fails, and so does the
  // final creation.
  EXPECT_FALSE(tree.Has("file/x"));
}

TEST(CreateAllDirectories, SplitsAtBackslashesOnlyRelativeToTheWorkingFolder) {
  TestTree tree;
  InFolder here(tree.Path());
  // Relative text recurses down to "x", whose parent is empty text; that call returns 0, then "x"
  // is created in the working folder.
  EXPECT_NE(COrvUtility::CreateAllDirectories(CString(u"x\\y\\z")), 0);
  EXPECT_TRUE(tree.Has("x/y/z"));
  // A forward slash is no separator of this operation, so the missing "p" is
  // never made and the one creation of p/q/r fails.
  EXPECT_EQ(COrvUtility::CreateAllDirectories(CString(u"p/q/r")), 0);
  EXPECT_FALSE(tree.Has("p"));
}

TEST(CreateAllDirectoriesEx, MakesTheFoldersBeforeTheLastBackslash) {
  TestTree tree;
  std::string path = tree.Backslashed("m/n/file.txt");
  // Only the folders before the last backslash are made; the final component is taken as a file
  // name and not created.
  EXPECT_NE(COrvUtility::CreateAllDirectoriesEx(path.c_str()), 0);
  EXPECT_TRUE(tree.Has("m/n"));
  EXPECT_FALSE(tree.Has("m/n/file.txt"));
}

class RemoveDirectory : public testing::Test {
 protected:
  // Besides ordinary entries, the tree holds names with backslashes, names that are not UTF-8, and
  // three links: one to "sentinel", one to a file there, and one back to "top".
  void SetUp() override {
    tree_.File("top/a.txt");
    tree_.File("top/nested/deeper/b.txt");
    tree_.Folder("top/empty");
    tree_.File("top/.cache/c");
    tree_.File("top/..a/d");
    // Names path text cannot hold or that are not UTF-8 go as well.
    tree_.File("top/a\\b.txt");
    tree_.File("top/..\\../e");
    tree_.File("top/caf\xE9/x\xFF");
    tree_.File("sentinel/keep.txt");
    tree_.Folder("sentinel/inner");
    tree_.Link(tree_.Path("sentinel"), "top/link_to_sentinel");
    tree_.Link(tree_.Path("sentinel/keep.txt"), "top/nested/link_to_file");
    tree_.Link(tree_.Path("top"), "top/nested/loop");
  }
  TestTree tree_;
};

// The links go with the tree, but what they point to in "sentinel" stays.
TEST_F(RemoveDirectory, RemovesTheWholeTreeButNothingBehindLinks) {
  EXPECT_NE(COrvUtility::RemoveDirectoryW(At(tree_, "top")), 0);
  EXPECT_FALSE(tree_.Has("top"));
  EXPECT_TRUE(tree_.Has("sentinel/keep.txt"));
  EXPECT_TRUE(tree_.Has("sentinel/inner"));
}

TEST_F(RemoveDirectory, ATrailingBackslashIsAccepted) {
  EXPECT_NE(COrvUtility::RemoveDirectoryW(At(tree_, "top") + u"\\"), 0);
  EXPECT_FALSE(tree_.Has("top"));
}

TEST_F(RemoveDirectory, AReadOnlyFileRaisesAndStopsTheRemoval) {
  // The file is made with mode 0444.
  tree_.File("top/nested/locked.txt", "x", 0444);
  // Removal is expected to throw CFileException with the access-denied OS error and the file's
  // backslashed path, and to stop there, leaving that file and "top" in place.
  try {
    COrvUtility::RemoveDirectoryW(At(tree_, "top"));
    FAIL() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(e.m_strFileName, At(tree_, "top/nested/locked.txt"));
  }
  EXPECT_TRUE(tree_.Has("top/nested/locked.txt"));
  EXPECT_TRUE(tree_.Has("top"));
  EXPECT_TRUE(tree_.Has("sentinel/keep.txt"));
}

TEST_F(RemoveDirectory, RefusesPathsItMustNotWalk) {
  struct Case {
    const char* what;
    CString path;
  } cases[] = {
      {"empty", CString()},
      {"root", CString(u"\\")},
      {"root, other spelling", CString(u"/")},
      {"missing", At(tree_, "none")},
      {"a file", At(tree_, "top/a.txt")},
      {"a zero inside", At(tree_, "top") + CString(u"\0x", 2)},
  };
  // Each path is refused with 0; empty text and text with a zero unit are rejected before any walk
  // starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(COrvUtility::RemoveDirectoryW(c.path), 0);
  }
  // None of the refused calls removed anything below "top".
  EXPECT_TRUE(tree_.Has("top/a.txt"));
  EXPECT_TRUE(tree_.Has("top/nested/deeper/b.txt"));
}

TEST(ReNameFolder, RenamesToAFreeNameOnly) {
  TestTree tree;
  tree.File("old/inner");
  tree.File("taken/mine");
  // A free target name returns 1 and carries the folder's contents along.
  EXPECT_EQ(COrvUtility::ReNameFolder(At(tree, "old"), At(tree, "new")), 1);
  EXPECT_TRUE(tree.Has("new/inner"));
  EXPECT_FALSE(tree.Has("old"));

  struct Case {
    const char* what;
    CString from;
    CString to;
  } cases[] = {
      {"existing target", At(tree, "new"), At(tree, "taken")},
      {"missing parent", At(tree, "new"), At(tree, "none/new")},
      {"missing source", At(tree, "none"), At(tree, "other")},
      {"empty source", CString(), At(tree, "other")},
      {"a zero inside", At(tree, "new") + CString(u"\0x", 2), At(tree, "other")},
  };
  // Each case returns 0: either the shell operation fails or an embedded zero is refused first,
  // and the checks below confirm that nothing moved.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(COrvUtility::ReNameFolder(c.from, c.to), 0);
  }
  EXPECT_TRUE(tree.Has("new/inner"));
  EXPECT_TRUE(tree.Has("taken/mine"));
  EXPECT_FALSE(tree.Has("other"));
}

TEST(ReNameFolder, PathsLongerThanTheOldListBuffer) {
  TestTree tree;
  std::string deep = "x";
  while (tree.Path(deep).size() < 1100) deep += "/" + std::string(60, 'd');
  // "deep" grows by 61 characters a step until the full path is at least 1100 long; the name lists
  // are sized to each path, so path length sets no limit on renaming.
  tree.Folder(deep + "/from");
  EXPECT_EQ(COrvUtility::ReNameFolder(At(tree, deep + "/from"), At(tree, deep + "/to")), 1);
  EXPECT_TRUE(tree.Has(deep + "/to"));
}

}  // namespace
