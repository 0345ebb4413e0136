/*
 * Keeps an in-process tree of window handles with no display behind it. Each handle maps to a
 * Window record holding its parent, its children in z-order, and visible and enabled flags. All
 * state lives in one process-wide Tree, and its mutex guards every access. CreateWindowHandle adds
 * entries. The Win32-named calls go through WithWindow, which takes the lock, looks up the handle,
 * and reports ERROR_INVALID_WINDOW_HANDLE for an unknown one. DestroyWindow removes a window
 * together with its whole subtree.
 */
#include "platform/system/window_tree.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/last_error.h"

namespace {

// visible is only this window's own flag. IsWindowVisible also requires the flag of every
// ancestor.
struct Window {
  HWND parent = nullptr;
  std::vector<HWND> children;  // z-order, top first
  bool visible = false;
  bool enabled = true;
};

class Tree {
 public:
  std::mutex lock;
  std::unordered_map<HWND, Window> windows;
  std::vector<HWND> top_level;  // z-order, top first
  // Handles start at 0x10000 and grow by 4 and are never reused, so no handle is null and a
  // destroyed handle stays invalid.
  uintptr_t next_handle = 0x10000;

  Window* Find(HWND handle) {
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
  }
  // Top-level windows share top_level, and every other window uses its parent's children. The
  // parent must therefore already be in the map.
  std::vector<HWND>& SiblingsOf(const Window& window) {
    return window.parent == nullptr ? top_level : windows[window.parent].children;
  }
  // Removes children first, then this window. The child list is copied because each child's Erase
  // deletes that child from this window's own children vector while the loop runs. Erasing other
  // map keys does not move this entry, so window stays usable until it is unlinked from its
  // siblings.
  void Erase(HWND handle) {
    Window* window = Find(handle);
    if (window == nullptr) return;
    std::vector<HWND> children = window->children;
    for (HWND child : children) Erase(child);
    std::vector<HWND>& siblings = SiblingsOf(*window);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    windows.erase(handle);
  }
};

Tree& TheTree() {
  static Tree* tree = new Tree();  // lives as long as the process; never destroyed
  return *tree;
}

// Runs `body(tree, window)` under the tree's lock and returns its result; when
// `handle` is not a window, sets ERROR_INVALID_WINDOW_HANDLE and returns
// `failed`.
template <typename Result, typename Body>
Result WithWindow(HWND handle, Result failed, Body body) {
  Tree& tree = TheTree();
  std::lock_guard<std::mutex> hold(tree.lock);
  Window* window = tree.Find(handle);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failed;
  }
  return body(tree, *window);
}

}  // namespace

namespace orv::platform {

HWND CreateWindowHandle(HWND parent, DWORD style) {
  Tree& tree = TheTree();
  std::lock_guard<std::mutex> hold(tree.lock);
  Window* parent_window = nullptr;
  if (parent != nullptr) {
    parent_window = tree.Find(parent);
    if (parent_window == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  // The handle is just a counter value. It never points at memory.
  HWND handle = reinterpret_cast<HWND>(tree.next_handle);
  tree.next_handle += 4;
  Window window;
  window.parent = parent;
  window.visible = (style & WS_VISIBLE) != 0;
  window.enabled = (style & WS_DISABLED) == 0;
  (parent_window != nullptr ? parent_window->children : tree.top_level).push_back(handle);
  tree.windows.emplace(handle, std::move(window));
  return handle;
}

}  // namespace orv::platform

HWND GetWindow(HWND handle, UINT relation) {
  // GW_CHILD gives the topmost child, GW_OWNER always gives null, and relations above GW_CHILD are
  // refused. The remaining relations walk the window's own sibling list. That list always contains
  // the window itself, so front and back always exist.
  return WithWindow(handle, static_cast<HWND>(nullptr), [relation, handle](Tree& tree,
                                                                           Window& window) {
    if (relation == GW_CHILD) return window.children.empty() ? nullptr : window.children.front();
    if (relation == GW_OWNER) return static_cast<HWND>(nullptr);
    if (relation > GW_CHILD) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return static_cast<HWND>(nullptr);
    }
    const std::vector<HWND>& siblings = tree.SiblingsOf(window);
    auto at = std::find(siblings.begin(), siblings.end(), handle);
    switch (relation) {
      case GW_HWNDFIRST:
        return siblings.front();
      case GW_HWNDLAST:
        return siblings.back();
      case GW_HWNDNEXT:
        // at is never end, because the window always sits in its own sibling list.
        return at + 1 == siblings.end() ? nullptr : *(at + 1);
      default:  // GW_HWNDPREV
        return at == siblings.begin() ? nullptr : *(at - 1);
    }
  });
}

HWND GetParent(HWND handle) {
  return WithWindow(handle, static_cast<HWND>(nullptr),
                    [](Tree&, Window& window) { return window.parent; });
}

BOOL IsWindow(HWND handle) {
  return WithWindow(handle, FALSE, [](Tree&, Window&) { return TRUE; });
}

BOOL IsWindowEnabled(HWND handle) {
  return WithWindow(handle, FALSE, [](Tree&, Window& window) -> BOOL { return window.enabled; });
}

BOOL IsWindowVisible(HWND handle) {
  return WithWindow(handle, FALSE, [](Tree& tree, Window& window) -> BOOL {
    // Walks up through the parents and stops when Find gets a top-level window's null parent. Any
    // hidden ancestor makes the window count as hidden.
    for (Window* w = &window; w != nullptr; w = tree.Find(w->parent)) {
      if (!w->visible) return FALSE;
    }
    return TRUE;
  });
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  return WithWindow(handle, FALSE, [enable](Tree&, Window& window) -> BOOL {
    // The result is the previous state: TRUE when the window was disabled before this call.
    bool was_disabled = !window.enabled;
    window.enabled = enable != FALSE;
    return was_disabled;
  });
}

BOOL ShowWindow(HWND handle, int command) {
  return WithWindow(handle, FALSE, [command](Tree&, Window& window) -> BOOL {
    // Commands outside SW_HIDE..SW_FORCEMINIMIZE are refused. Every accepted command except
    // SW_HIDE makes the window visible.
    if (command < SW_HIDE || command > SW_FORCEMINIMIZE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    bool was_visible = window.visible;
    window.visible = command != SW_HIDE;
    return was_visible;
  });
}

BOOL BringWindowToTop(HWND handle) {
  return WithWindow(handle, FALSE, [handle](Tree& tree, Window& window) -> BOOL {
    std::vector<HWND>& siblings = tree.SiblingsOf(window);
    auto at = std::find(siblings.begin(), siblings.end(), handle);
    // rotate moves the window to the front and keeps the others in their order: with siblings [a,
    // b, c], bringing c to the top gives [c, a, b].
    std::rotate(siblings.begin(), at, at + 1);
    return TRUE;
  });
}

BOOL DestroyWindow(HWND handle) {
  return WithWindow(handle, FALSE, [handle](Tree& tree, Window&) -> BOOL {
    // Erase runs under the lock that WithWindow holds. The Window reference must not be used after
    // this, because Erase removes its map entry.
    tree.Erase(handle);
    return TRUE;
  });
}
