// The in-process window tree behind the framework's CWnd: window handles with a
// parent, children in z-order, and enabled and visible states. GetWindow,
// GetParent, IsWindow, IsWindowEnabled, IsWindowVisible, EnableWindow,
// ShowWindow, BringWindowToTop and DestroyWindow keep the platform's names and
// results.
//
// Siblings are kept in z-order, the top first: GetWindow(GW_CHILD) gives the top
// child and GW_HWNDNEXT walks downwards. A new window goes below its existing
// siblings, so a walk meets siblings in the order they were created until one
// is brought to the top. Handles are never reused. The tree is shared by all
// threads and guarded by one lock; every call is thread-safe.
#ifndef ORV_PLATFORM_SYSTEM_WINDOW_TREE_H_
#define ORV_PLATFORM_SYSTEM_WINDOW_TREE_H_

#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

// Relations for GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// Show commands for ShowWindow: SW_HIDE hides, every other one shows (sizes
// and positions are not kept by this tree).
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// Style bits the tree keeps.
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L

namespace orv::platform {

// Creates a window under `parent` (null: a top-level window), visible when
// `style` has WS_VISIBLE and disabled when it has WS_DISABLED, placed below its
// siblings. Returns its handle, or null with ERROR_INVALID_WINDOW_HANDLE when
// `parent` is not a window. The window lives until DestroyWindow.
ORV_PLATFORM_API HWND CreateWindowHandle(HWND parent, DWORD style);

}  // namespace orv::platform

// The window related to `window` by `relation` (GW_*), or null when there is
// none; null with ERROR_INVALID_WINDOW_HANDLE when `window` is not a window,
// ERROR_INVALID_PARAMETER for an unknown relation. GW_OWNER is always null.
ORV_PLATFORM_API HWND GetWindow(HWND window, UINT relation);
// The parent of a child window; null for a top-level window or a non-window.
ORV_PLATFORM_API HWND GetParent(HWND window);
// Nonzero when `window` is a window that has not been destroyed.
ORV_PLATFORM_API BOOL IsWindow(HWND window);
// Nonzero when `window` itself is enabled.
ORV_PLATFORM_API BOOL IsWindowEnabled(HWND window);
// Nonzero when `window` and every window above it are visible.
ORV_PLATFORM_API BOOL IsWindowVisible(HWND window);
// Enables (`enable` nonzero) or disables `window` only, not its children.
// Returns nonzero when it was disabled before, 0 when it was enabled or is not
// a window.
ORV_PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
// Hides `window` for SW_HIDE and shows it for the other commands; its children
// keep their own states. Returns nonzero when it was visible before; 0 when it
// was hidden, is not a window, or `command` is not a show command (nothing
// changes then).
ORV_PLATFORM_API BOOL ShowWindow(HWND window, int command);
// Moves `window` to the top of its siblings. Nonzero on success.
ORV_PLATFORM_API BOOL BringWindowToTop(HWND window);
// Destroys `window` and everything below it. Nonzero on success; 0 with
// ERROR_INVALID_WINDOW_HANDLE when it is not a window.
ORV_PLATFORM_API BOOL DestroyWindow(HWND window);

#endif  // ORV_PLATFORM_SYSTEM_WINDOW_TREE_H_
