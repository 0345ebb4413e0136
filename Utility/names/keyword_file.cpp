#include "Utility/names/keyword_file.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/file.h"
#include "platform/core/char_class.h"
#include "platform/core/code_page.h"

namespace orv::utility {
namespace {

constexpr UINT kKeywordCodePage = 936;
constexpr size_t kReadBuffer = 64 * 1024;

// The platform's upper-casing and white space, with ASCII answered inline
// (its answers for ASCII are exactly these) and the rest asked of it.
inline unsigned short UpperUnit(unsigned short unit) {
  if (unit < 0x80) {
    return static_cast<unsigned>(unit - 'a') < 26u ? static_cast<unsigned short>(unit - 32) : unit;
  }
  return orv::platform::ToUpperUnit(unit);
}
// White space keeps no case mapping and no letter maps onto white space, so
// this is white space after upper-casing as well; nothing above U+3000 is.
inline bool IsSpaceUnit(unsigned short unit) {
  if (unit < 0x80) return unit == ' ' || static_cast<unsigned>(unit - 0x09) < 5u;
  if (unit > 0x3000) return false;
  return orv::platform::IsWhiteSpaceUnit(unit);
}
inline bool IsSpaceByte(unsigned char byte) { return byte == ' ' || byte - 0x09u < 5u; }

// Where a piece of a line may be cut so that both sides decode as they would
// together: after the last byte below 0x40, which is a character of its own
// in code page 936 (double-byte characters have trail bytes 0x40 to 0xFE).
// Without one, the line is walked from its known start by the code page's
// structure. `size` is at least 2; the result is in (0, size].
size_t CutPoint(const char* bytes, size_t size) {
  for (size_t i = size; i > 0; --i) {
    if (static_cast<unsigned char>(bytes[i - 1]) < 0x40) return i;
  }
  size_t at = 0;
  while (at < size) {
    auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x81 || byte == 0xFF) {
      ++at;
    } else if (at + 1 == size) {
      break;  // a lead byte whose trail has not been read
    } else {
      at += static_cast<unsigned char>(bytes[at + 1]) >= 0x40 ? 2 : 1;
    }
  }
  return at == 0 ? 1 : at;
}

// Decides whether one line is the entry `name` (upper-cased). An entry is the
// line decoded, upper-cased and trimmed of white space. The name has no white
// space at either end (the caller checks), so the line matches exactly when it
// is white space, then units that upper-case to the name one by one, then
// white space: a walk with no look-back, which lets a line of any length be
// fed in pieces.
class LineMatcher {
 public:
  LineMatcher(const unsigned short* name, size_t length) : name_(name), length_(length) {}

  // A whole line (without its LF). ASCII is compared straight from the
  // bytes; only a line that agrees with the name up to its first byte above
  // 0x7F is decoded.
  bool WholeLine(const char* begin, const char* end) {
    const auto* b = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    // ASCII white space bytes are characters of their own in code page 936.
    while (b < e && IsSpaceByte(*b)) ++b;
    while (e > b && IsSpaceByte(e[-1])) --e;
    const size_t bytes = static_cast<size_t>(e - b);
    if (bytes < length_) return false;  // no byte gives more than one unit
    size_t i = 0;
    for (; i < bytes && b[i] < 0x80; ++i) {
      if (i == length_) {
        // Only white space may follow the name, and the line ends in a byte
        // that is none: non-ASCII white space decides it, so decode.
        if (!IsSpaceByte(b[i])) return false;
        break;
      }
      if (UpperUnit(b[i]) != name_[i]) return false;
    }
    if (i == bytes) return i == length_;
    Begin();
    Feed(reinterpret_cast<const char*>(b), reinterpret_cast<const char*>(e));
    return End();
  }

  void Begin() {
    phase_ = kLeading;
    matched_ = 0;
  }
  // Adds the next piece of the line; pieces are cut where CutPoint says.
  void Feed(const char* begin, const char* end) {
    if (phase_ == kFailed || begin == end) return;
    orv::platform::MultiByteToWide(kKeywordCodePage, begin, static_cast<size_t>(end - begin),
                                   units_);
    for (unsigned short unit : units_) {
      switch (phase_) {
        case kLeading:
          if (IsSpaceUnit(unit)) break;
          phase_ = kBody;
          [[fallthrough]];
        case kBody:
          if (matched_ < length_ && UpperUnit(unit) == name_[matched_]) {
            ++matched_;
          } else {
            phase_ = IsSpaceUnit(unit) ? kTrailing : kFailed;
          }
          break;
        case kTrailing:
          if (!IsSpaceUnit(unit)) phase_ = kFailed;
          break;
        case kFailed:
          return;
      }
    }
  }
  bool End() const { return phase_ != kFailed && matched_ == length_; }

 private:
  enum Phase { kLeading, kBody, kTrailing, kFailed };
  const unsigned short* name_;
  size_t length_;
  Phase phase_ = kLeading;
  size_t matched_ = 0;
  std::vector<unsigned short> units_;  // at most one buffer's worth
};

bool ScanFile(CFile& file, LineMatcher& matcher, size_t buffer_size) {
  std::unique_ptr<char[]> buffer(AfxNewArray<char>(buffer_size));
  char* const data = buffer.get();
  size_t filled = 0;
  bool at_end = false;
  bool long_line = false;  // the current line did not fit the buffer
  for (;;) {
    UINT got = file.Read(data + filled, static_cast<UINT>(buffer_size - filled));
    at_end = got == 0;
    filled += got;
    size_t at = 0;
    while (const void* found = std::memchr(data + at, '\n', filled - at)) {
      const char* line_end = static_cast<const char*>(found);
      if (long_line) {
        matcher.Feed(data + at, line_end);
        if (matcher.End()) return true;
        long_line = false;
      } else if (matcher.WholeLine(data + at, line_end)) {
        return true;
      }
      at = static_cast<size_t>(line_end - data) + 1;
    }
    if (at_end) {  // a last line without a line end counts; an empty one does not
      if (long_line) {
        matcher.Feed(data + at, data + filled);
        return matcher.End();
      }
      return at < filled && matcher.WholeLine(data + at, data + filled);
    }
    if (at == 0 && filled == buffer_size) {
      if (!long_line) matcher.Begin();
      long_line = true;
      at = CutPoint(data, filled);
      matcher.Feed(data, data + at);
    }
    std::memmove(data, data + at, filled - at);
    filled -= at;
  }
}

}  // namespace

bool KeywordFileLists(const CString& path, const CString& upper_name) {
  return KeywordFileListsWithBuffer(path, upper_name, kReadBuffer);
}

bool KeywordFileListsWithBuffer(const CString& path, const CString& upper_name,
                                size_t buffer_size) {
  const unsigned short* name = upper_name.GetString();
  const auto length = static_cast<size_t>(upper_name.GetLength());
  // Entries are trimmed, so a name with white space at an end is never one.
  if (length > 0 && (IsSpaceUnit(name[0]) || IsSpaceUnit(name[length - 1]))) return false;
  if (buffer_size < 2) buffer_size = 2;
  try {
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) return false;
    LineMatcher matcher(name, length);
    return ScanFile(file, matcher, buffer_size);
  } catch (const CFileException&) {
    return false;  // a read error: the file cannot be read
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

}  // namespace orv::utility
