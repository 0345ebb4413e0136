#include "Utility/orv_utility_app.h"

#include "Utility/OrvUtility.h"

BEGIN_MESSAGE_MAP(COrvUtilityApp, CWinApp)
END_MESSAGE_MAP()

COrvUtilityApp::COrvUtilityApp() : CWinApp(nullptr) {}

BOOL COrvUtilityApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

COrvUtilityApp theApp;

namespace {
// Runs after theApp is constructed (same translation unit, later definition).
const BOOL g_module_initialised = AfxInitModule(theApp);
}  // namespace

COrvUtility::COrvUtility() { InitTime(); }

COrvUtility::~COrvUtility() = default;

COrvUtility& COrvUtility::operator=(const COrvUtility&) { return *this; }
