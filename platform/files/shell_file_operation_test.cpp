/*
 * Exercises the rename through the full record: success, refusal to replace full or empty folders,
 * missing source or parent, renaming into itself, wrong name counts and an unsupported operation.
 */
#include "platform/files/shell_file_operation.h"

#include <vector>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "testing/test_tree.h"

namespace {

using orv::test_support::TestTree;

// The list form: each name zero-terminated, then an empty name.
std::vector<unsigned short> List(const std::vector<std::string>& names) {
  // Each byte becomes one unit, so names must be ASCII. No names gives a list of a single zero,
  // which reads as empty.
  std::vector<unsigned short> list;
  for (const std::string& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  list.push_back(0);
  return list;
}

int Rename(const std::vector<std::string>& from, const std::vector<std::string>& to) {
  std::vector<unsigned short> source = List(from);
  std::vector<unsigned short> target = List(to);
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_RENAME;
  op.pFrom = source.data();
  op.pTo = target.data();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  // Seeded TRUE so that the check after the call proves the function resets it. The flags are set
  // but change nothing.
  op.fAnyOperationsAborted = TRUE;
  int result = SHFileOperationW(&op);
  EXPECT_FALSE(op.fAnyOperationsAborted);
  return result;
}

TEST(ShellRename, RenamesAndNeverReplaces) {
  TestTree tree;
  tree.File("old/inner");
  tree.File("taken/mine");
  tree.Folder("empty_target");
  // The folder moves together with its contents.
  EXPECT_EQ(Rename({tree.Backslashed("old")}, {tree.Backslashed("new")}), 0);
  EXPECT_TRUE(tree.Has("new/inner"));
  EXPECT_FALSE(tree.Has("old"));

  // Neither a full nor an empty folder at the new path is replaced.
  for (const char* target : {"taken", "empty_target"}) {
    SCOPED_TRACE(target);
    // Both targets already exist, so each rename fails and "new" keeps its file.
    EXPECT_EQ(Rename({tree.Backslashed("new")}, {tree.Backslashed(target)}), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(tree.Has("new/inner"));
  }
  // The occupied target keeps its own file.
  EXPECT_TRUE(tree.Has("taken/mine"));
}

TEST(ShellRename, FailuresAndUnsupportedRequests) {
  TestTree tree;
  tree.Folder("a");
  tree.Folder("b");
  struct Case {
    const char* what;
    std::vector<std::string> from;
    std::vector<std::string> to;
    int result;
  } cases[] = {
      {"missing source", {tree.Backslashed("none")}, {tree.Backslashed("x")}, ERROR_FILE_NOT_FOUND},
      {"missing parent",
       {tree.Backslashed("a")},
       {tree.Backslashed("no\\x")},
       ERROR_PATH_NOT_FOUND},
      {"into itself", {tree.Backslashed("a")}, {tree.Backslashed("a\\x")}, ERROR_INVALID_PARAMETER},
      {"two sources",
       {tree.Backslashed("a"), tree.Backslashed("b")},
       {tree.Backslashed("x")},
       ERROR_INVALID_PARAMETER},
      {"empty list", {}, {tree.Backslashed("x")}, ERROR_INVALID_PARAMETER},
  };
  // "missing parent" is told apart from "missing source" by the attribute check on the source.
  // "into itself" is expected as ERROR_INVALID_PARAMETER.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rename(c.from, c.to), c.result);
  }
  // Checked after every case ran: "a" and "b" are still present, so no failed rename moved
  // anything.
  EXPECT_TRUE(tree.Has("a"));
  EXPECT_TRUE(tree.Has("b"));
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  // A zeroed record with FO_DELETE is refused before any name list is read.
  EXPECT_EQ(SHFileOperationW(&op), ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
