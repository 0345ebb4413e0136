#include "tools/orvutil/track_log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/core/code_page.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"

namespace orvutil {
namespace {

constexpr UINT kLogCodePage = 936;
constexpr size_t kSeparatorSize = 58;
// What follows the separator's '=': its line end, the time stamp (digits
// where '0' stands) and the mark before the text.
constexpr std::string_view kStartShape = "\r\n0000/00/00 00:00:00.000 : ";
constexpr size_t kStartSize = kSeparatorSize + kStartShape.size();
constexpr size_t kStampAt = kSeparatorSize + 2;
constexpr size_t kStampSize = 23;
constexpr std::string_view kRecordEnd = "\r\n\r\n";

enum class Match { kNo, kCut, kFull };

// Whether a record starts at `at`: kCut when the bytes end while they still
// match.
Match MatchStart(std::string_view bytes, size_t at) {
  for (size_t k = 0; k < kStartSize; ++k) {
    if (at + k >= bytes.size()) return k == 0 ? Match::kNo : Match::kCut;
    const char c = bytes[at + k];
    const char shape = k < kSeparatorSize ? '=' : kStartShape[k - kSeparatorSize];
    const bool ok = shape == '0' ? c >= '0' && c <= '9' : c == shape;
    if (!ok) return Match::kNo;
  }
  return Match::kFull;
}

const std::string& SeparatorLine() {
  static const std::string line = std::string(kSeparatorSize, '=') + "\r\n";
  return line;
}

bool EndsWhole(std::string_view record) {
  return record.size() >= kStartSize + kRecordEnd.size() &&
         record.substr(record.size() - kRecordEnd.size()) == kRecordEnd;
}

// The text in UTF-8 with LF line ends.
std::string DecodeText(std::string_view bytes) {
  std::vector<unsigned short> wide;
  orv::platform::MultiByteToWide(kLogCodePage, bytes.data(), bytes.size(), wide);
  std::string utf8;
  orv::platform::WideToMultiByte(CP_UTF8, wide.data(), wide.size(), utf8);
  std::string text;
  text.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    text += utf8[i];
  }
  return text;
}

TrackLogRecord Decode(std::string_view bytes, bool whole) {
  TrackLogRecord record;
  record.torn = !whole;
  std::string_view text = bytes;
  switch (MatchStart(bytes, 0)) {
    case Match::kFull:
      record.time = std::string(bytes.substr(kStampAt, kStampSize));
      text.remove_prefix(kStartSize);
      break;
    case Match::kCut:  // cut within its separator or time stamp: no text yet
      text = {};
      break;
    case Match::kNo:  // bytes before any record
      break;
  }
  if (whole) {
    text.remove_suffix(kRecordEnd.size());
  } else {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  }
  record.text = DecodeText(text);
  return record;
}

// Reads one field of up to `most` digits (at least `least`) at `at`.
bool Digits(std::string_view text, size_t& at, size_t least, size_t most, int& value) {
  size_t n = 0;
  value = 0;
  while (n < most && at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at++] - '0');
    ++n;
  }
  return n >= least;
}

bool Take(std::string_view text, size_t& at, char c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

}  // namespace

std::optional<TrackLogTime> ParseTrackLogTime(std::string_view text) {
  TrackLogTime t{};
  size_t at = 0;
  if (!Digits(text, at, 4, 4, t[0])) return std::nullopt;
  const char date_mark = at < text.size() ? text[at] : 0;
  if (date_mark != '/' && date_mark != '-') return std::nullopt;
  ++at;
  if (!Digits(text, at, 1, 2, t[1]) || !Take(text, at, date_mark) ||
      !Digits(text, at, 1, 2, t[2])) {
    return std::nullopt;
  }
  if (at < text.size()) {
    if (!Take(text, at, ' ') && !Take(text, at, 'T')) return std::nullopt;
    if (!Digits(text, at, 1, 2, t[3]) || !Take(text, at, ':') || !Digits(text, at, 1, 2, t[4])) {
      return std::nullopt;
    }
    if (Take(text, at, ':')) {
      if (!Digits(text, at, 1, 2, t[5])) return std::nullopt;
      if (Take(text, at, '.')) {
        size_t first = at;
        if (!Digits(text, at, 1, 3, t[6])) return std::nullopt;
        for (size_t n = at - first; n < 3; ++n) t[6] *= 10;
      }
    }
  }
  if (at != text.size()) return std::nullopt;
  const bool valid = t[1] >= 1 && t[1] <= 12 && t[2] >= 1 && t[2] <= 31 && t[3] <= 23 &&
                     t[4] <= 59 && t[5] <= 60;
  if (!valid) return std::nullopt;
  return t;
}

