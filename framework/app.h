// CWinApp: the application (or module) object, and the message-map macros a
// module object declares.
//
// A library built on the framework defines exactly one global object derived
// from CWinApp and hands it to AfxInitModule from a namespace-scope
// initialiser placed after it, which runs its InitInstance while the library
// loads. AfxGetApp returns the most recently constructed application object.
#ifndef ORV_FRAMEWORK_APP_H_
#define ORV_FRAMEWORK_APP_H_

#include "framework/cstring.h"

// A message map: the handlers a class adds to its base's. Empty maps are all
// this framework needs.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*base_map)();
  int entry_count;
};

#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                           \
    static const AFX_MSGMAP map = {&baseClass::GetThisMessageMap, 0

#define END_MESSAGE_MAP() \
  };                      \
  return &map;            \
  }

class ORV_FRAMEWORK_API CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class ORV_FRAMEWORK_API CWinApp : public CCmdTarget {
 public:
  // `app_name` may be null: the application then has no name.
  explicit CWinApp(const unsigned short* app_name = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Called once while the module loads; the default does nothing and returns TRUE.
  virtual BOOL InitInstance();
  // Called when the module unloads; the default returns 0.
  virtual int ExitInstance();

  const unsigned short* m_pszAppName;

 private:
  CString app_name_;
};

// Runs `app.InitInstance()` and returns its result.
ORV_FRAMEWORK_API BOOL AfxInitModule(CWinApp& app);
ORV_FRAMEWORK_API CWinApp* AfxGetApp();

#endif  // ORV_FRAMEWORK_APP_H_
