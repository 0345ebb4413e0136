// orvutil reg export, import and query, run as the built binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/temp_folder.h"

namespace {

// Runs the built binary through the shell for each step; every store name is a folder under the
// fixture's temporary folder, so stores "a" and "b" never share values.
class RegExchangeCommandTest : public ::testing::Test {
 protected:
  struct Result {
    // The exit code of the command, or -1 when the shell did not exit normally, for example when
    // it was killed by a signal.
    int status;
    std::string out, err;
  };
  // Runs `orvutil ARGS` (shell words) on the store in `store`, with `input` on
  // standard input.
  Result Run(const std::string& store, const std::string& args, const std::string& input = "") {
    // The input file is written on every run, even when empty, so the "<" redirection below always
    // has a file to read.
    Write("in", input);
    // The variable is set only for this one shell command, and ARGS is pasted in as shell words,
    // so callers quote keys in single quotes to keep each backslash.
    std::string command = "ORV_REGISTRY_DIR='" + dir_ + "/" + store + "' " + ORVUTIL_BINARY + " " +
                          args + " <'" + dir_ + "/in' >'" + dir_ + "/out' 2>'" + dir_ + "/err'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("out"), Read("err")};
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ostringstream text;
    text << std::ifstream(dir_ + "/" + name, std::ios::binary).rdbuf();
    return text.str();
  }
  // temp_ is declared before dir_ because members are initialized in declaration order, and dir_
  // reads the path of the folder temp_ has just made.
  orv::test_support::TempFolder temp_{"orv_reg_exchange"};
  const std::string dir_ = temp_.path();
};

TEST_F(RegExchangeCommandTest, ExportImportAndQueryAgree) {
  ASSERT_EQ(Run("a", "reg set 'HKCU\\Software\\X' Speed 1200 --number").status, 0);
  // The '/' form names the same key tree as the '\' form used above, so both values are exported
  // under X.
  ASSERT_EQ(Run("a", "reg set 'HKCU/Software/X/Sub' Name 'Press \xE4\xB8\xAD'").status, 0);
  Result exported = Run("a", "reg export 'HKCU\\Software\\X' '" + dir_ + "/x.reg'");
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string file = Read("x.reg");
  // The exported file must start with the UTF-16 little-endian byte-order mark.
  ASSERT_EQ(file.substr(0, 2), "\xFF\xFE");

  // Into another store through standard input; the export from there is the same file.
  Result imported = Run("b", "reg import -", file);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // This argument is not single-quoted, so the shell turns each "\\" into one backslash and the
  // tool gets the long root name, HKEY_CURRENT_USER\Software\X.
  Result again = Run("b", "reg export HKEY_CURRENT_USER\\\\Software\\\\X -");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, file);

  // --json comes before "reg", and -s also takes in subkey Sub: one JSON object per line, with the
  // key written under its long root name.
  Result query = Run("b", "--json reg query 'HKCU\\Software\\X' -s");
  EXPECT_EQ(query.status, 0) << query.err;
  EXPECT_EQ(query.out,
            "{\"key\":\"HKEY_CURRENT_USER\\\\Software\\\\X\",\"name\":\"Speed\","
            "\"type\":\"REG_DWORD\",\"value\":1200}\n"
            "{\"key\":\"HKEY_CURRENT_USER\\\\Software\\\\X\\\\Sub\",\"name\":\"Name\","
            "\"type\":\"REG_SZ\",\"value\":\"Press \xE4\xB8\xAD\"}\n");
  // Without -s, only X's own value is listed, followed by a blank line.
  query = Run("b", "reg query 'HKCU\\Software\\X'");
  EXPECT_EQ(query.out, "HKEY_CURRENT_USER\\Software\\X\n    Speed    REG_DWORD    1200\n\n");

  // --regedit4 writes the older format, where the value's text shows up as different bytes from
  // the UTF-8 that was stored.
  Result old = Run("b", "reg export HKCU --regedit4 -");
  EXPECT_EQ(old.status, 0);
  EXPECT_NE(old.out.find("\"Name\"=\"Press \xD6\xD0\"\r\n"), std::string::npos) << old.out;
}

TEST_F(RegExchangeCommandTest, FailuresAndUsage) {
  std::string bad = "REGEDIT4\r\n[HKCU\\Software\\Y]\r\n\"ok\"=dword:1\r\n\"bad\"=hex:zz\r\n";
  Write("bad.reg", bad);
  Result refused = Run("a", "reg import '" + dir_ + "/bad.reg'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("bad.reg:4: "), std::string::npos) << refused.err;
  EXPECT_EQ(Run("a", "reg query 'HKCU\\Software\\Y'").status, 1);  // nothing imported

  EXPECT_EQ(Run("a", "reg import '" + dir_ + "/missing.reg'").status, 1);
  EXPECT_EQ(Run("a", "reg export 'HKCU\\Software\\Missing' -").status, 1);
  // A bad root or a missing KEY is a usage error (2); a missing file or key is a negative answer
  // (1).
  EXPECT_EQ(Run("a", "reg export 'HKEY_DYN_DATA\\X' -").status, 2);
  EXPECT_EQ(Run("a", "reg query").status, 2);
}

}  // namespace
