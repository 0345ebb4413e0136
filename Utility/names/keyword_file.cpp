#include "Utility/names/keyword_file.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/file.h"
#include "platform/core/char_class.h"
#include "platform/core/code_page.h"

namespace orv::utility {
namespace {

constexpr UINT kKeywordCodePage = 936;

// The whole file's bytes; false when it cannot be opened or read. The buffer
// is not cleared first: only the bytes read are ever looked at.
bool ReadWholeFile(const CString& path, std::unique_ptr<char[]>& bytes, size_t& size) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) return false;
  try {
    // One byte more than the length, so that a file that has not grown is
    // read to its end without growing the buffer.
    size_t capacity = static_cast<size_t>(file.GetLength()) + 1;
    bytes.reset(new char[capacity]);
    size = 0;
    for (;;) {
      if (size == capacity) {  // the file has grown meanwhile
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), bytes.get(), size);
        bytes = std::move(larger);
        capacity *= 2;
      }
      UINT n = file.Read(bytes.get() + size, static_cast<UINT>(capacity - size));
      if (n == 0) break;
      size += n;
    }
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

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

// Whether the entry made of units [begin, end) equals `upper_name`: the line is
// upper-cased, then trimmed, then compared, as the keyword list has it.
bool EntryEquals(const unsigned short* begin, const unsigned short* end,
                 const unsigned short* upper_name, size_t name_length) {
  if (static_cast<size_t>(end - begin) < name_length) return false;  // trimming only shortens
  while (begin < end && IsSpaceUnit(*begin)) ++begin;
  while (end > begin && IsSpaceUnit(end[-1])) --end;
  if (static_cast<size_t>(end - begin) != name_length) return false;
  for (; begin < end; ++begin, ++upper_name) {
    if (UpperUnit(*begin) != *upper_name) return false;
  }
  return true;
}

// The first LF at or after `at`, or `stop`. Compares eight units at a time.
const unsigned short* FindLineFeed(const unsigned short* at, const unsigned short* stop) {
  typedef unsigned short Units __attribute__((vector_size(16)));
  const Units line_feeds = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  while (stop - at >= 8) {
    Units chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    Units equal = chunk == line_feeds;  // all ones where an LF is
    uint64_t halves[2];
    std::memcpy(halves, &equal, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
    at += 8;
  }
  while (at < stop && *at != '\n') ++at;
  return at;
}

}  // namespace

bool KeywordFileLists(const CString& path, const CString& upper_name) {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  if (!ReadWholeFile(path, bytes, size) || size == 0) return false;
  // One decode of the whole file. Neither LF nor CR is ever part of a GBK
  // double-byte character, so splitting the decoded text at LF gives the same
  // lines as splitting the bytes; a CR before the LF is white space and goes
  // with the trimming.
  std::vector<unsigned short> text;
  orv::platform::MultiByteToWide(kKeywordCodePage, bytes.get(), size, text);
  const unsigned short* name = upper_name.GetString();
  const size_t name_length = static_cast<size_t>(upper_name.GetLength());
  const unsigned short* at = text.data();
  const unsigned short* stop = at + text.size();
  while (at < stop) {
    const unsigned short* line_end = FindLineFeed(at, stop);
    if (EntryEquals(at, line_end, name, name_length)) return true;
    if (line_end == stop) break;  // a last line without a line end
    at = line_end + 1;
  }
  return false;
}

}  // namespace orv::utility
