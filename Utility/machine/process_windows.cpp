// The processor count, a checked thread affinity, and enabling or showing the
// direct children of a window.
#include "Utility/OrvUtility.h"
#include "platform/system/system_info.h"
#include "platform/system/window_tree.h"

namespace {

constexpr DWORD kRefused = 0xFFFFFFFFu;

// Calls `visit` on every direct child of `parent`, top of the z-order first.
template <typename Visit>
void ForEachChild(CWnd* parent, Visit visit) {
  if (parent == nullptr) return;
  CWnd* child = CWnd::FromHandle(::GetWindow(parent->m_hWnd, GW_CHILD));
  while (child != nullptr) {
    visit(*child);
    child = CWnd::FromHandle(::GetWindow(child->m_hWnd, GW_HWNDNEXT));
  }
}

}  // namespace

DWORD COrvUtility::GetNumberOfProcessors() {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

DWORD COrvUtility::SetThreadAffinityMask(HANDLE thread, DWORD mask) {
  if (thread == nullptr || thread == INVALID_HANDLE_VALUE) return kRefused;
  DWORD processors = GetNumberOfProcessors();
  if (processors < 32 && mask > (DWORD{1} << processors) - 1) return kRefused;
  return static_cast<DWORD>(::SetThreadAffinityMask(thread, mask));
}

void COrvUtility::EnableAllWindow(CWnd* parent, int enable) {
  ForEachChild(parent, [enable](CWnd& child) { child.EnableWindow(enable); });
}

void COrvUtility::ShowAllWindow(CWnd* parent, int showCommand) {
  ForEachChild(parent, [showCommand](CWnd& child) { child.ShowWindow(showCommand); });
}
