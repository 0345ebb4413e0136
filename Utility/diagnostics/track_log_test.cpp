/*
 * Checks SaveTrackLog and SaveTrackLogEx against exact file bytes. A fixed clock source makes
 * every stamp equal kStamp, and Record builds the expected bytes of one record. The tests cover
 * text encoding and line ends, appending versus starting fresh, the log beside the executable,
 * logs that cannot be written, a full disk, special files at the path, and four processes
 * appending at once. TearDown sets both test hooks back to nullptr after every test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/core/clock.h"
#include "platform/core/clock_internal.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/outside_faults.h"
#include "testing/text_files.h"

namespace {

using orv::test_support::LibPath;
using orv::test_support::ReadBytes;
using orv::test_support::TempFolder;

const std::string kSeparator(58, '=');
// Matches FixedLocalTime's fields. The weekday is not printed, and milliseconds 45 are padded to
// three digits.
constexpr char kStamp[] = "2026/12/04 16:09:31.045";

void FixedLocalTime(SYSTEMTIME* time) {
  *time = SYSTEMTIME{2026, 12, 5, 4, 16, 9, 31, 45};
}
// Serves as both the counter and the frequency query, so both report failure and the stamp comes
// from the local time alone.
bool NoCounter(long long*) {
  return false;
}
const orv::platform::ClockSource kFixedClock{FixedLocalTime, NoCounter, NoCounter};

// The separator of 58 '=' and CR LF, then the stamp and " : ", then the text bytes, then an empty
// line.
std::string Record(const std::string& text_bytes) {
  return kSeparator + "\r\n" + kStamp + " : " + text_bytes + "\r\n\r\n";
}

class TrackLog : public testing::Test {
 protected:
  void TearDown() override {
    orv::platform::SetClockSourceForTesting(nullptr);
    orv::platform::SetExecutablePathForTesting(nullptr);
  }
  TempFolder folder_{"tracklog"};
  const std::string dir_ = folder_.path();
  const std::string log_ = dir_ + "/track.log";
};

// Each case uses fresh = 1, so the file holds only that case's record. Only LF is expanded, so CR
// LF becomes CR CR LF. The explicit length 5 keeps the zero unit inside the CString, yet writing
// stops at it.
TEST_F(TrackLog, RecordBytes) {
  orv::platform::SetClockSourceForTesting(&kFixedClock);
  struct Case {
    const char* name;
    CString text;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", CString(u"Pump 3 started"), "Pump 3 started"},
      {"empty", CString(), ""},
      {"gbk", CString(u"\u7535\u673A\u542F\u52A8 ok"), "\xB5\xE7\xBB\xFA\xC6\xF4\xB6\xAF ok"},
      {"euro sign is 0x80", CString(u"\u20AC5"),
       "\x80"
       "5"},
      {"LF becomes CR LF, CR stays", CString(u"a\nb\rc\r\nd"), "a\r\nb\rc\r\r\nd"},
      {"unrepresentable becomes ?", CString(u"x\u0E01y\U0001F600z"), "x?y?z"},
      {"stops at the first zero unit", CString(u"ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COrvUtility::SaveTrackLog(LibPath(log_), c.text, 1);
    EXPECT_EQ(ReadBytes(log_), Record(c.bytes));
  }
}

// With fresh = 0, records pile up in call order. The fresh call removes the regular file first,
// leaving only its own record.
TEST_F(TrackLog, AppendsUntilAFreshLogIsAsked) {
  orv::platform::SetClockSourceForTesting(&kFixedClock);
  COrvUtility::SaveTrackLog(LibPath(log_), CString(u"one"), 0);
  COrvUtility::SaveTrackLog(LibPath(log_), CString(u"two"), 0);
  EXPECT_EQ(ReadBytes(log_), Record("one") + Record("two"));
  COrvUtility::SaveTrackLog(LibPath(log_), CString(u"three"), 1);
  EXPECT_EQ(ReadBytes(log_), Record("three"));
}

// The real clock's value is unknown, so only the stamp's shape is matched.
TEST_F(TrackLog, RealClockStamp) {
  COrvUtility::SaveTrackLog(LibPath(log_), CString(u"now"), 0);
  EXPECT_TRUE(std::regex_match(
      ReadBytes(log_),
      std::regex("={58}\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} : now"
                 "\r\n\r\n")));
}

TEST_F(TrackLog, ExVariantWritesBesideTheExecutable) {
  orv::platform::SetClockSourceForTesting(&kFixedClock);
  // With the executable placed in the temporary folder, names are resolved beside it, and a
  // backslash in the name reaches a subfolder.
  orv::platform::SetExecutablePathForTesting((dir_ + "/Tool.exe").c_str());
  COrvUtility::SaveTrackLogEx(CString(u"run.log"), CString(u"started"), 0);
  EXPECT_EQ(ReadBytes(dir_ + "/run.log"), Record("started"));
  ASSERT_EQ(mkdir((dir_ + "/logs").c_str(), 0755), 0);
  COrvUtility::SaveTrackLogEx(CString(u"logs\\run.log"), CString(u"nested"), 0);
  EXPECT_EQ(ReadBytes(dir_ + "/logs/run.log"), Record("nested"));
  // Folders are never created; the record is dropped without a word.
  EXPECT_NO_THROW(COrvUtility::SaveTrackLogEx(CString(u"none\\run.log"), CString(u"x"), 1));
  // The missing folder is not created as a side effect.
  EXPECT_NE(access((dir_ + "/none").c_str(), F_OK), 0);
}

TEST_F(TrackLog, ReadOnlyLogIsLeftAlone) {
  orv::platform::SetClockSourceForTesting(&kFixedClock);
  COrvUtility::SaveTrackLog(LibPath(log_), CString(u"kept"), 0);
  // Mode 0444: the test expects the append to be dropped and the fresh call to leave the file and
  // its first record in place, both without an exception.
  ASSERT_EQ(chmod(log_.c_str(), 0444), 0);
  EXPECT_NO_THROW(COrvUtility::SaveTrackLog(LibPath(log_), CString(u"appended"), 0));
  EXPECT_NO_THROW(COrvUtility::SaveTrackLog(LibPath(log_), CString(u"fresh"), 1));
  EXPECT_EQ(ReadBytes(log_), Record("kept"));
}

TEST_F(TrackLog, FullDiskRaisesFileException) {
  orv::test_support::SmallDisk disk(16 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string log = disk.path() + "/full.log";
  try {
    // 20000 bytes of 'x' exceed the 16 KiB disk, so the write fails after the file opened. The
    // exception carries diskFull, the OS code and the path as given.
    COrvUtility::SaveTrackLog(LibPath(log), CString(std::u16string(20000, u'x').c_str()), 0);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    EXPECT_EQ(e.m_lOsError, static_cast<LONG>(ERROR_DISK_FULL));
    EXPECT_TRUE(e.m_strFileName == LibPath(log));
  }
}

// A device or FIFO at the log's path (or at a link's end) is neither removed
// by a fresh start, nor written, nor waited on; the call drops the record.
TEST_F(TrackLog, SpecialFilesAtTheLogPathStayAsTheyAre) {
  for (const orv::test_support::SpecialFile& file : orv::test_support::SpecialFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = orv::test_support::MakeSpecialFile(dir_, file);
    // An empty path means this kind of special file could not be made here, so it is skipped.
    if (path.empty()) continue;
    // The fresh call comes first, so the no-removal rule is checked before the plain append.
    for (int fresh : {1, 0}) {
      EXPECT_NO_THROW(COrvUtility::SaveTrackLog(LibPath(path), CString(u"x"), fresh));
    }
    orv::test_support::ExpectSpecialFileKeptAndRemoveIt(dir_, file);
  }
}

// Several processes logging to one file: every record arrives whole, once.
TEST_F(TrackLog, ConcurrentProcessesLoseAndMixNothing) {
  constexpr int kProcesses = 4;
  constexpr int kRecords = 2000;
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    // A fork that fails returns a negative value, which the ASSERT catches.
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      for (int r = 0; r < kRecords; ++r) {
        CString text;
        text.Format(u"process %d record %d \u8BB0\u5F55", p, r);
        COrvUtility::SaveTrackLog(LibPath(log_), text, 0);
      }
      // _exit skips destructors and atexit handlers, so the child's copy of the fixture does not
      // remove the shared folder and the test framework does not finish inside the child.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string log = ReadBytes(log_);
  // A single digit for the process number is enough, since only processes 0 to 3 exist.
  const std::regex record(
      "={58}\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} : "
      "process (\\d) record (\\d+) \xBC\xC7\xC2\xBC\r\n\r\n");
  std::set<std::pair<int, int>> seen;
  size_t count = 0;
  auto begin = std::sregex_iterator(log.begin(), log.end(), record);
  size_t covered = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    // Each match must start exactly where the previous one ended, so no stray or partial bytes sit
    // between records.
    ASSERT_EQ(static_cast<size_t>(it->position()), covered) << "bytes between records";
    covered += static_cast<size_t>(it->length());
    seen.emplace(std::stoi((*it)[1]), std::stoi((*it)[2]));
    ++count;
  }
  // Coverage up to the file's size rules out trailing bytes after the last record.
  EXPECT_EQ(covered, log.size());
  EXPECT_EQ(count, static_cast<size_t>(kProcesses * kRecords));
  // The match count and the number of distinct (process, record) pairs both equal 8000, so no
  // record was lost or written twice.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kProcesses * kRecords));
}

}  // namespace
