#include "names/keyword_file.h"

#include <string>
#include <vector>

#include "framework/file.h"
#include "platform/core/char_class.h"
#include "platform/core/code_page.h"

namespace orv::utility {
namespace {

constexpr UINT kKeywordCodePage = 936;

// The whole file's bytes; false when it cannot be opened or read.
bool ReadWholeFile(const CString& path, std::string& bytes) {
  CFile file;
  if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) return false;
  try {
    ULONGLONG length = file.GetLength();
    bytes.resize(static_cast<size_t>(length));
    size_t done = 0;
    for (;;) {
      if (done == bytes.size()) bytes.resize(done + 4096);  // the file may have grown
      UINT n = file.Read(bytes.data() + done, static_cast<UINT>(bytes.size() - done));
      if (n == 0) break;
      done += n;
    }
    bytes.resize(done);
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

// Whether the entry made of units [begin, end) equals `upper_name`: the line is
// upper-cased, then trimmed, then compared, as the keyword list has it.
bool EntryEquals(const unsigned short* begin, const unsigned short* end,
                 const CString& upper_name) {
  using orv::platform::IsWhiteSpaceUnit;
  using orv::platform::ToUpperUnit;
  while (begin < end && IsWhiteSpaceUnit(ToUpperUnit(*begin))) ++begin;
  while (end > begin && IsWhiteSpaceUnit(ToUpperUnit(end[-1]))) --end;
  if (end - begin != upper_name.GetLength()) return false;
  const unsigned short* wanted = upper_name.GetString();
  for (; begin < end; ++begin, ++wanted) {
    if (ToUpperUnit(*begin) != *wanted) return false;
  }
  return true;
}

}  // namespace

bool KeywordFileLists(const CString& path, const CString& upper_name) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes) || bytes.empty()) return false;
  // One decode of the whole file. Neither LF nor CR is ever part of a GBK
  // double-byte character, so splitting the decoded text at LF gives the same
  // lines as splitting the bytes; a CR before the LF is white space and goes
  // with the trimming.
  std::vector<unsigned short> text;
  orv::platform::MultiByteToWide(kKeywordCodePage, bytes.data(), bytes.size(), text);
  const unsigned short* at = text.data();
  const unsigned short* stop = at + text.size();
  while (at < stop) {
    const unsigned short* line_end = at;
    while (line_end < stop && *line_end != '\n') ++line_end;
    if (EntryEquals(at, line_end, upper_name)) return true;
    if (line_end == stop) break;  // a last line without a line end
    at = line_end + 1;
  }
  return false;
}

}  // namespace orv::utility
