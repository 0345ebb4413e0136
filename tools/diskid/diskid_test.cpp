/*
 * Checks the identity sources against known answers and against the built library's exports. The
 * pure functions get fixed strings or register values. MachineIdentityText is pointed at a
 * FakeRoot, a temporary folder laid out like a file-system root and filled one file at a time, so
 * each assertion shows which source now wins. DiskIdLibraryTest loads DISKID_LIBRARY with dlopen
 * in SetUp and looks up four exported names with dlsym. It compares the machine and processor
 * answers with the same sources read from the real root, and checks the other two for bounds and a
 * fixed answer.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/cstring.h"
#include "tools/diskid/identity_sources.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::diskid;

TEST(Fnv1aTest, KnownAnswers) {
  // The empty string hashes to the FNV-1a offset basis itself, because the loop never runs.
  EXPECT_EQ(Fnv1a32(""), 0x811C9DC5u);
  EXPECT_EQ(Fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(Fnv1a32("foobar"), 0xBF9CF968u);
}

// A made-up file-system root for the identity sources.
class FakeRoot {
 public:
  void Write(const std::string& path, const std::string& text) {
    // Creates every missing parent folder first, so deep paths such as sys/block/sda/device/serial
    // can be written into an empty root.
    fs::create_directories(fs::path(folder_.path() + path).parent_path());
    orv::test_support::WriteBytes(folder_.path() + path, text);
  }
  const std::string& path() const { return folder_.path(); }

 private:
  orv::test_support::TempFolder folder_{"orv_diskid"};
};

// Each step adds a file with higher priority than the last. loop0 is skipped as virtual, and sda
// sorts before sdb. sda has only device/wwid at first, and later its serial file outranks the
// wwid. Then the dbus machine-id outranks any disk, and finally /etc/machine-id outranks dbus.
TEST(MachineIdentityTest, MachineIdFirstThenTheFirstRealDisksSerial) {
  FakeRoot root;
  EXPECT_EQ(MachineIdentityText(root.path()), "");
  root.Write("/sys/block/loop0/serial", "loopserial");
  root.Write("/sys/block/sdb/device/serial", "second");
  root.Write("/sys/block/sda/device/wwid", "naa.5000");
  EXPECT_EQ(MachineIdentityText(root.path()), "naa.5000");
  root.Write("/sys/block/sda/serial", " WD-1234 \n");
  EXPECT_EQ(MachineIdentityText(root.path()), "WD-1234");
  root.Write("/var/lib/dbus/machine-id", "dbusid\n");
  EXPECT_EQ(MachineIdentityText(root.path()), "dbusid");
  // A file holding only a newline trims to empty and counts as absent, so the next source is used.
  root.Write("/etc/machine-id", "\n");  // empty: passed over
  EXPECT_EQ(MachineIdentityText(root.path()), "dbusid");
  root.Write("/etc/machine-id", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
  EXPECT_EQ(MachineIdentityText(root.path()), "3d1219c7c4c5404aaa1f6d2a48adfda4");
}

TEST(ProcessorTextTest, FromCpuidRegisters) {
  // Family 6 with an extended model; family 15 with an extended family.
  EXPECT_EQ(CpuTextFromCpuid("GenuineIntel", 0x000906EA),
            "GenuineIntel Family 6 Model 158 Stepping 10");
  // Traced: 0x00A20F10 has stepping 0, model 1 and family 15. Family 15 adds extended model 2 (1 +
  // 2*16 = 33) and extended family 0x0A (15 + 10 = 25).
  EXPECT_EQ(CpuTextFromCpuid("AuthenticAMD", 0x00A20F10),
            "AuthenticAMD Family 25 Model 33 Stepping 0");
  EXPECT_EQ(CpuTextFromCpuid("GenuineIntel", 0x00000543),
            "GenuineIntel Family 5 Model 4 Stepping 3");
}

TEST(ProcessorTextTest, FromCpuinfo) {
  // Only the first processor's block counts: the blank line ends parsing, so the second block's
  // vendor_id "Other" is never read.
  EXPECT_EQ(CpuTextFromCpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
                               "model\t\t: 167\nmodel name\t: Xeon\nstepping\t: 1\n\n"
                               "processor\t: 1\nvendor_id\t: Other\n"),
            "GenuineIntel Family 6 Model 167 Stepping 1");
  EXPECT_EQ(CpuTextFromCpuinfo("processor\t: 0\nCPU implementer\t: 0x41\nCPU architecture: 8\n"
                               "CPU variant\t: 0x3\nCPU part\t: 0xd0c\nCPU revision\t: 1\n"),
            "0x41 Architecture 8 Variant 0x3 Part 0xd0c Revision 1");
  EXPECT_EQ(CpuTextFromCpuinfo(""), "");
}

// The built library, loaded as the suite's programs load it.
class DiskIdLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // at a later call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    handle_ = dlopen(DISKID_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // SetUp's ASSERT can return with a null handle, so only an opened handle is closed.
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* Find(const char* name) { return dlsym(handle_, name); }
  void* handle_ = nullptr;
};

TEST_F(DiskIdLibraryTest, ExportsTheFourNamesWithDocumentedValues) {
  auto machine = reinterpret_cast<int32_t (*)()>(Find("GetHardDriveComputerID"));
  auto cpu = reinterpret_cast<CString (*)()>(Find("GetCPUID"));
  auto mac = reinterpret_cast<int (*)(unsigned char*, int)>(Find("GetMACaddress"));
  auto guid = reinterpret_cast<const char* (*)(unsigned long)>(Find("CreateGuidByID"));
  ASSERT_NE(machine, nullptr);
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(mac, nullptr);
  ASSERT_NE(guid, nullptr);

  std::string identity = MachineIdentityText("");
  // The export must match MachineNumber's rule: 0 for no identity text, otherwise the hash read as
  // a signed 32-bit pattern.
  EXPECT_EQ(machine(), identity.empty() ? 0 : static_cast<int32_t>(Fnv1a32(identity)));
  EXPECT_EQ(machine(), machine()) << "stable";

  CString text = cpu();
  std::string expected = ProcessorText("");
  // The expected text is widened byte by byte into UTF-16, which matches only while the processor
  // text is ASCII.
  EXPECT_EQ(text, CString(std::u16string(expected.begin(), expected.end())));
  EXPECT_FALSE(text.IsEmpty());

  unsigned char address[8] = {};
  // A null buffer must give a count of 0, and a real buffer must never get more entries than its
  // stated size of 8.
  EXPECT_EQ(mac(nullptr, 8), 0);
  EXPECT_LE(mac(address, 8), 8);
  EXPECT_STREQ(guid(1), "00000100-0010-0004-0010-000200000000");
}

}  // namespace
