/*
 * Keeps the most recently constructed CWinApp in an atomic global. A destructor clears it only if
 * it still points at that object, so destroying an older app leaves a newer one registered.
 */
#include "framework/app.h"

#include <atomic>

namespace {
std::atomic<CWinApp*> g_app{nullptr};
}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP map = {nullptr, 0};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

CWinApp::CWinApp(const unsigned short* app_name)
    : m_pszAppName(nullptr), app_name_(app_name) {
  // m_pszAppName points into app_name_'s buffer and stays null when no name is given.
  if (app_name != nullptr) m_pszAppName = app_name_.GetString();
  g_app.store(this);
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

BOOL AfxInitModule(CWinApp& app) { return app.InitInstance(); }

CWinApp* AfxGetApp() { return g_app.load(); }
