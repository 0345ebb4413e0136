// CDiskIDDll: the binding to the machine identification library "DiskID.dll",
// loaded from the running executable's folder by absolute path.
//
// A binding loads the library when it is constructed and releases it when it
// is destroyed; it lives inside one operation on the caller's thread. Each
// entry is null when the library could not be loaded or does not export the
// name. Internal to the library.
#ifndef ORV_UTILITY_MACHINE_DISK_ID_DLL_H_
#define ORV_UTILITY_MACHINE_DISK_ID_DLL_H_

#include "framework/cstring.h"
#include "platform/core/win_types.h"
#include "platform/system/dynamic_library.h"

class CDiskIDDll {
 public:
  // The machine number: no arguments, a 32-bit result used unchanged.
  typedef LONG (*GetHardDriveComputerIDProc)();
  // The processor identifier, a string returned by value; the library and the
  // caller share the framework's allocator.
  typedef CString (*GetCPUIDProc)();

  // Loads "<executable folder>\DiskID.dll" and looks up its four names.
  CDiskIDDll();
  // Releases the library when it was loaded.
  virtual ~CDiskIDDll();
  CDiskIDDll(const CDiskIDDll&) = delete;
  CDiskIDDll& operator=(const CDiskIDDll&) = delete;

  GetHardDriveComputerIDProc m_pGetHardDriveComputerID;
  FARPROC m_pGetMACaddress;   // looked up, never called
  FARPROC m_pCreateGuidByID;  // looked up, never called
  GetCPUIDProc m_pGetCPUID;
  HMODULE m_hModule;
};

#endif  // ORV_UTILITY_MACHINE_DISK_ID_DLL_H_
