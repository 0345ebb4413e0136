// Helpers for the registry tests: 16-bit text from literals, a temporary store
// folder named by ORV_REGISTRY_DIR, and reading values back.
#ifndef ORV_TESTING_REGISTRY_FIXTURE_H_
#define ORV_TESTING_REGISTRY_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/test_text.h"
#include "platform/registry/registry.h"
#include "testing/temp_folder.h"

namespace orv::test_support {

inline std::u16string FromUnits(const unsigned short* units, size_t count) {
  return std::u16string(units, units + count);
}

// Points ORV_REGISTRY_DIR at a fresh folder for each test and removes it after.
class RegistryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ORV_REGISTRY_DIR", folder_.c_str(), 1); }
  void TearDown() override {
    orv::platform::CloseIdleRegistryStores();
    unsetenv("ORV_REGISTRY_DIR");
  }

  orv::test_support::TempFolder temp_{"orv_registry"};
  const std::string folder_ = temp_.path();
};

// The DWORD value `name` of `key`, or `fallback` when it cannot be read.
inline DWORD ReadNumber(HKEY key, LPCWSTR name, DWORD fallback = 0xFFFFFFFF) {
  DWORD value = 0;
  DWORD size = sizeof value;
  return RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                 ERROR_SUCCESS
             ? value
             : fallback;
}

inline LONG WriteNumber(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value);
}

// The names of the key's values in enumeration order.
inline std::vector<std::u16string> ValueNames(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    unsigned short name[256];
    DWORD length = 256;
    if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      return names;
    }
    names.push_back(FromUnits(name, length));
  }
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_REGISTRY_FIXTURE_H_
