/*
 * Tests for the processor count, the checked thread affinity and the direct-child window walks.
 * FakeProcessors makes the platform report a chosen processor count for one scope, and a count of
 * 0 clears that override again. The affinity tests run their bodies through OnOwnThread, read the
 * real mask with CurrentMask32 and restore any mask they change. Tree builds a parent with two
 * children and two grandchildren under the first, with mixed visible and disabled styles, so the
 * tests can show that only direct children change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "Utility/OrvUtility.h"
#include "platform/system/system_info.h"
#include "platform/system/system_info_internal.h"
#include "testing/affinity.h"

namespace {

// Matches the all-bits-set refusal value of SetThreadAffinityMask.
constexpr DWORD kRefused = 0xFFFFFFFFu;

// Cut to 32 bits, the width of the DWORD mask that SetThreadAffinityMask takes and returns.
DWORD CurrentMask32() {
  return static_cast<DWORD>(orv::test_support::CurrentAffinityMask());
}

// Reports `count` processors for the length of a test.
class FakeProcessors {
 public:
  explicit FakeProcessors(DWORD count) { orv::platform::SetProcessorCountForTesting(count); }
  // Count 0 clears the override, which is also why a case with 0 processors means the machine's
  // own count.
  ~FakeProcessors() { orv::platform::SetProcessorCountForTesting(0); }
};

using orv::test_support::OnOwnThread;

TEST(ProcessorsTest, CountsOnlineProcessorsAfresh) {
  EXPECT_EQ(COrvUtility::GetNumberOfProcessors(),
            static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  FakeProcessors four(4);
  EXPECT_EQ(COrvUtility::GetNumberOfProcessors(), 4u);
}

TEST(AffinityTest, AcceptsAMaskOfExistingProcessorsAndReturnsThePreviousOne) {
  OnOwnThread([] {
    DWORD before = CurrentMask32();
    ASSERT_NE(before, 0u);
    // Isolates the lowest set bit: for 0b1100, ~before+1 ends in 0100, and the AND keeps 0b0100.
    DWORD lowest = before & (~before + 1);
    EXPECT_EQ(COrvUtility::SetThreadAffinityMask(GetCurrentThread(), lowest), before);
    EXPECT_EQ(CurrentMask32(), lowest);
    // Restoring returns the mask just set, so the thread ends as it began.
    EXPECT_EQ(COrvUtility::SetThreadAffinityMask(GetCurrentThread(), before), lowest);
  });
}

TEST(AffinityTest, RefusesBadHandlesAndMasksOfMissingProcessors) {
  OnOwnThread([] {
    DWORD before = CurrentMask32();
    struct Case {
      const char* name;
      DWORD processors;  // 0: the machine's own count
      HANDLE thread;
      DWORD mask;
      DWORD result;
    } cases[] = {
        {"null handle", 0, nullptr, 1, kRefused},
        {"invalid handle value", 0, INVALID_HANDLE_VALUE, 1, kRefused},
        {"mask 0 goes to the platform, which refuses", 0, GetCurrentThread(), 0, 0},
        {"4 processors, mask 16", 4, GetCurrentThread(), 16, kRefused},
        {"1 processor, mask 2", 1, GetCurrentThread(), 2, kRefused},
        {"8 processors, mask 256", 8, GetCurrentThread(), 256, kRefused},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      FakeProcessors count(c.processors);
      EXPECT_EQ(COrvUtility::SetThreadAffinityMask(c.thread, c.mask), c.result);
      // A refusal or a platform failure must leave the thread's mask as it was.
      EXPECT_EQ(CurrentMask32(), before) << "nothing changes";
    }
  });
}

TEST(AffinityTest, MasksWithinTheCountReachThePlatform) {
  OnOwnThread([] {
    DWORD before = CurrentMask32();
    // Masks of processors the count admits are passed on: the platform
    // answers, with the previous mask or, for processors this machine lacks, 0.
    struct Case {
      DWORD processors;
      DWORD mask;
    } cases[] = {{4, 15}, {8, 128}, {1, 1}, {32, 0x80000000u}, {64, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.processors << " processors, mask " << c.mask);
      FakeProcessors count(c.processors);
      DWORD result = COrvUtility::SetThreadAffinityMask(GetCurrentThread(), c.mask);
      EXPECT_NE(result, kRefused);
      // A nonzero result means the mask was applied, so the old one is put back for the next case.
      if (result != 0) {
        EXPECT_EQ(result, before);
        ::SetThreadAffinityMask(GetCurrentThread(), before);
      }
    }
  });
}

// A window with two children; the first child has children of its own.
struct Tree {
  CWnd parent, first, second, grandchild_a, grandchild_b;
  Tree() {
    EXPECT_TRUE(parent.Create(WS_VISIBLE, nullptr));
    EXPECT_TRUE(first.Create(WS_VISIBLE, &parent));
    // second starts disabled, so enabling the children has something visible to change.
    EXPECT_TRUE(second.Create(WS_VISIBLE | WS_DISABLED, &parent));
    EXPECT_TRUE(grandchild_a.Create(WS_VISIBLE, &first));
    // grandchild_b lacks WS_VISIBLE, so it stays hidden when its parent is shown again.
    EXPECT_TRUE(grandchild_b.Create(WS_DISABLED, &first));
  }
};

TEST(WindowWalkTest, ShowAllWindowChangesOnlyTheDirectChildren) {
  Tree tree;
  COrvUtility::ShowAllWindow(&tree.parent, SW_HIDE);
  EXPECT_TRUE(IsWindowVisible(tree.parent.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(tree.first.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(tree.second.m_hWnd));
  // The grandchildren keep their own state: one shown, one hidden.
  COrvUtility::ShowAllWindow(&tree.parent, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(tree.first.m_hWnd));
  // grandchild_a becomes visible again only through its parent; the walk never touched it.
  EXPECT_TRUE(IsWindowVisible(tree.grandchild_a.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(tree.grandchild_b.m_hWnd));
}

TEST(WindowWalkTest, EnableAllWindowChangesOnlyTheDirectChildren) {
  Tree tree;
  COrvUtility::EnableAllWindow(&tree.parent, TRUE);
  EXPECT_TRUE(tree.first.IsWindowEnabled());
  EXPECT_TRUE(tree.second.IsWindowEnabled());
  // Enabling stops at direct children, so grandchild_b keeps its disabled style.
  EXPECT_FALSE(tree.grandchild_b.IsWindowEnabled());
  COrvUtility::EnableAllWindow(&tree.parent, FALSE);
  EXPECT_TRUE(tree.parent.IsWindowEnabled());
  EXPECT_FALSE(tree.first.IsWindowEnabled());
  EXPECT_FALSE(tree.second.IsWindowEnabled());
  // Disabling first leaves grandchild_a's own enabled state as it was.
  EXPECT_TRUE(tree.grandchild_a.IsWindowEnabled());
  EXPECT_FALSE(tree.grandchild_b.IsWindowEnabled());
}

TEST(WindowWalkTest, NullWindowsAndChildlessWindowsAreLeftAlone) {
  // A null parent returns before any window call.
  COrvUtility::EnableAllWindow(nullptr, FALSE);
  COrvUtility::ShowAllWindow(nullptr, SW_HIDE);
  CWnd lonely;
  ASSERT_TRUE(lonely.Create(WS_VISIBLE, nullptr));
  // A window without children makes GetWindow with GW_CHILD give none, so the loop body never
  // runs.
  COrvUtility::EnableAllWindow(&lonely, FALSE);
  COrvUtility::ShowAllWindow(&lonely, SW_HIDE);
  EXPECT_TRUE(lonely.IsWindowEnabled());
  EXPECT_TRUE(lonely.IsWindowVisible());
  CWnd no_window;
  // The test only requires this call to return.
  COrvUtility::ShowAllWindow(&no_window, SW_HIDE);  // a window object without a window
}

TEST(WindowWalkTest, ChildrenWithoutObjectsAreReachedThroughTemporaries) {
  CWnd parent;
  ASSERT_TRUE(parent.Create(WS_VISIBLE, nullptr));
  // This child has no CWnd of its own; the walk reaches it through the temporary object
  // CWnd::FromHandle makes.
  HWND raw = orv::platform::CreateWindowHandle(parent.m_hWnd, WS_VISIBLE);
  COrvUtility::ShowAllWindow(&parent, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(raw));
  // Drops the temporary CWnd objects the walk created.
  CWnd::DeleteTempMap();
}

}  // namespace
