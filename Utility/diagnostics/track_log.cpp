// The track log: time-stamped records appended to a GBK text file.
//
// Each record is built whole in memory (GBK bytes, CR LF line ends) and
// appended with one write on a descriptor opened for appending, so records
// from concurrent threads and processes never interleave and are never lost
// to a writer that holds the file open. Characters that code page 936 cannot
// represent are written as '?'. No process-wide setting is touched.
#include <sys/stat.h>

#include <charconv>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/profile/append_file.h"

namespace {

constexpr UINT kLogCodePage = 936;
constexpr char kSeparatorLine[] = "==========================================================\r\n";
static_assert(sizeof(kSeparatorLine) == 58 + 2 + 1);

// Appends `value` in decimal, padded with zeros to at least `width` digits.
void AppendDigits(std::string& out, unsigned value, size_t width) {
  char digits[16];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  size_t count = static_cast<size_t>(end.ptr - digits);
  if (count < width) out.append(width - count, '0');
  out.append(digits, count);
}

// The time stamp, as "%04d/%02d/%02d %02d:%02d:%02d.%03d" gives it.
void AppendStamp(std::string& out, const SYSTEMTIME& t) {
  const unsigned fields[] = {t.wYear,   t.wMonth,  t.wDay,         t.wHour,
                             t.wMinute, t.wSecond, t.wMilliseconds};
  constexpr size_t kWidths[] = {4, 2, 2, 2, 2, 2, 3};
  constexpr char kSeparators[] = "// ::.";  // after each field but the last
  for (size_t i = 0; i < 7; ++i) {
    if (i > 0) out += kSeparators[i - 1];
    AppendDigits(out, fields[i], kWidths[i]);
  }
}

// Appends the caller's text up to its first zero unit in code page 936, each
// LF written as CR LF (LF is never part of a double-byte character there).
// ASCII, the same bytes in code page 936, is copied directly; other text goes
// through the code-page conversion.
void AppendText(std::string& out, const unsigned short* text) {
  size_t length = 0;
  size_t line_feeds = 0;
  bool ascii = true;
  for (; text[length] != 0; ++length) {
    ascii = ascii && text[length] < 0x80;
    line_feeds += text[length] == '\n';
  }
  size_t start = out.size();
  if (ascii) {
    out.resize(start + length);
    for (size_t i = 0; i < length; ++i) out[start + i] = static_cast<char>(text[i]);
  } else {
    std::string converted;
    orv::platform::WideToMultiByte(kLogCodePage, text, length, converted);
    out += converted;
  }
  if (line_feeds == 0) return;
  std::string tail = out.substr(start);
  out.resize(start);
  for (char c : tail) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

// The record's bytes: the separator line, "<time stamp> : <text>", and an
// empty line, each ended by CR LF.
std::string EncodeRecord(const CString& text) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::string record;
  record.reserve(sizeof(kSeparatorLine) + 32 + static_cast<size_t>(text.GetLength()) * 2);
  record += kSeparatorLine;
  AppendStamp(record, now);
  record += " : ";
  AppendText(record, text.GetString());
  record += "\r\n\r\n";
  return record;
}

// Whether `path` names a regular file, following links.
bool IsRegularFile(const CString& path) {
  std::string posix = orv::platform::ToPosixPath(path.GetString());
  struct stat st {};
  return !posix.empty() && stat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void COrvUtility::SaveTrackLog(const CString& path, const CString& text, int fresh) {
  // Starting afresh removes only a regular file (or a link to one): a device
  // or FIFO at the path stays, and the append below refuses it.
  if (fresh && IsRegularFile(path)) DeleteFileW(path.GetString());
  std::string record = EncodeRecord(text);
  switch (orv::platform::AppendToFile(path.GetString(), record.data(), record.size())) {
    case orv::platform::AppendResult::kWritten:
    case orv::platform::AppendResult::kNotOpened:  // a missing folder or a refused file
      return;
    case orv::platform::AppendResult::kWriteFailed:
      CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
  }
}

void COrvUtility::SaveTrackLogEx(const CString& fileName, const CString& text, int fresh) {
  CString path;
  path.Format(u"%s\\%s", GetModulePath().GetString(), fileName.GetString());
  SaveTrackLog(path, text, fresh);
}
