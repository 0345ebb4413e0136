#include <string>

#include "OrvUtility.h"
#include "gtest/gtest.h"
#include "platform/files/module.h"

namespace {

class ModulePaths : public testing::Test {
 protected:
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
  static void Executable(const std::string& posix) {
    orv::platform::SetExecutablePathForTesting(posix.c_str());
  }
};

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
    Executable(c.executable);
    EXPECT_EQ(COrvUtility::GetModulePath(), c.folder);
    EXPECT_EQ(COrvUtility::GetModuleUpperLevelPath(), c.upper);
    EXPECT_EQ(COrvUtility::GetHelpFile(), c.help);
    EXPECT_EQ(COrvUtility::GetModuleName(nullptr), c.name);
  }
}

TEST_F(ModulePaths, LongPathsAreReadWithThePathCapacity) {
  // 264 characters: only the first 259 come back ("...\sub\too"), and the
  // folder is cut at the last backslash inside them.
  std::string folder = "/" + std::string(250, 'd');
  Executable(folder + "/sub/tool.exe");
  CString expected_folder(u"\\");
  for (int i = 0; i < 250; ++i) expected_folder += u'd';
  EXPECT_EQ(COrvUtility::GetModulePath(), expected_folder + u"\\sub");
  EXPECT_EQ(COrvUtility::GetModuleName(nullptr), CString(u"too"));
  EXPECT_EQ(COrvUtility::GetModuleUpperLevelPath(), expected_folder);
}

TEST_F(ModulePaths, TheRealExecutableByDefault) {
  CString name = COrvUtility::GetModuleName(nullptr);
  EXPECT_EQ(name, CString(u"orv_utility_environment_test"));
  EXPECT_EQ(COrvUtility::GetModuleName(GetModuleHandleW(nullptr)), name);
  EXPECT_EQ(COrvUtility::GetModulePath().Left(1), CString(u"\\"));
}

}  // namespace
