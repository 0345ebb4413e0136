// Machine identifiers through the identification library, and GUID texts.
#include <cstdio>

#include "Utility/OrvUtility.h"
#include "Utility/machine/disk_id_dll.h"
#include "Utility/machine/guid_text.h"
#include "platform/system/guid.h"

LONG COrvUtility::GetHardDriveComputerID() {
  CDiskIDDll binding;
  return binding.m_pGetHardDriveComputerID != nullptr ? binding.m_pGetHardDriveComputerID() : 0;
}

CString COrvUtility::GetComputerGUID() {
  return CString(CreateGuidByID(static_cast<DWORD>(GetHardDriveComputerID())));
}

CString COrvUtility::GetCPUID() {
  CDiskIDDll binding;
  if (binding.m_pGetCPUID == nullptr) return CString();
  // The returned object is copied and destroyed here, before the binding
  // releases the library that made it.
  CString identifier = binding.m_pGetCPUID();
  return identifier;
}

const char* COrvUtility::CreateGuidByID(DWORD id) {
  // One buffer per thread: a text stays valid until the same thread asks again.
  thread_local char text[orv::utility::kGuidTextSize];
  orv::utility::FormatGuidFromId(id, text);
  return text;
}

CString COrvUtility::CreateGUID() {
  GUID guid;
  if (CoCreateGuid(&guid) != S_OK) return CString();
  char text[orv::utility::kGuidTextSize];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return CString(text);
}
