/*
 * Tests for the machine identification binding and the GUID texts. ModuleFolder points the
 * platform's executable path at a temporary bin folder that holds a chosen test library as
 * DiskID.dll, so every CDiskIDDll built during the test loads that file, and its destructor clears
 * the override. The binding tests check which entries are found, then what the COrvUtility calls
 * return with a full library, a partial one, none, or one placed only where a relative path would
 * reach. The GUID tests trace CreateGuidByID's bit arithmetic, its per-thread buffer, and
 * CreateGUID's format and uniqueness.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>

#include "Utility/OrvUtility.h"
#include "Utility/machine/disk_id_dll.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each unit is cut to its low byte, so this only fits ASCII texts such as GUIDs.
std::string Narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// A made-up executable folder for the length of a test, holding `library`
// (a path, or null for none) as DiskID.dll.
class ModuleFolder {
 public:
  // With a null library the bin folder stays empty, which is the "no library" case.
  explicit ModuleFolder(const char* library) {
    fs::create_directories(root_ + "/bin");
    if (library != nullptr) fs::copy_file(library, root_ + "/bin/DiskID.dll");
    executable_ = root_ + "/bin/host";
    orv::platform::SetExecutablePathForTesting(executable_.c_str());
  }
  ~ModuleFolder() { orv::platform::SetExecutablePathForTesting(nullptr); }
  std::string root() const { return root_; }
  std::string bin() const { return root_ + "/bin"; }

 private:
  // folder_ must be declared before root_: root_'s initializer reads the folder's path.
  orv::test_support::TempFolder folder_{"orv_machine"};
  const std::string root_ = folder_.path();
  std::string executable_;
};

TEST(DiskIdBindingTest, FullLibraryGivesItsValues) {
  ModuleFolder folder(ORV_TEST_DISK_ID_FULL);
  {
    // Checked in an inner scope so this binding is released before the COrvUtility calls below,
    // each of which loads its own.
    CDiskIDDll binding;
    EXPECT_NE(binding.m_hModule, nullptr);
    EXPECT_NE(binding.m_pGetHardDriveComputerID, nullptr);
    EXPECT_NE(binding.m_pGetMACaddress, nullptr);
    EXPECT_NE(binding.m_pCreateGuidByID, nullptr);
    EXPECT_NE(binding.m_pGetCPUID, nullptr);
  }
  // 0x89ABCDEF is negative as a LONG; the library's number comes back unchanged.
  EXPECT_EQ(COrvUtility::GetHardDriveComputerID(), static_cast<LONG>(0x89ABCDEFu));
  EXPECT_EQ(COrvUtility::GetCPUID(), u"TestVendor Family 6 Model 158 Stepping 10");
  EXPECT_EQ(Narrow(COrvUtility::GetComputerGUID()), COrvUtility::CreateGuidByID(0x89ABCDEFu));
}

TEST(DiskIdBindingTest, LibraryWithOnlyGetCpuId) {
  ModuleFolder folder(ORV_TEST_DISK_ID_CPU_ONLY);
  {
    CDiskIDDll binding;
    EXPECT_NE(binding.m_hModule, nullptr);
    EXPECT_EQ(binding.m_pGetHardDriveComputerID, nullptr);
    EXPECT_EQ(binding.m_pGetMACaddress, nullptr);
    EXPECT_EQ(binding.m_pCreateGuidByID, nullptr);
    EXPECT_NE(binding.m_pGetCPUID, nullptr);
  }
  EXPECT_EQ(COrvUtility::GetCPUID(), u"CpuOnly Family 23 Model 113 Stepping 0");
  // Without the GetHardDriveComputerID export the id falls back to 0, and 0 formats to all zeros.
  EXPECT_EQ(COrvUtility::GetHardDriveComputerID(), 0);
  EXPECT_EQ(COrvUtility::GetComputerGUID(), u"00000000-0000-0000-0000-000000000000");
}

TEST(DiskIdBindingTest, MissingOrBrokenLibraryFallsBack) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "not a shared object" : "no library");
    ModuleFolder folder(nullptr);
    // A file that exists but does not load must leave the binding as empty as having no file.
    if (broken) std::ofstream(folder.bin() + "/DiskID.dll") << "MZ not a library";
    CDiskIDDll binding;
    EXPECT_EQ(binding.m_hModule, nullptr);
    EXPECT_EQ(binding.m_pGetCPUID, nullptr);
    EXPECT_EQ(COrvUtility::GetHardDriveComputerID(), 0);
    EXPECT_TRUE(COrvUtility::GetCPUID().IsEmpty());
    EXPECT_EQ(COrvUtility::GetComputerGUID(), u"00000000-0000-0000-0000-000000000000");
  }
}

TEST(DiskIdBindingTest, NeverLoadsFromTheWorkingFolder) {
  // An executable path without a root makes a relative library path; the
  // working folder holds a library at that relative path, which must not load.
  ModuleFolder decoy(ORV_TEST_DISK_ID_FULL);
  // Replaces the decoy's absolute path with a relative one; with the working folder at the decoy
  // root, bin/DiskID.dll would resolve, so a result of 0 shows nothing loaded.
  orv::platform::SetExecutablePathForTesting("bin/host");
  fs::path previous = fs::current_path();
  fs::current_path(decoy.root());
  LONG id = COrvUtility::GetHardDriveComputerID();
  // The working folder is restored before any expectation so later tests run from it.
  fs::current_path(previous);
  EXPECT_EQ(id, 0);
}

// Id 1 traced: x<<8 gives 00000100, x<<4 gives 0010, x<<2 gives 0004, then 00 and (x<<4)&FF as 10,
// x<<1 as 02, and every right shift of 1 is 0.
TEST(CreateGuidByIdTest, DerivesTheTextFromTheNumber) {
  struct Case {
    DWORD id;
    const char* text;
  } cases[] = {
      {0, "00000000-0000-0000-0000-000000000000"},
      {1, "00000100-0010-0004-0010-000200000000"},
      {0xFFFFFFFFu, "FFFFFF00-FFF0-FFFC-00F0-FFFEFFFFFFFF"},
      // x<<8, (x<<4)&FFFF, (x<<2)&FFFF, 00, (x<<4)&FF, (x>>2)&FF, (x<<1)&FF,
      // (x>>8)&FF, (x>>4)&FF, (x>>2)&FF, (x>>1)&FF
      {0x12345678u, "34567800-6780-59E0-0080-9EF056679E3C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_STREQ(COrvUtility::CreateGuidByID(c.id), c.text);
  }
  for (DWORD id : {2u, 0x80000000u, 0x00FF00FFu, 0xDEADBEEFu}) {
    std::string text = COrvUtility::CreateGuidByID(id);
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), 36u);
    // The fourth group starts at offset 19 (8+1+4+1+4+1), and its first byte is the constant 0.
    EXPECT_EQ(text.substr(19, 2), "00") << "the fourth group begins with 00";
  }
}

TEST(CreateGuidByIdTest, EachThreadKeepsItsOwnText) {
  // The pointer is kept while another thread formats a different id, which must not overwrite it.
  const char* mine = COrvUtility::CreateGuidByID(1);
  std::string other_text;
  std::thread other([&] { other_text = COrvUtility::CreateGuidByID(0xFFFFFFFFu); });
  other.join();
  EXPECT_STREQ(mine, "00000100-0010-0004-0010-000200000000");
  EXPECT_EQ(other_text, "FFFFFF00-FFF0-FFFC-00F0-FFFEFFFFFFFF");
}

TEST(CreateGuidTest, UpperCaseRandomTextsThatNeverRepeat) {
  std::unordered_set<std::string> seen;
  for (int i = 0; i < 100000; ++i) {
    std::string text = Narrow(COrvUtility::CreateGUID());
    ASSERT_EQ(text.size(), 36u) << text;
    for (size_t p = 0; p < text.size(); ++p) {
      if (p == 8 || p == 13 || p == 18 || p == 23) {
        ASSERT_EQ(text[p], '-') << text;
      } else {
        ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(text[p])) &&
                    !std::islower(static_cast<unsigned char>(text[p])))
            << text;
      }
    }
    // Offset 14 is the first digit of the third group, the version nibble of Data3.
    ASSERT_EQ(text[14], '4') << "version 4: " << text;
    ASSERT_TRUE(seen.insert(text).second) << "repeated: " << text;
  }
}

}  // namespace
