// A stand-in identification library for the tests: exports all four names.
// Its CString code comes from the test program that loads it.
#include <cstdint>

#include "framework/cstring.h"

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {

__attribute__((visibility("default"))) int32_t GetHardDriveComputerID() {
  return static_cast<int32_t>(0x89ABCDEFu);
}

__attribute__((visibility("default"))) int GetMACaddress(unsigned char*, int) { return 0; }

__attribute__((visibility("default"))) const char* CreateGuidByID(unsigned long) {
  return "not used";
}

__attribute__((visibility("default"))) CString GetCPUID() {
  return CString(u"TestVendor Family 6 Model 158 Stepping 10");
}

}  // extern "C"
