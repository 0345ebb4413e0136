/*
 * Checks the folder, upper folder, help file and module name derived from the executable path.
 * Tests may replace that path with a POSIX one, which comes back with backslashes. Also covers
 * paths longer than the platform capacity, the documents folder resolved through HOME, and string
 * resources that are cut to the buffer capacity or empty when missing.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "Utility/OrvUtility.h"
#include "platform/core/memory.h"
#include "platform/core/memory_internal.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "platform/files/string_resource.h"
#include "testing/cstring_printer.h"
#include "testing/test_tree.h"

namespace {

class ModulePaths : public testing::Test {
 protected:
  // Clearing the override after each test gives later tests the real executable path again.
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
  static void Executable(const std::string& posix) {
    orv::platform::SetExecutablePathForTesting(posix.c_str());
  }
};

// In the root cases, cutting C:\Tool.exe leaves "C:", which has no backslash and so is also its
// own upper folder; "\tool" leaves the empty string both times.
TEST_F(ModulePaths, FolderShapesOfTheExecutable) {
  struct Case {
    const char* executable;
    const char16_t* folder;
    const char16_t* upper;
    const char16_t* help;
    const char16_t* name;
  } cases[] = {
      {"C:/Suite/bin/Tool.exe", u"C:\\Suite\\bin", u"C:\\Suite",
       u"C:\\Suite\\Help\\TarnwickHelp.chm", u"Tool.exe"},
      {"/opt/suite/bin/tool", u"\\opt\\suite\\bin", u"\\opt\\suite",
       u"\\opt\\suite\\Help\\TarnwickHelp.chm", u"tool"},
      // "\.\" is replaced in one pass over non-overlapping occurrences.
      {"C:/Suite/./bin/Tool.exe", u"C:\\Suite\\bin", u"C:\\Suite",
       u"C:\\Suite\\Help\\TarnwickHelp.chm", u"Tool.exe"},
      {"C:/A/././B/Tool.exe", u"C:\\A\\.\\B", u"C:\\A\\.", u"C:\\A\\.\\Help\\TarnwickHelp.chm",
       u"Tool.exe"},
      // An executable in a drive root, and one at the root of the file system.
      {"C:/Tool.exe", u"C:", u"C:", u"C:\\Help\\TarnwickHelp.chm", u"Tool.exe"},
      {"/tool", u"", u"", u"\\Help\\TarnwickHelp.chm", u"tool"},
      // No backslash at all: the text comes back unchanged.
      {"tool", u"tool", u"tool", u"tool\\Help\\TarnwickHelp.chm", u"tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    // Each case sets the override first, so all four calls read the same path.
    Executable(c.executable);
    EXPECT_EQ(COrvUtility::GetModulePath(), c.folder);
    EXPECT_EQ(COrvUtility::GetModuleUpperLevelPath(), c.upper);
    EXPECT_EQ(COrvUtility::GetHelpFile(), c.help);
    EXPECT_EQ(COrvUtility::GetModuleName(nullptr), c.name);
  }
}

TEST_F(ModulePaths, LongPathsAreReadWhole) {
  // Paths longer than the platform's 260-unit capacity are common here; a cut
  // path would name a wrong folder, so the whole path is read.
  for (size_t length : {250u, 600u, 5000u}) {
    SCOPED_TRACE(length);
    // The 5000 case needs a path of 5014 units, so ModuleFileName grows its buffer from 260
    // through 520, 1040, 2080 and 4160 to 8320 before the name fits.
    std::string folder = "/" + std::string(length, 'd');
    Executable(folder + "/sub/tool.exe");
    CString expected_folder(u"\\");
    for (size_t i = 0; i < length; ++i) expected_folder += u'd';
    EXPECT_EQ(COrvUtility::GetModulePath(), expected_folder + u"\\sub");
    EXPECT_EQ(COrvUtility::GetModuleName(nullptr), CString(u"tool.exe"));
    EXPECT_EQ(COrvUtility::GetModuleUpperLevelPath(), expected_folder);
  }
}

TEST_F(ModulePaths, TheRealExecutableByDefault) {
  CString name = COrvUtility::GetModuleName(nullptr);
  EXPECT_EQ(name, CString(u"orv_utility_environment_test"));
  EXPECT_EQ(COrvUtility::GetModuleName(GetModuleHandleW(nullptr)), name);
  // The real path is POSIX, so its folder starts with the backslash that stands for the root.
  EXPECT_EQ(COrvUtility::GetModulePath().Left(1), CString(u"\\"));
}

TEST(MyDocumentPath, TheDocumentsFolderWithOneBackslashOrTheBackslashAlone) {
  orv::test_support::TestTree tree;
  std::string old_home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  // HOME points into a temporary tree whose user-dirs file names Papers as the documents folder;
  // XDG_CONFIG_HOME is unset so the file under HOME/.config is the one read.
  setenv("HOME", tree.Path("home").c_str(), 1);
  tree.File("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string old_config = config != nullptr ? config : "";
  unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(COrvUtility::GetMyDocumentPath(), CString(tree.Backslashed("home/Papers/").c_str()));
  // When the folder cannot be resolved the buffer stays empty.
  orv::platform::SetTaskAllocatorFailsForTesting(true);
  // Only the backslash appended to the empty buffer remains.
  EXPECT_EQ(COrvUtility::GetMyDocumentPath(), CString(u"\\"));
  orv::platform::SetTaskAllocatorFailsForTesting(false);

  setenv("HOME", old_home.c_str(), 1);
  // XDG_CONFIG_HOME is restored only when it was set before the test.
  if (config != nullptr) setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
}

TEST(StringFromResourceID, TheRegisteredTextCutOrEmpty) {
  static const std::u16string long_text(300, u'w');
  static const orv::platform::StringResource table[] = {{10, u"Ready"}, {11, long_text.c_str()}};
  HINSTANCE self = orv::platform::ModuleHandleFromAddress(table);
  ASSERT_TRUE(orv::platform::RegisterStringTable(self, table, 2));
  EXPECT_EQ(COrvUtility::GetStringFromResourceID(self, 10), CString(u"Ready"));
  // The test expects a null instance handle to find the same registered table.
  EXPECT_EQ(COrvUtility::GetStringFromResourceID(nullptr, 10), CString(u"Ready"));
  // The 300-unit text comes back as 259 units: LoadStringW writes into a 260-unit buffer and keeps
  // one unit for the terminator.
  EXPECT_EQ(COrvUtility::GetStringFromResourceID(self, 11),
            CString(std::u16string(259, u'w').c_str()));
  // An unregistered ID gives length 0, which becomes an empty string.
  EXPECT_TRUE(COrvUtility::GetStringFromResourceID(self, 12).IsEmpty());
  orv::platform::UnregisterStringTable(self);
  // After unregistering, a previously found ID is empty too.
  EXPECT_TRUE(COrvUtility::GetStringFromResourceID(self, 10).IsEmpty());
}

}  // namespace
