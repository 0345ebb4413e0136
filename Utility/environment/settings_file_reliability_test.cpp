// The settings file under concurrent writer processes and writers killed
// midway: no value whose write returned is ever lost, and the file always
// stays whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/text_files.h"

namespace {

using orv::test_support::ReadBytes;
using orv::test_support::TempFolder;

// Keys take the form g<group>k<index>, which the pattern in WholeFilePairs matches.
CString Key(int group, int index) {
  CString key;
  key.Format(u"g%dk%d", group, index);
  return key;
}

// The stored form gains a trailing backslash from SetAppIniPathKeyString, which the pattern and
// HasValue both expect.
CString Value(int group, int index) {
  CString value;
  value.Format(u"D:\\Data\\%d\\%d", group, index);
  return value;
}

class SettingsReliability : public testing::Test {
 protected:
  void SetUp() override {
    // These tests are about locking and dying writers, not about the disk:
    // a memory file system keeps the many flushes from dominating their time.
    orv::platform::SetExecutablePathForTesting((root_ + "/Tool.exe").c_str());
  }
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }

  // The pairs of the settings file, checking that every line is the section
  // header or one whole pair.
  std::map<std::string, std::string> WholeFilePairs() {
    // Reads the raw bytes, so the check does not depend on the profile calls under test.
    std::istringstream lines(ReadBytes(root_ + "/Tool.ini"));
    const std::regex pair("(g\\d+k\\d+)=(D:\\\\Data\\\\\\d+\\\\\\d+\\\\)");
    std::map<std::string, std::string> pairs;
    std::string line;
    int headers = 0;
    std::smatch match;
    while (std::getline(lines, line)) {
      if (line == "[Paths]") {
        ++headers;
      } else if (std::regex_match(line, match, pair)) {
        // A second line for one key fails the check.
        EXPECT_TRUE(pairs.emplace(match[1], match[2]).second) << "key twice: " << line;
      } else {
        ADD_FAILURE() << "broken line: " << line;
      }
    }
    // A second "[Paths]" header would mean a writer started the section anew.
    EXPECT_LE(headers, 1);
    return pairs;
  }

  static std::string Narrow(const CString& text) {
    return std::string(text.GetString(), text.GetString() + text.GetLength());
  }

  static bool HasValue(int group, int index) {
    CString expected = Value(group, index) + u"\\";
    // The empty default never equals the expected text, so a missing key reads as absent.
    return COrvUtility::GetAppIniKeyString(CString(u"Paths"), Key(group, index), CString()) ==
           expected;
  }

  TempFolder folder_{"settings_rel",
                     access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : testing::TempDir()};
  const std::string root_ = folder_.path();
};

TEST_F(SettingsReliability, ConcurrentWriterProcessesLoseNoKey) {
  // Four forked processes each write 200 distinct keys to the one file at once; afterwards all 800
  // must read back and the file must hold exactly 800 whole pairs.
  constexpr int kProcesses = 4;
  constexpr int kKeys = 200;
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        if (!COrvUtility::SetAppIniPathKeyString(CString(u"Paths"), Key(p, k), Value(p, k))) {
          ++failures;
        }
      }
      // _exit skips the exit handlers and destructors the child copied from the test process.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int missing = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kKeys; ++k) missing += HasValue(p, k) ? 0 : 1;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(WholeFilePairs().size(), static_cast<size_t>(kProcesses * kKeys));
}

// Each round kills a writer at a random moment between 0.5 and 60 ms, then checks that every key
// it reported is in the file.
TEST_F(SettingsReliability, WriterKilledAtRandomMomentsLosesNothingThatReturned) {
  constexpr int kRounds = 20;
  // A fixed seed gives the same kill moments on every run.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> delay_us(500, 60000);
  // Per round, the index of the last key whose write returned, or -1 when none did.
  std::vector<int> last_returned;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      // Bounded: the parent kills the writer long before it runs out.
      for (int k = 0; k < 100000; ++k) {
        if (!COrvUtility::SetAppIniPathKeyString(CString(u"Paths"), Key(round, k),
                                                 Value(round, k))) {
          _exit(1);
        }
        // Reported only after the write returned.
        if (write(pipe_fds[1], &k, sizeof k) != sizeof k) _exit(2);
      }
      _exit(0);
    }
    // With the write end closed here, reading ends once the killed child's end is gone.
    close(pipe_fds[1]);
    usleep(static_cast<useconds_t>(delay_us(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A writer that exits by itself failed a write or ran out of keys, so the round would test
    // nothing about kills.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
    int last = -1;
    int reported = 0;
    while (read(pipe_fds[0], &reported, sizeof reported) == sizeof reported) last = reported;
    close(pipe_fds[0]);

    std::map<std::string, std::string> pairs = WholeFilePairs();
    last_returned.push_back(last);
    int missing = 0;
    // Earlier rounds are checked as well: a later writer must not drop their keys.
    for (int r = 0; r <= round; ++r) {
      for (int k = 0; k <= last_returned[r]; ++k) {
        auto found = pairs.find(Narrow(Key(r, k)));
        if (found == pairs.end() || found->second != Narrow(Value(r, k) + u"\\")) ++missing;
      }
    }
    EXPECT_EQ(missing, 0) << "this round's keys 0.." << last << " returned before the kill";
  }
  // The library reads them back as well.
  for (int round = 0; round < kRounds; round += 5) {
    // Every fifth round and every fiftieth key are also read through GetAppIniKeyString.
    for (int k = 0; k <= last_returned[round]; k += 50) EXPECT_TRUE(HasValue(round, k));
  }
  // Each writer removed the temporary file a killed one left; after one more
  // write none is left.
  ASSERT_TRUE(COrvUtility::SetAppIniPathKeyString(CString(u"Paths"), Key(kRounds, 0),
                                                  Value(kRounds, 0)));
  std::vector<std::string> temporaries;
  DIR* folder = opendir(root_.c_str());
  ASSERT_NE(folder, nullptr);
  while (dirent* entry = readdir(folder)) {
    // Temporary files start with ".Tool.ini"; rfind at position 0 tests only that prefix.
    if (std::string(entry->d_name).rfind(".Tool.ini", 0) == 0) temporaries.push_back(entry->d_name);
  }
  closedir(folder);
  EXPECT_TRUE(temporaries.empty()) << temporaries.size() << " left, first " << temporaries[0];
}

}  // namespace
