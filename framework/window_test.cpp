/*
 * Tests CWnd against the in-process window tree. The cases cover permanent objects from Create and
 * Attach, temporary objects from FromHandle, and the destruction of windows with their objects.
 * They also check the pruning that keeps the temporary map bounded while windows come and go.
 */
#include "framework/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Walks the children from the top of the z-order down. Each step goes through FromHandle, so
// permanent children come back as their own objects.
std::vector<CWnd*> Children(const CWnd& parent) {
  std::vector<CWnd*> found;
  for (CWnd* child = parent.GetWindow(GW_CHILD); child != nullptr;
       child = child->GetWindow(GW_HWNDNEXT)) {
    found.push_back(child);
  }
  return found;
}

TEST(CWndTest, FromHandleFindsThePermanentObject) {
  CWnd top, a, b;
  ASSERT_TRUE(top.Create(WS_VISIBLE, nullptr));
  ASSERT_TRUE(a.Create(WS_VISIBLE, &top));
  ASSERT_TRUE(b.Create(0, &top));
  EXPECT_EQ(CWnd::FromHandle(a.m_hWnd), &a);
  EXPECT_EQ(CWnd::FromHandlePermanent(b.GetSafeHwnd()), &b);
  // Expects a before b, the order in which they were created.
  EXPECT_EQ(Children(top), (std::vector<CWnd*>{&a, &b}));
  EXPECT_EQ(a.GetParent(), &top);
  // top has no parent handle, and FromHandle of null gives null.
  EXPECT_EQ(top.GetParent(), nullptr);
  EXPECT_TRUE(a.IsWindowVisible());
  EXPECT_FALSE(b.IsWindowVisible());
  EXPECT_FALSE(a.Create(0, &top)) << "already has a window";
  CWnd orphan;
  EXPECT_FALSE(orphan.Create(0, &orphan)) << "parent without a window";
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

TEST(CWndTest, HandlesWithoutAnObjectGetTemporaryOnes) {
  CWnd top;
  ASSERT_TRUE(top.Create(WS_VISIBLE, nullptr));
  HWND raw = orv::platform::CreateWindowHandle(top.m_hWnd, WS_VISIBLE);
  // raw has no permanent object, so FromHandle makes a temporary one, and asking again returns
  // that same object.
  CWnd* temporary = CWnd::FromHandle(raw);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hWnd, raw);
  EXPECT_EQ(CWnd::FromHandle(raw), temporary) << "one object per handle";
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(temporary->ShowWindow(SW_HIDE), TRUE);
  // DeleteTempMap clears each temporary object's handle before deleting it, so the window survives
  // and the hide made through the temporary object stays in effect.
  CWnd::DeleteTempMap();
  EXPECT_TRUE(IsWindow(raw)) << "deleting a temporary object keeps its window";
  EXPECT_FALSE(IsWindowVisible(raw));

  CWnd owner;
  ASSERT_TRUE(owner.Attach(raw));
  EXPECT_EQ(CWnd::FromHandle(raw), &owner);
  CWnd second;
  // owner already holds raw in the permanent map, so the second Attach fails at its emplace.
  EXPECT_FALSE(second.Attach(raw)) << "one permanent object per handle";
  EXPECT_EQ(owner.Detach(), raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  // After Detach, raw is still a child of top and is destroyed with it when top goes out of scope.
  EXPECT_TRUE(IsWindow(raw));
}

TEST(CWndTest, DestructionDestroysTheWindowAndItsChildren) {
  HWND top_handle = nullptr;
  HWND child_handle = nullptr;
  {
    CWnd top, child;
    ASSERT_TRUE(top.Create(0, nullptr));
    ASSERT_TRUE(child.Create(0, &top));
    top_handle = top.m_hWnd;
    child_handle = child.m_hWnd;
    // DestroyWindow detaches before destroying, so top's destructor later finds no window. The
    // child's window dies with its parent, while child.m_hWnd keeps the dead handle.
    EXPECT_TRUE(top.DestroyWindow());
    EXPECT_EQ(top.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(child_handle));
    EXPECT_FALSE(child.EnableWindow(TRUE)) << "calls on a dead window do nothing";
  }  // the child's object outlives its window: its destructor must cope
  EXPECT_FALSE(IsWindow(top_handle));
  {
    CWnd scoped;
    ASSERT_TRUE(scoped.Create(0, nullptr));
    top_handle = scoped.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(top_handle));
}

}  // namespace

namespace {

// Windows that come and go, each seen once through FromHandle, leave no
// temporary objects behind; the temporary object of a window that lives on
// stays the same object throughout.
TEST(CWndTest, TemporaryObjectsOfDestroyedWindowsArePruned) {
  // Starts from an empty temporary map, with the prune threshold back at its minimum of 64,
  // whatever earlier tests left.
  CWnd::DeleteTempMap();
  CWnd top;
  ASSERT_TRUE(top.Create(WS_VISIBLE, nullptr));
  HWND kept = orv::platform::CreateWindowHandle(top.m_hWnd, WS_VISIBLE);
  CWnd* kept_object = CWnd::FromHandle(kept);
  size_t most = 0;
  // Each pass adds a temporary object for a window that dies at once. When the map holds 64
  // entries, the next FromHandle prunes it down to the object for kept. The threshold stays
  // max(64, 2 × 1) = 64, so the count peaks at 64, well under the 200 allowed.
  for (int i = 0; i < 20000; ++i) {
    HWND churn = orv::platform::CreateWindowHandle(top.m_hWnd, WS_VISIBLE);
    ASSERT_NE(CWnd::FromHandle(churn), nullptr);
    ASSERT_TRUE(DestroyWindow(churn));
    most = std::max(most, CWnd::TemporaryObjectCount());
  }
  EXPECT_LE(most, 200u);
  // kept's window is alive, so pruning never removed its object, and the same pointer comes back.
  EXPECT_EQ(CWnd::FromHandle(kept), kept_object);
  EXPECT_EQ(kept_object->m_hWnd, kept);
  CWnd::DeleteTempMap();
  EXPECT_EQ(CWnd::TemporaryObjectCount(), 0u);
}

}  // namespace
