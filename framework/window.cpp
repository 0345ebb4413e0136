#include "framework/window.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct HandleMaps {
  std::mutex lock;
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
  // The temporary map's size at which FromHandle next drops the objects of
  // destroyed windows: twice what survived the last pruning, so that pruning
  // costs O(1) per object made and the map stays within twice the live ones.
  size_t prune_at = kMinPruneAt;
  static constexpr size_t kMinPruneAt = 64;
};

// Moves the temporary objects of windows that no longer exist out of the map
// into `doomed` (to be deleted once the lock is let go). Holds the maps' lock.
void PruneDestroyed(HandleMaps& maps, std::vector<std::unique_ptr<CWnd>>& doomed) {
  for (auto it = maps.temporary.begin(); it != maps.temporary.end();) {
    if (::IsWindow(it->first)) {
      ++it;
      continue;
    }
    it->second->m_hWnd = nullptr;  // its window is gone: deleting it destroys nothing
    doomed.push_back(std::move(it->second));
    it = maps.temporary.erase(it);
  }
  maps.prune_at = std::max(HandleMaps::kMinPruneAt, 2 * maps.temporary.size());
}

HandleMaps& Maps() {
  static HandleMaps* maps = new HandleMaps();  // outlives every window object
  return *maps;
}

}  // namespace

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
  HWND window = Detach();
  if (window != nullptr) ::DestroyWindow(window);
}

BOOL CWnd::Create(DWORD style, CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  HWND parent_handle = nullptr;
  if (parent != nullptr) {
    parent_handle = parent->m_hWnd;
    if (parent_handle == nullptr) return FALSE;
  }
  HWND window = orv::platform::CreateWindowHandle(parent_handle, style);
  if (window == nullptr) return FALSE;
  if (!Attach(window)) {
    ::DestroyWindow(window);
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::Attach(HWND window) {
  if (m_hWnd != nullptr || !::IsWindow(window)) return FALSE;
  HandleMaps& maps = Maps();
  std::unique_ptr<CWnd> stale;  // deleted after the lock is let go
  {
    std::lock_guard<std::mutex> hold(maps.lock);
    if (!maps.permanent.emplace(window, this).second) return FALSE;
    auto temporary = maps.temporary.find(window);
    if (temporary != maps.temporary.end()) {
      temporary->second->m_hWnd = nullptr;
      stale = std::move(temporary->second);
      maps.temporary.erase(temporary);
    }
  }
  m_hWnd = window;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window == nullptr) return nullptr;
  HandleMaps& maps = Maps();
  {
    std::lock_guard<std::mutex> hold(maps.lock);
    auto it = maps.permanent.find(window);
    if (it != maps.permanent.end() && it->second == this) maps.permanent.erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(Detach());
}

CWnd* CWnd::FromHandle(HWND window) {
  if (window == nullptr || !::IsWindow(window)) return nullptr;
  HandleMaps& maps = Maps();
  std::vector<std::unique_ptr<CWnd>> doomed;  // deleted after the lock is let go
  std::lock_guard<std::mutex> hold(maps.lock);
  auto permanent = maps.permanent.find(window);
  if (permanent != maps.permanent.end()) return permanent->second;
  auto found = maps.temporary.find(window);
  if (found != maps.temporary.end()) return found->second.get();
  if (maps.temporary.size() >= maps.prune_at) PruneDestroyed(maps, doomed);
  auto made = std::make_unique<CWnd>();
  made->m_hWnd = window;  // not in the permanent map: destroys nothing when deleted
  CWnd* result = made.get();
  maps.temporary.emplace(window, std::move(made));
  return result;
}

size_t CWnd::TemporaryObjectCount() {
  HandleMaps& maps = Maps();
  std::lock_guard<std::mutex> hold(maps.lock);
  return maps.temporary.size();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  HandleMaps& maps = Maps();
  std::lock_guard<std::mutex> hold(maps.lock);
  auto it = maps.permanent.find(window);
  return it == maps.permanent.end() ? nullptr : it->second;
}

void CWnd::DeleteTempMap() {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> doomed;
  {
    HandleMaps& maps = Maps();
    std::lock_guard<std::mutex> hold(maps.lock);
    doomed.swap(maps.temporary);
    maps.prune_at = HandleMaps::kMinPruneAt;
  }
  for (auto& entry : doomed) entry.second->m_hWnd = nullptr;
}

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetWindow(UINT relation) const { return FromHandle(::GetWindow(m_hWnd, relation)); }
