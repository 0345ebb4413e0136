// CWnd: a window of the in-process window tree (platform/system/window_tree.h).
// Each window has a handle, a parent, children in z-order (first child on
// top), and enabled and visible states. FromHandle maps a handle back to its
// window object.
//
// A CWnd made with Create or Attach is the permanent object of its handle
// until Detach or its destruction; destroying the object destroys its window
// (and so the windows below it). FromHandle of a handle that has no permanent
// object hands out a temporary object owned by the framework, kept until
// DeleteTempMap or, once its window has been destroyed, until a later
// FromHandle prunes it; callers never delete what FromHandle returns. The
// handle maps are guarded by a lock; a window's calls belong on the thread
// that owns it.
#ifndef ORV_FRAMEWORK_WINDOW_H_
#define ORV_FRAMEWORK_WINDOW_H_

#include "framework/app.h"
#include "platform/core/win_types.h"
#include "platform/system/window_tree.h"

class ORV_FRAMEWORK_API CWnd : public CCmdTarget {
 public:
  CWnd();
  // Destroys the window when the object still owns one.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates a window under `parent` (null: top-level) with the style bits
  // WS_VISIBLE and WS_DISABLED, and attaches it. 0 when the object already has
  // a window or the parent has none.
  BOOL Create(DWORD style, CWnd* parent);
  // Makes this the permanent object of `window`. 0 when this object already has
  // a window, `window` is not a window, or it has a permanent object already.
  BOOL Attach(HWND window);
  // Gives up the window without destroying it and returns its handle.
  HWND Detach();
  // Destroys the window and those below it. 0 when there is none.
  BOOL DestroyWindow();
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The permanent object of `window`, else a temporary one; null for null or a
  // handle that is not a window.
  static CWnd* FromHandle(HWND window);
  // The permanent object of `window`, or null.
  static CWnd* FromHandlePermanent(HWND window);
  // Deletes every temporary object FromHandle made; pointers to them die.
  static void DeleteTempMap();
  // The number of temporary objects alive (for diagnostics; takes the lock).
  // It stays within about twice the live windows that have one, whatever
  // number of windows come and go.
  static size_t TemporaryObjectCount();

  // The platform's calls on this window, with their results.
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL BringWindowToTop();
  CWnd* GetParent() const;
  CWnd* GetWindow(UINT relation) const;

  HWND m_hWnd;
};

#endif  // ORV_FRAMEWORK_WINDOW_H_
