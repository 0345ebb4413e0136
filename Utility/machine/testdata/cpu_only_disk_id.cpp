// A stand-in identification library for the tests: exports GetCPUID only.
#include "framework/cstring.h"

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" __attribute__((visibility("default"))) CString GetCPUID() {
  return CString(u"CpuOnly Family 23 Model 113 Stepping 0");
}
