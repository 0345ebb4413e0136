#include "Utility/machine/disk_id_dll.h"

#include "Utility/OrvUtility.h"

namespace {

// The export `name` of `module` as a function of type Proc, or null.
template <typename Proc>
Proc Lookup(HMODULE module, const char* name) {
  // Through the generic function type, which converts to any other.
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

CDiskIDDll::CDiskIDDll()
    : m_pGetHardDriveComputerID(nullptr),
      m_pGetMACaddress(nullptr),
      m_pCreateGuidByID(nullptr),
      m_pGetCPUID(nullptr),
      m_hModule(nullptr) {
  CString path;
  path.Format(u"%s\\DiskID.dll", COrvUtility::GetModulePath().GetString());
  m_hModule = LoadLibraryW(path.GetString());
  if (m_hModule == nullptr) return;
  m_pGetHardDriveComputerID =
      Lookup<GetHardDriveComputerIDProc>(m_hModule, "GetHardDriveComputerID");
  m_pGetMACaddress = GetProcAddress(m_hModule, "GetMACaddress");
  m_pCreateGuidByID = GetProcAddress(m_hModule, "CreateGuidByID");
  m_pGetCPUID = Lookup<GetCPUIDProc>(m_hModule, "GetCPUID");
}

CDiskIDDll::~CDiskIDDll() {
  if (m_hModule != nullptr) {
    FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }
}
