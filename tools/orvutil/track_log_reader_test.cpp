/*
 * Checks the splitting of track log bytes into records, the parsing of times, and the following of
 * a growing file. Test input is built with kSeparator and Record in the same layout the header
 * describes. ParseAll feeds bytes in pieces and calls Take after each one and Finish at the end,
 * so no record may be lost or given twice. Describe turns the result into one string, which each
 * case compares with the string it expects. The follower tests write into a temporary folder and
 * poll after each change to the file.
 */
#include "tools/orvutil/track_log_reader.h"

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace orvutil {
namespace {

// 58 '=' and then CR LF, as the header gives the separator line.
const std::string kSeparator = std::string(58, '=') + "\r\n";

// A record as the library writes it: `text` in code page 936 with CR LF.
std::string Record(const std::string& stamp, const std::string& text) {
  // The final CR LF CR LF ends the text's last line and adds the empty line, which makes the
  // record whole; drop its last byte and the record is torn, as the "torn within the record end"
  // case shows.
  return kSeparator + stamp + " : " + text + "\r\n\r\n";
}

// Each record becomes "[time|text]", with "|torn" added when torn; an empty time or text leaves
// its slot empty, so a torn record with neither reads "[||torn]".
std::string Describe(const std::vector<TrackLogRecord>& records) {
  std::string out;
  for (const TrackLogRecord& r : records) {
    out += "[" + r.time + "|" + r.text + (r.torn ? "|torn" : "") + "]";
  }
  return out;
}

// A piece larger than `bytes` feeds everything in one call, and a piece of 1 feeds one byte at a
// time; substr clamps the last piece. For empty input the loop never runs and only Finish is
// called.
std::vector<TrackLogRecord> ParseAll(const std::string& bytes, size_t piece) {
  TrackLogParser parser;
  std::vector<TrackLogRecord> all;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    parser.Feed(std::string_view(bytes).substr(at, piece));
    for (TrackLogRecord& r : parser.Take()) all.push_back(std::move(r));
  }
  for (TrackLogRecord& r : parser.Finish()) all.push_back(std::move(r));
  return all;
}

TEST(TrackLogParserTest, SplitsRecordsWholeAndTorn) {
  const std::string a = Record("2026/12/13 04:05:06.123", "start");
  // "电机 €5" and a second line, in code page 936.
  const std::string b = Record("2026/12/13 04:05:07.000", "\xB5\xE7\xBB\xFA \x80" "5\r\nline 2");
  const std::string c = Record("2026/12/13 04:05:08.000", "");
  struct Case {
    const char* name;
    std::string bytes;
    const char* records;
  };
  // The separator-inside-text case shows that a separator line followed by no time stamp belongs
  // to the text. The two "[||torn]" cases show that an unfinished stamp or separator gives neither
  // time nor text.
  const Case cases[] = {
      {"empty", "", ""},
      {"whole records, text decoded",
       a + b + c,
       "[2026/12/13 04:05:06.123|start][2026/12/13 04:05:07.000|电机 €5\nline 2]"
       "[2026/12/13 04:05:08.000|]"},
      {"text holding a separator line without a time stamp",
       Record("2026/12/13 04:05:06.123", kSeparator + "x"),
       "[2026/12/13 04:05:06.123|==========================================================\nx]"},
      {"torn at the end", a + kSeparator + "2026/12/13 04:05:09.001 : half\r\nof",
       "[2026/12/13 04:05:06.123|start][2026/12/13 04:05:09.001|half\nof|torn]"},
      {"torn before the next record, whose separator starts mid-line",
       kSeparator + "2026/12/13 04:05:09.001 : cut" + b,
       "[2026/12/13 04:05:09.001|cut|torn][2026/12/13 04:05:07.000|电机 €5\nline 2]"},
      {"torn within the time stamp", a + kSeparator + "2026/12/1",
       "[2026/12/13 04:05:06.123|start][||torn]"},
      {"torn within the separator", a + "=====", "[2026/12/13 04:05:06.123|start][||torn]"},
      {"torn within the record end", a + c.substr(0, c.size() - 1),
       "[2026/12/13 04:05:06.123|start][2026/12/13 04:05:08.000||torn]"},
      {"bytes before the first record", "junk\r\n" + a,
       "[|junk|torn][2026/12/13 04:05:06.123|start]"},
      {"a stray double-byte lead at the end", a + kSeparator + "2026/12/13 04:05:09.001 : \xB5",
       "[2026/12/13 04:05:06.123|start][2026/12/13 04:05:09.001|\xEF\xBF\xBD|torn]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed whole, and a byte at a time as a follower may read it.
    EXPECT_EQ(Describe(ParseAll(c.bytes, c.bytes.size() + 1)), c.records);
    EXPECT_EQ(Describe(ParseAll(c.bytes, 1)), c.records);
  }
}

// The time stamp is cut at ".0". Take must hold it back as pending rather than torn, and must
// finish it once "00 : two" and the record end arrive.
TEST(TrackLogParserTest, KeepsALastRecordThatIsNotWholePending) {
  TrackLogParser parser;
  parser.Feed(Record("2026/12/13 04:05:06.123", "one") + kSeparator + "2026/12/13 04:05:07.0");
  EXPECT_EQ(Describe(parser.Take()), "[2026/12/13 04:05:06.123|one]");
  EXPECT_TRUE(parser.pending());
  parser.Feed("00 : two\r\n\r\n");
  EXPECT_EQ(Describe(parser.Take()), "[2026/12/13 04:05:07.000|two]");
  EXPECT_FALSE(parser.pending());
}

TEST(TrackLogParserTest, CutsAFileThatIsNoTrackLogIntoBoundedPieces) {
  TrackLogParser parser;
  const std::string chunk(1 << 20, 'x');
  size_t pieces = 0;
  // The loop runs for fed = 0 through 17 MiB, which is 18 feeds of 1 MiB, or 18 MiB in all. With
  // kMaxRecord at 16 MiB, exactly one torn 16 MiB piece comes out, and the last 2 MiB stays
  // pending because Finish is never called.
  for (size_t fed = 0; fed <= TrackLogParser::kMaxRecord + chunk.size(); fed += chunk.size()) {
    parser.Feed(chunk);
    for (const TrackLogRecord& r : parser.Take()) {
      EXPECT_TRUE(r.torn);
      EXPECT_EQ(r.text.size(), TrackLogParser::kMaxRecord);
      ++pieces;
    }
  }
  EXPECT_EQ(pieces, 1u);
}

TEST(TrackLogTimeTest, ParsesTheLogFormAndIsoForms) {
  using T = TrackLogTime;
  struct Case {
    const char* text;
    std::optional<T> time;
  };
  // "2026/1/2 3:04:05" shows that the log form takes one-digit fields, and ".5" becomes 500 ms. A
  // fourth fraction digit, an hour with no minutes, mixed '-' and '/', and hour 24 are all
  // rejected.
  const Case cases[] = {
      {"2026/12/13 04:05:06.123", T{2026, 12, 13, 4, 5, 6, 123}},
      {"2026-12-13", T{2026, 12, 13, 0, 0, 0, 0}},
      {"2026-12-13T04:05", T{2026, 12, 13, 4, 5, 0, 0}},
      {"2026-12-13 04:05:06.5", T{2026, 12, 13, 4, 5, 6, 500}},
      {"2026/1/2 3:04:05", T{2026, 1, 2, 3, 4, 5, 0}},
      {"2026-12/13", std::nullopt},
      {"2026-13-01", std::nullopt},
      {"2026-12-13 24:00", std::nullopt},
      {"2026-12-13 04", std::nullopt},
      {"2026-12-13 04:05:06.1234", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTrackLogTime(c.text), c.time);
  }
  // TrackLogTime is a std::array, so operator< compares field by field; here the two times differ
  // only in the millisecond field.
  EXPECT_LT(*ParseTrackLogTime("2026/12/13 04:05:06.123"),
            *ParseTrackLogTime("2026-12-13T04:05:06.124"));
}

class TrackLogFollowerTest : public ::testing::Test {
 protected:
  // "ab" creates the file if it is missing, and each call closes it, so the bytes reach the file
  // before the next Poll. ASSERT_NE returns from this helper only.
  void Append(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // The default of 1000 idle polls keeps a torn tail from timing out in steps that do not test
  // this.
  std::string Poll(TrackLogFollower& log, int idle = 1000) {
    std::vector<TrackLogRecord> got;
    log.Poll(idle, [&](const TrackLogRecord& r) { got.push_back(r); });
    return Describe(got);
  }
  orv::test_support::TempFolder folder_{"track_log_follow"};
  // This member is declared after folder_, so folder_ already exists when its path is read.
  std::string path_ = folder_.path() + "/track.log";
};

TEST_F(TrackLogFollowerTest, FollowsGrowthReplacementAndTruncation) {
  Append(path_, Record("2026/12/13 04:00:00.000", "a") + kSeparator + "2026/12/13 04:00:01.000 : ha");
  TrackLogFollower log(path_);
  unsigned long error = 0;
  ASSERT_TRUE(log.Open(error));
  // The bytes " : ha" belong to a record that is not whole, so only the first record comes out.
  EXPECT_EQ(Poll(log), "[2026/12/13 04:00:00.000|a]");
  Append(path_, "lf\r\n\r\n");  // the rest of the record arrives
  EXPECT_EQ(Poll(log), "[2026/12/13 04:00:01.000|half]");
  EXPECT_EQ(Poll(log), "");

  // Renamed away with a torn tail, and made anew: the old tail comes out
  // torn, then the new file from its start.
  Append(path_, kSeparator + "2026/12/13 04:00:02.000 : cut");
  const std::string old_path = path_ + ".1";
  ASSERT_EQ(rename(path_.c_str(), old_path.c_str()), 0);
  // The old file's torn tail comes out even though no file stands at the path yet.
  EXPECT_EQ(Poll(log), "[2026/12/13 04:00:02.000|cut|torn]");  // the path names no file
  EXPECT_EQ(Poll(log), "");
  Append(path_, Record("2026/12/13 04:00:03.000", "new"));
  EXPECT_EQ(Poll(log), "[2026/12/13 04:00:03.000|new]");

  // Truncated and written again.
  ASSERT_EQ(truncate(path_.c_str(), 0), 0);
  // After truncation the file is read again from its start, and nothing is there yet.
  EXPECT_EQ(Poll(log), "");
  Append(path_, Record("2026/12/13 04:00:04.000", "again"));
  EXPECT_EQ(Poll(log), "[2026/12/13 04:00:04.000|again]");

  // A cut tail that stays unchanged is shown torn after the idle polls.
  Append(path_, kSeparator + "2026/12/13 04:00:05.000 : died");
  // The first poll reads the new bytes. The tail comes out on the third poll, after two polls that
  // found no change, and it does not come out again.
  EXPECT_EQ(Poll(log, 2), "");
  EXPECT_EQ(Poll(log, 2), "");
  EXPECT_EQ(Poll(log, 2), "[2026/12/13 04:00:05.000|died|torn]");
  EXPECT_EQ(Poll(log, 2), "");
}

TEST_F(TrackLogFollowerTest, RefusesWhatIsNoRegularFile) {
  unsigned long error = 0;
  TrackLogFollower missing(path_);
  EXPECT_FALSE(missing.Open(error));
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  TrackLogFollower fifo(path_);
  // A FIFO must be refused without blocking until a writer opens it.
  EXPECT_FALSE(fifo.Open(error));  // without waiting for a writer
  EXPECT_EQ(error, 5u);            // access denied
}

}  // namespace
}  // namespace orvutil
