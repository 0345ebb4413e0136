// The library's module object: the one application object of the framework
// that lives while the library is loaded. It does nothing of its own beyond
// the framework's defaults.
#ifndef ORV_UTILITY_ORV_UTILITY_APP_H_
#define ORV_UTILITY_ORV_UTILITY_APP_H_

#include "framework/app.h"

class COrvUtilityApp : public CWinApp {
 public:
  COrvUtilityApp();
  // Runs the framework's initialisation and reports success (1) whatever it said.
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

// The module object, constructed when the library loads.
extern COrvUtilityApp theApp;

#endif  // ORV_UTILITY_ORV_UTILITY_APP_H_
