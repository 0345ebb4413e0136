/*
 * Tests the calls of attributes.h on temporary trees made by TestTree. It covers the attribute
 * word of each kind of entry and a missing file told apart from a missing folder. It also covers
 * folders made one level at a time, and removal of empty folders and of links as links. Finally,
 * MakeSureDirectoryPathExists must stop at the last backslash. Paths are given in backslash form,
 * so each call goes through the '\' to '/' conversion.
 */
#include "platform/files/attributes.h"

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "testing/test_text.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::W;
using orv::test_support::TestTree;

// Copies each byte of the backslashed path into one 16-bit unit.
W At(const TestTree& tree, const std::string& relative) {
  std::string path = tree.Backslashed(relative);
  return W(std::u16string(path.begin(), path.end()));
}

TEST(FileAttributes, DescribeEachKindOfEntry) {
  TestTree tree;
  tree.File("plain.txt");
  // Mode 0444 clears the owner write bit, which is what READONLY reports.
  tree.File("locked.txt", "x", 0444);
  tree.File(".hidden");
  tree.Folder("folder");
  tree.Link(tree.Path("folder"), "to_folder");
  tree.Link(tree.Path("plain.txt"), "to_file");
  // "gone" is never made, so this link dangles yet still reports REPARSE_POINT.
  tree.Link(tree.Path("gone"), "dangling");
  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"plain.txt", FILE_ATTRIBUTE_NORMAL},
      {"locked.txt", FILE_ATTRIBUTE_READONLY},
      {".hidden", FILE_ATTRIBUTE_HIDDEN},
      {"folder", FILE_ATTRIBUTE_DIRECTORY},
      {"to_folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {"to_file", FILE_ATTRIBUTE_REPARSE_POINT},
      {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileAttributesW(At(tree, c.name)), c.attributes);
  }
}

// "file/x" is PATH_NOT_FOUND because a component on the way is a file.
TEST(FileAttributes, MissingFileAndMissingFolderAreToldApart) {
  TestTree tree;
  tree.File("file");
  struct Case {
    const char* name;
    DWORD error;
  } cases[] = {{"none", ERROR_FILE_NOT_FOUND},
               {"none/x", ERROR_PATH_NOT_FOUND},
               {"file/x", ERROR_PATH_NOT_FOUND}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileAttributesW(At(tree, c.name)), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(GetFileAttributesW(W(u"")), INVALID_FILE_ATTRIBUTES);
}

TEST(Folders, CreateOneLevelAtATime) {
  TestTree tree;
  EXPECT_TRUE(CreateDirectoryW(At(tree, "a"), nullptr));
  EXPECT_EQ(GetFileAttributesW(At(tree, "a")), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(CreateDirectoryW(At(tree, "a"), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The parent b is missing, so the error is PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryW(At(tree, "b/c"), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(CreateDirectoryW(W(u""), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Folders, RemoveOnlyEmptyFoldersAndLinksAsLinks) {
  TestTree tree;
  tree.Folder("empty");
  tree.File("full/f");
  tree.File("file");
  tree.File("sentinel/keep");
  // The link leads to a non-empty folder; removing it must leave sentinel/keep in place.
  tree.Link(tree.Path("sentinel"), "link");

  EXPECT_TRUE(RemoveDirectoryW(At(tree, "empty")));
  EXPECT_FALSE(tree.Has("empty"));
  EXPECT_FALSE(RemoveDirectoryW(At(tree, "full")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(At(tree, "file")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  // A missing last component gives FILE_NOT_FOUND here, unlike CreateDirectoryW's missing parent.
  EXPECT_FALSE(RemoveDirectoryW(At(tree, "none")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(RemoveDirectoryW(At(tree, "link")));
  EXPECT_FALSE(tree.Has("link"));
  EXPECT_TRUE(tree.Has("sentinel/keep"));
}

TEST(Folders, MakeSureDirectoryPathExistsStopsAtTheLastBackslash) {
  TestTree tree;
  std::string base = tree.Backslashed();
  // a and b are created; file.txt, after the last backslash, is not.
  EXPECT_TRUE(MakeSureDirectoryPathExists((base + "\\a\\b\\file.txt").c_str()));
  EXPECT_TRUE(tree.Has("a/b"));
  EXPECT_FALSE(tree.Has("a/b/file.txt"));
  // The trailing backslash makes c a prefix, so it is created too.
  EXPECT_TRUE(MakeSureDirectoryPathExists((base + "\\a\\b\\c\\").c_str()));
  EXPECT_TRUE(tree.Has("a/b/c"));
  // Already there: nothing to do.
  EXPECT_TRUE(MakeSureDirectoryPathExists((base + "\\a\\b\\c\\").c_str()));

  // A file where a folder belongs is a failure, not success.
  tree.File("blocker");
  // blocker is a file where a folder is needed, so the call fails before x is made.
  EXPECT_FALSE(MakeSureDirectoryPathExists((base + "\\blocker\\x\\").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(MakeSureDirectoryPathExists(nullptr));
}

}  // namespace
