/*
 * Runs RemoveDirectoryTree on scratch trees built by TestTree, passing backslashed 16-bit paths.
 * The tests cover full removal with links removed as links, stopping at a read-only file with the
 * reported path, top-level links, refused paths, and a folder swapped for a link mid-walk. Each
 * test checks that files outside the removed folder survive.
 */
#include "platform/files/tree_removal.h"

#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include "platform/core/last_error.h"
#include "testing/test_text.h"
#include "testing/test_tree.h"

namespace {

using orv::platform::RemoveDirectoryTree;
using orv::platform::TreeRemovalStop;
using orv::test_support::W;
using orv::test_support::TestTree;

// Maps each byte to one 16-bit unit, so a path carries over unchanged only while it is ASCII.
std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

TEST(TreeRemoval, RemovesEverythingBelowAndLinksAsLinks) {
  TestTree tree;
  tree.File("top/a.txt");
  tree.File("top/.cache/deep/b");
  // Names that merely start with dots must be removed like any other entry; only "." and ".." are
  // skipped.
  tree.File("top/..a/c");
  tree.Folder("top/empty/emptier");
  tree.File("top/fifo_parent/x");
  // A FIFO is unlinked without being opened, so the walk cannot block on it.
  mkfifo(tree.Path("top/fifo_parent/pipe").c_str(), 0600);
  // Read-only, so a walk that followed a link into `sentinel` would stop here and fail the
  // removal.
  tree.File("sentinel/keep", "k", 0444);
  tree.Link(tree.Path("sentinel"), "top/to_sentinel");
  tree.Link(tree.Path("sentinel/keep"), "top/.cache/to_keep");
  // A link whose target is missing is still removed as the link.
  tree.Link(tree.Path("gone"), "top/dangling");

  TreeRemovalStop stop;
  EXPECT_TRUE(RemoveDirectoryTree(W(Wide(tree.Backslashed("top"))), &stop));
  EXPECT_EQ(stop.error, 0u);
  EXPECT_FALSE(tree.Has("top"));
  EXPECT_TRUE(tree.Has("sentinel/keep"));
}

TEST(TreeRemoval, StopsAtAReadOnlyFileAndNamesIt) {
  TestTree tree;
  tree.File("top/sub/locked", "x", 0444);
  TreeRemovalStop stop;
  // The walk is expected to stop at `locked` because its owner write bit is clear.
  std::string top = tree.Backslashed("top") + "\\";  // a trailing separator doubles
  EXPECT_FALSE(RemoveDirectoryTree(W(Wide(top)), &stop));
  EXPECT_EQ(stop.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // `stop.file` begins with the caller's path as given, trailing backslash included, and then adds
  // its own backslash.
  EXPECT_EQ(std::u16string(stop.file.begin(), stop.file.end()), Wide(top + "\\sub\\locked"));
  // The stop comes before the unlink, so the file stays.
  EXPECT_TRUE(tree.Has("top/sub/locked"));
}

TEST(TreeRemoval, ATopLevelLinkGoesAsTheLinkAlone) {
  TestTree tree;
  tree.File("sentinel/keep");
  tree.File("file");
  tree.Link(tree.Path("sentinel"), "link");
  tree.Link(tree.Path("file"), "file_link");
  EXPECT_TRUE(RemoveDirectoryTree(W(Wide(tree.Backslashed("link"))), nullptr));
  EXPECT_FALSE(tree.Has("link"));
  EXPECT_TRUE(tree.Has("sentinel/keep"));
  // A link to a file is not a folder, so it is refused with ERROR_DIRECTORY and left in place.
  EXPECT_FALSE(RemoveDirectoryTree(W(Wide(tree.Backslashed("file_link"))), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_TRUE(tree.Has("file_link"));
}

TEST(TreeRemoval, RefusesWhatItMustNotTouch) {
  TestTree tree;
  tree.File("file");
  struct Case {
    std::u16string path;
    DWORD error;
  } cases[] = {
      {u"", ERROR_PATH_NOT_FOUND},
      {u"\\", ERROR_ACCESS_DENIED},
      {u"/", ERROR_ACCESS_DENIED},
      {u"\\\\", ERROR_ACCESS_DENIED},
      {u"\\..", ERROR_ACCESS_DENIED},
      {u"\\.\\", ERROR_ACCESS_DENIED},
      {Wide(tree.Backslashed("none")), ERROR_FILE_NOT_FOUND},
      {Wide(tree.Backslashed("none\\deeper")), ERROR_PATH_NOT_FOUND},
      {Wide(tree.Backslashed("file")), ERROR_DIRECTORY},
  };
  // Every case fails before any walk starts, so `stop.error` must stay 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    TreeRemovalStop stop;
    EXPECT_FALSE(RemoveDirectoryTree(W(c.path), &stop));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(stop.error, 0u);
  }
  EXPECT_TRUE(tree.Has("file"));
}

TEST(TreeRemoval, AFolderSwappedForALinkDuringTheWalkIsNeverFollowed) {
  // Another process keeps swapping a folder of the tree for a link to the
  // sentinel while the removal runs; whenever the swap lands, the walk must
  // meet the link, not the sentinel's files.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    TestTree tree;
    // Files in `sentinel` must survive whatever the swapper does.
    for (int i = 0; i < 20; ++i) tree.File("sentinel/s" + std::to_string(i));
    // Many entries keep the walk inside `victim` long enough for swaps to land.
    for (int i = 0; i < 200; ++i) tree.File("top/victim/v" + std::to_string(i));
    tree.Folder("aside");
    std::atomic<bool> done{false};
    std::thread swapper([&] {
      std::string victim = tree.Path("top/victim");
      for (int n = 0; !done.load(); ++n) {
        // A new number each time gives every rename a fresh target under `aside`.
        std::string away = tree.Path("aside/" + std::to_string(n));
        // Moves the real folder away, then plants a link to `sentinel` under its name. Once the
        // walk has removed the name, the rename fails and nothing is planted.
        if (rename(victim.c_str(), away.c_str()) == 0) {
          symlink(tree.Path("sentinel").c_str(), victim.c_str());
        }
      }
    });
    // The result is not checked, since timing decides how much gets removed; only the survival of
    // the sentinel matters.
    RemoveDirectoryTree(W(Wide(tree.Backslashed("top"))), nullptr);
    done = true;
    // Joining before `tree` goes out of scope keeps the swapper from using a destroyed tree.
    swapper.join();
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(tree.Has("sentinel/s" + std::to_string(i))) << i;
  }
}

}  // namespace
