/*
 * Checks three things about CoCreateGuid: it gives version 4, variant 10 GUIDs, it never repeats
 * over ten thousand calls, and it refuses a null pointer.
 */
#include "platform/system/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/core/error_codes.h"

namespace {

TEST(CoCreateGuidTest, MakesDistinctVersionFourGuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) {
    GUID guid{};
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    // The version is the top nibble of Data3. The variant is the top two bits of Data4[0], where
    // binary 10 is 2.
    ASSERT_EQ(guid.Data3 >> 12, 4) << "version";
    ASSERT_EQ(guid.Data4[0] >> 6, 2) << "variant";
    std::string bytes(reinterpret_cast<const char*>(&guid), sizeof guid);
    ASSERT_TRUE(seen.insert(bytes).second) << "repeated at call " << i;
  }
}

TEST(CoCreateGuidTest, RefusesNull) { EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG); }

}  // namespace
