// Reading track logs: the records the library appends (see
// Utility/diagnostics/track_log.cpp), split and decoded for the shell.
//
// A record is a line of 58 '=', the time stamp "YYYY/MM/DD HH:MM:SS.mmm",
// " : ", the text (code page 936, lines ended by CR LF), and one empty line;
// every line ends with CR LF. A record is whole when it ends with CR LF CR LF.
// One that does not, and is followed by another record or by the end of the
// file, was cut short by a writer that died: it comes out once, marked torn,
// and the record after it is found where its separator line starts, even in
// the middle of a line. Bytes before the first record come out as a torn
// record without a time stamp.
#ifndef ORV_TOOLS_ORVUTIL_TRACK_LOG_READER_H_
#define ORV_TOOLS_ORVUTIL_TRACK_LOG_READER_H_

#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvutil {

struct TrackLogRecord {
  std::string time;  // as the log writes it; empty when the record has none
  std::string text;  // UTF-8, lines ended by LF
  bool torn = false;
};

// A point in time as year, month, day, hour, minute, second, millisecond;
// compares in time order.
using TrackLogTime = std::array<int, 7>;

// Parses "YYYY/MM/DD HH:MM:SS.mmm" as the log writes it, and the ISO forms
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM:SS" and ".mmm" after
// the seconds (the log's '/' form may be cut the same way). Missing parts are
// zero. None when `text` is none of these or a field is out of range.
std::optional<TrackLogTime> ParseTrackLogTime(std::string_view text);

// Splits bytes of a track log, fed in pieces as they are read, into records.
class TrackLogParser {
 public:
  // Adds the next bytes of the file.
  void Feed(std::string_view bytes);
  // The records known to be complete so far: whole ones, and torn ones that
  // another record follows. A last record that is not whole stays pending,
  // for a writer may still be adding to it.
  std::vector<TrackLogRecord> Take();
  // The end of the input: what Take gives, and the pending tail as torn.
  std::vector<TrackLogRecord> Finish();
  // Whether bytes are waiting for the rest of their record.
  bool pending() const { return !buffer_.empty(); }

  // The most bytes one record may hold; a longer one comes out in pieces, each
  // marked torn, so that a file that is no track log cannot fill the memory.
  static constexpr size_t kMaxRecord = size_t{16} << 20;

 private:
  std::vector<TrackLogRecord> Split(bool at_end);
  std::string buffer_;  // from the start of the first record not yet taken
  size_t searched_ = 1;  // buffer_[1, searched_) holds no record start
};

// Receives records one at a time, in file order.
using TrackLogSink = std::function<void(const TrackLogRecord&)>;

// A track log file read as it grows, as `tail -F` does: it survives the file
// being truncated, replaced by a new file or renamed away and made anew.
class TrackLogFollower {
 public:
  explicit TrackLogFollower(std::string path) : path_(std::move(path)) {}
  TrackLogFollower(const TrackLogFollower&) = delete;
  TrackLogFollower& operator=(const TrackLogFollower&) = delete;
  ~TrackLogFollower();

  // Opens the file. False with `error` set (the platform's error number) when
  // it cannot be opened or is not a regular file.
  bool Open(unsigned long& error);
  // Reads what was added since the last call and hands `sink` the records
  // that became complete. When the path names a new file, the rest of the old one
  // comes out first (its torn tail marked so) and reading starts over on the
  // new one. A torn tail that `idle_polls_for_torn` polls in a row leave
  // unchanged comes out as torn.
  void Poll(int idle_polls_for_torn, const TrackLogSink& sink);
  // The rest of the file, its pending tail as torn.
  void Finish(const TrackLogSink& sink);

 private:
  // Reads from fd_ to its end, handing `sink` the records that became
  // complete; false when nothing came.
  bool ReadMore(const TrackLogSink& sink);
  void Close();

  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t offset_ = 0;
  int idle_ = 0;
  TrackLogParser parser_;
};

}  // namespace orvutil

#endif  // ORV_TOOLS_ORVUTIL_TRACK_LOG_READER_H_