void TrackLogParser::Feed(std::string_view bytes) { buffer_.append(bytes); }

std::vector<TrackLogRecord> TrackLogParser::Take() { return Split(false); }

std::vector<TrackLogRecord> TrackLogParser::Finish() { return Split(true); }

std::vector<TrackLogRecord> TrackLogParser::Split(bool at_end) {
  std::vector<TrackLogRecord> out;
  const std::string_view all(buffer_);
  size_t begin = 0;  // of the record being looked at
  while (begin < all.size()) {
    const std::string_view rest = all.substr(begin);
    // The next record start after the first byte: a separator line with its
    // time stamp, anywhere, for a torn record has no line end; at the very
    // end, one cut short there, or the start of a separator right after a
    // whole record.
    size_t next = std::string_view::npos;
    Match kind = Match::kNo;
    for (size_t p = std::max<size_t>(searched_, 1);
         (p = rest.find(SeparatorLine(), p)) != std::string_view::npos; ++p) {
      kind = MatchStart(rest, p);
      if (kind != Match::kNo) {
        next = p;
        break;
      }
    }
    if (next == std::string_view::npos) {
      searched_ = rest.size() > kStartSize ? rest.size() - kStartSize : 1;
      for (size_t p = std::max(searched_, kRecordEnd.size()); p < rest.size(); ++p) {
        if (rest.compare(p - kRecordEnd.size(), kRecordEnd.size(), kRecordEnd) == 0 &&
            MatchStart(rest, p) == Match::kCut) {
          next = p;
          kind = Match::kCut;
          break;
        }
      }
    }
    // A start cut by the end of the bytes may still turn out to be text of
    // the record before it, unless that one is whole already.
    if (kind == Match::kCut && !at_end &&
        !(MatchStart(rest, 0) == Match::kFull && EndsWhole(rest.substr(0, next)))) {
      break;
    }
    if (next == std::string_view::npos && rest.size() > kMaxRecord) next = kMaxRecord;
    if (next == std::string_view::npos) {
      const bool whole = MatchStart(rest, 0) == Match::kFull && EndsWhole(rest);
      if (!whole && !at_end) break;
      out.push_back(Decode(rest, whole));
      begin = all.size();
      break;
    }
    const std::string_view record = rest.substr(0, next);
    out.push_back(Decode(record, MatchStart(record, 0) == Match::kFull && EndsWhole(record)));
    begin += next;
    searched_ = 1;
  }
  if (begin > 0) {
    buffer_.erase(0, begin);
    searched_ = 1;
  }
  return out;
}

TrackLogFollower::~TrackLogFollower() { Close(); }

void TrackLogFollower::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TrackLogFollower::Open(unsigned long& error) {
  Close();
  fd_ = orv::platform::OpenRegularFile(path_, O_RDONLY, 0);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) {
    error = fd_ < 0 ? GetLastError() : orv::platform::ErrorFromErrno(errno);
    Close();
    return false;
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  offset_ = 0;
  idle_ = 0;
  return true;
}

bool TrackLogFollower::ReadMore(const TrackLogSink& sink) {
  if (fd_ < 0) return false;
  bool grew = false;
  std::string chunk(size_t{1} << 16, '\0');
  for (;;) {
    ssize_t n = pread(fd_, chunk.data(), chunk.size(), offset_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return grew;
    grew = true;
    offset_ += n;
    parser_.Feed(std::string_view(chunk.data(), static_cast<size_t>(n)));
    for (const TrackLogRecord& record : parser_.Take()) sink(record);
  }
}

void TrackLogFollower::Finish(const TrackLogSink& sink) {
  ReadMore(sink);
  for (const TrackLogRecord& record : parser_.Finish()) sink(record);
}

void TrackLogFollower::Poll(int idle_polls_for_torn, const TrackLogSink& sink) {
  unsigned long ignored = 0;
  if (fd_ < 0 && !Open(ignored)) return;  // gone while it was being replaced
  struct stat held {};
  if (fstat(fd_, &held) == 0 && held.st_size < offset_) {
    // Truncated: what was pending will never be finished.
    for (const TrackLogRecord& record : parser_.Finish()) sink(record);
    offset_ = 0;
  }
  const bool grew = ReadMore(sink);

  struct stat named {};
  if (stat(path_.c_str(), &named) != 0 || named.st_dev != device_ || named.st_ino != inode_) {
    // The path names another file, or none: the old one is done.
    Finish(sink);
    if (Open(ignored)) ReadMore(sink);
    return;
  }
  if (grew || !parser_.pending()) {
    idle_ = 0;
  } else if (++idle_ >= idle_polls_for_torn) {
    for (const TrackLogRecord& record : parser_.Finish()) sink(record);
    idle_ = 0;
  }
}

}  // namespace orvutil
