// CWnd: a window of the in-process window tree. Each window has a handle, a
// parent, children in z-order (first child on top), and enabled and visible
// states. FromHandle maps a handle back to its window.
#ifndef ORV_FRAMEWORK_WINDOW_H_
#define ORV_FRAMEWORK_WINDOW_H_

#include "framework/app.h"
#include "platform/core/win_types.h"

class ORV_FRAMEWORK_API CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;
};

#endif  // ORV_FRAMEWORK_WINDOW_H_
