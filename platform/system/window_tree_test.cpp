/*
 * Tests the in-process window tree through its platform-named calls: sibling z-order and
 * relations, per-window enabled and visible states, subtree destruction without handle reuse, and
 * refusal of null or destroyed handles. Each test builds its own top-level window and destroys it
 * at the end, which takes its children with it.
 */
#include "platform/system/window_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"

namespace {

using orv::platform::CreateWindowHandle;

// Walks GW_CHILD, then GW_HWNDNEXT until null, so the vector lists siblings top first; it is empty
// for a window without children.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    found.push_back(child);
  }
  return found;
}

TEST(WindowTreeTest, SiblingsInZOrder) {
  HWND top = CreateWindowHandle(nullptr, WS_VISIBLE);
  HWND a = CreateWindowHandle(top, WS_VISIBLE);
  HWND b = CreateWindowHandle(top, WS_VISIBLE);
  HWND c = CreateWindowHandle(top, WS_VISIBLE);
  ASSERT_NE(c, nullptr);
  // Each new window goes below its siblings, so the walk meets them in creation order.
  EXPECT_EQ(Children(top), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(b), top);
  EXPECT_EQ(GetParent(top), nullptr);

  EXPECT_TRUE(BringWindowToTop(c));
  // Only c moves: {a, b, c} becomes {c, a, b}.
  EXPECT_EQ(Children(top), (std::vector<HWND>{c, a, b}));
  EXPECT_TRUE(DestroyWindow(top));
}

TEST(WindowTreeTest, StatesBelongToEachWindow) {
  HWND top = CreateWindowHandle(nullptr, WS_VISIBLE);
  HWND child = CreateWindowHandle(top, WS_VISIBLE | WS_DISABLED);
  HWND grandchild = CreateWindowHandle(child, WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_NE(EnableWindow(child, TRUE), 0) << "was disabled";
  EXPECT_EQ(EnableWindow(child, FALSE), 0) << "was enabled";
  // EnableWindow changes only `child`, so the grandchild stays enabled.
  EXPECT_TRUE(IsWindowEnabled(grandchild));

  EXPECT_NE(ShowWindow(child, SW_HIDE), 0) << "was visible";
  // Visibility checks every window above, so the grandchild's own visible state is not enough.
  EXPECT_FALSE(IsWindowVisible(grandchild)) << "inside a hidden window";
  EXPECT_EQ(ShowWindow(child, SW_SHOWNA), 0) << "was hidden";
  EXPECT_TRUE(IsWindowVisible(grandchild));
  // 12 is past SW_FORCEMINIMIZE; the call returns 0, sets ERROR_INVALID_PARAMETER and leaves
  // `child` visible.
  EXPECT_EQ(ShowWindow(child, 12), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(IsWindowVisible(child));
  DestroyWindow(top);
}

TEST(WindowTreeTest, DestroyTakesTheSubtreeAndHandlesStayDead) {
  HWND top = CreateWindowHandle(nullptr, 0);
  HWND child = CreateWindowHandle(top, 0);
  HWND grandchild = CreateWindowHandle(child, 0);
  HWND sibling = CreateWindowHandle(top, 0);
  EXPECT_TRUE(DestroyWindow(child));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(Children(top), std::vector<HWND>{sibling});
  HWND fresh = CreateWindowHandle(top, 0);
  EXPECT_NE(fresh, child);
  EXPECT_NE(fresh, grandchild);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(sibling));
}

TEST(WindowTreeTest, NonWindowsAreRefused) {
  HWND gone = CreateWindowHandle(nullptr, 0);
  DestroyWindow(gone);
  for (HWND bad : {static_cast<HWND>(nullptr), gone}) {
    // Clearing the error first makes the next check see only what GetWindow set.
    SetLastError(0);
    EXPECT_EQ(GetWindow(bad, GW_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A null parent makes a top-level window, so only the destroyed handle gives null here.
    EXPECT_EQ(CreateWindowHandle(bad, 0) == nullptr, bad != nullptr);
    EXPECT_FALSE(EnableWindow(bad, TRUE));
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(IsWindowVisible(bad));
    EXPECT_FALSE(DestroyWindow(bad));
  }
  HWND top = CreateWindowHandle(nullptr, 0);
  // 6 is past GW_CHILD, an unknown relation.
  EXPECT_EQ(GetWindow(top, 6), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DestroyWindow(top);
}

}  // namespace
