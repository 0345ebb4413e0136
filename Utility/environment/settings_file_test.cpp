/*
 * Checks the settings-file calls with the executable path redirected into a temporary folder. It
 * covers the empty file a read creates, defaults, trimmed and case-insensitive lookups, the
 * trailing backslash on stored paths and the cut of long values. It also checks how the settings
 * path follows the executable's name, an unknown executable, and the third-party switch read from
 * the Config folder above the executable's.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/text_files.h"

namespace {

using orv::test_support::LibPath;
using orv::test_support::ReadBytes;
using orv::test_support::TempFolder;
using orv::test_support::U16;
using orv::test_support::WriteBytes;

// The library path text of a POSIX path.
class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((root_ + "/bin").c_str(), 0755), 0);
    // Only the path is set; the executable itself is written just where a test needs it.
    Executable(root_ + "/bin/Tool.exe");
  }
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
  static void Executable(const std::string& posix) {
    orv::platform::SetExecutablePathForTesting(posix.c_str());
  }
  TempFolder folder_{"settings"};
  const std::string root_ = folder_.path();
};

TEST_F(SettingsFile, ReadingCreatesTheEmptyFileAndGivesDefaults) {
  const std::string ini = root_ + "/bin/Tool.ini";
  // The read goes through GetAppIniPath, which creates the missing file empty before the lookup
  // falls back to 7.
  EXPECT_EQ(COrvUtility::GetAppIniKeyInt(CString(u"General"), CString(u"Count"), 7), 7);
  struct stat st {};
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(U16(COrvUtility::GetAppIniPath()), U16(LibPath(ini)));
  EXPECT_EQ(
      U16(COrvUtility::GetAppIniKeyString(CString(u"General"), CString(u"Name"), CString(u"none"))),
      u"none");

  // An existing file is never emptied by the creation step.
  WriteBytes(ini, "[General]\nCount=12\nName= Pump 3 \n");
  EXPECT_EQ(U16(COrvUtility::GetAppIniPath()), U16(LibPath(ini)));
  // Section and key are found without regard to case.
  EXPECT_EQ(COrvUtility::GetAppIniKeyInt(CString(u"general"), CString(u"count"), 7), 12);
  // Spaces around the value are dropped on reading.
  EXPECT_EQ(
      U16(COrvUtility::GetAppIniKeyString(CString(u"General"), CString(u"Name"), CString(u"none"))),
      u"Pump 3");
}

TEST_F(SettingsFile, StoresFolderPathsWithOneTrailingBackslash) {
  struct Case {
    const char16_t* value;
    const char16_t* stored;
  };
  const Case cases[] = {{u"D:\\Data", u"D:\\Data\\"},
                        {u"D:\\Data\\", u"D:\\Data\\"},
                        {u"", u"\\"},
                        {u"\u6570\u636E", u"\u6570\u636E\\"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
    // An empty value becomes a lone backslash, since only a value already ending in one is left as
    // is.
    EXPECT_NE(
        COrvUtility::SetAppIniPathKeyString(CString(u"Paths"), CString(u"Data"), CString(c.value)),
        0);
    EXPECT_EQ(
        U16(COrvUtility::GetAppIniKeyString(CString(u"Paths"), CString(u"Data"), CString(u"none"))),
        c.stored);
  }
  // All four writes went to the one key, so the file holds a single line with the last value.
  EXPECT_EQ(ReadBytes(root_ + "/bin/Tool.ini"), "[Paths]\nData=\xE6\x95\xB0\xE6\x8D\xAE\\\n");
  // A value that would break the file's lines is refused.
  EXPECT_EQ(COrvUtility::SetAppIniPathKeyString(CString(u"Paths"), CString(u"Evil"),
                                                CString(u"x\n[Other]\nk=v")),
            0);
}

TEST_F(SettingsFile, TextValuesAreCutTo259Characters) {
  std::string value(300, 'v');
  // Text reads use a MAX_PATH buffer with its terminator, so both the 259-character value and the
  // 300-character one come back as 259 characters.
  WriteBytes(root_ + "/bin/Tool.ini", "[S]\nA=" + value.substr(0, 259) + "\nB=" + value + "\n");
  EXPECT_EQ(U16(COrvUtility::GetAppIniKeyString(CString(u"S"), CString(u"A"), CString())),
            std::u16string(259, u'v'));
  EXPECT_EQ(U16(COrvUtility::GetAppIniKeyString(CString(u"S"), CString(u"B"), CString())),
            std::u16string(259, u'v'));
}

TEST_F(SettingsFile, SettingsPathFollowsTheExecutableName) {
  struct Case {
    const char* executable;  // below root_
    const char* folder;      // made before the call, or null
    const char* settings;    // expected, below root_
    bool created;
  };
  // The name decides: with ".exe" in it, every ".exe" of the whole path becomes ".ini", folders
  // included; without it, or with only an upper-case ".EXE" since the search is case-sensitive,
  // ".ini" is appended. A file is created only where the resulting folder exists; otherwise the
  // write returns 0 and reads give defaults.
  const Case cases[] = {
      // Every ".exe" of the path is replaced, folders included.
      {"/a.exe.d/Tool.exe", nullptr, "/a.ini.d/Tool.ini", false},
      {"/b.exe.d/Tool.exe", "/b.ini.d", "/b.ini.d/Tool.ini", true},
      // Without ".exe" in its name, the executable's path gets ".ini" appended.
      {"/bin/tool", nullptr, "/bin/tool.ini", true},
      {"/bin/TOOL.EXE", nullptr, "/bin/TOOL.EXE.ini", true},
      {"/c.exe.d/tool", "/c.exe.d", "/c.exe.d/tool.ini", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    if (c.folder != nullptr) {
      ASSERT_EQ(mkdir((root_ + c.folder).c_str(), 0755), 0);
    }
    Executable(root_ + c.executable);
    // Where its folder exists, the executable is a real file that must stay as it is.
    const std::string exe = root_ + c.executable;
    const std::string exe_bytes =
        "\x7F"
        "ELF program";
    // The executable is written only when its folder exists; in the a.exe.d case it does not.
    const bool exe_present = access(exe.substr(0, exe.rfind('/')).c_str(), F_OK) == 0;
    if (exe_present) WriteBytes(exe, exe_bytes);
    EXPECT_EQ(U16(COrvUtility::GetAppIniPath()), U16(LibPath(root_ + c.settings)));
    EXPECT_EQ(COrvUtility::SetAppIniPathKeyString(CString(u"P"), CString(u"k"), CString(u"x")),
              c.created ? 1 : 0);
    EXPECT_EQ(U16(COrvUtility::GetAppIniKeyString(CString(u"P"), CString(u"k"), CString(u"d"))),
              c.created ? u"x\\" : u"d");
    // No key "n" is ever written, so the default comes back whether or not the file exists.
    EXPECT_EQ(COrvUtility::GetAppIniKeyInt(CString(u"P"), CString(u"n"), -3), -3);
    EXPECT_EQ(access((root_ + c.settings).c_str(), F_OK) == 0, c.created);
    if (exe_present) {
      EXPECT_EQ(ReadBytes(exe), exe_bytes) << "the executable is never written";
    }
  }
}

TEST_F(SettingsFile, UnknownExecutableGivesNoSettingsFile) {
  // With no executable name the settings path is empty, so reads give defaults and writes return
  // 0.
  Executable("");
  EXPECT_EQ(U16(COrvUtility::GetAppIniPath()), u"");
  EXPECT_EQ(COrvUtility::GetAppIniKeyInt(CString(u"S"), CString(u"k"), 5), 5);
  EXPECT_EQ(COrvUtility::SetAppIniPathKeyString(CString(u"S"), CString(u"k"), CString(u"x")), 0);
}

TEST_F(SettingsFile, ThirdPartyCommunicationSwitch) {
  // The switch file lives in Config under the folder above bin, here root_.
  EXPECT_EQ(COrvUtility::IsThirdPartyCommunication(), 0) << "no configuration file";
  ASSERT_EQ(mkdir((root_ + "/Config").c_str(), 0755), 0);
  const std::string config = root_ + "/Config/OrvFunctionDiagramConfig.ini";
  struct Case {
    const char* text;
    int expected;
  };
  // Only a value equal to "1" after trimming turns the switch on; section and key match without
  // case, and a missing section or key falls back to "0".
  const Case cases[] = {
      {"[ThirdParyCommunicationInterface]\nVisible=1\n", 1},
      {"[thirdparycommunicationinterface]\r\n visible = 1 \r\n", 1},
      {"[ThirdParyCommunicationInterface]\nVisible=0\n", 0},
      {"[ThirdParyCommunicationInterface]\nVisible=2\n", 0},
      {"[ThirdParyCommunicationInterface]\nVisible=true\n", 0},
      {"[ThirdParyCommunicationInterface]\nVisible=11\n", 0},
      {"[ThirdParyCommunicationInterface]\nOther=1\n", 0},
      {"[Elsewhere]\nVisible=1\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(config, c.text);
    EXPECT_EQ(COrvUtility::IsThirdPartyCommunication(), c.expected);
  }
  ASSERT_EQ(unlink(config.c_str()), 0);
  EXPECT_EQ(COrvUtility::IsThirdPartyCommunication(), 0);
  // The switch reads the file without the creation step that GetAppIniPath performs.
  EXPECT_NE(access(config.c_str(), F_OK), 0) << "the configuration file is never created";
}

}  // namespace
