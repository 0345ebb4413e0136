// The track log: time-stamped records appended to a GBK text file.
//
// Each record is built whole in memory (GBK bytes, CR LF line ends) and
// appended with one write on a descriptor opened for appending, so records
// from concurrent threads and processes never interleave and are never lost
// to a writer that holds the file open. Characters that code page 936 cannot
// represent are written as '?'. No process-wide setting is touched.
#include <string>
#include <vector>

#include "OrvUtility.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"

namespace {

constexpr UINT kLogCodePage = 936;
constexpr char16_t kSeparator[] = u"==========================================================";
static_assert(sizeof(kSeparator) / sizeof(kSeparator[0]) == 58 + 1);

void AppendLineEnd(std::vector<unsigned short>& out) {
  out.push_back('\r');
  out.push_back('\n');
}

// The record's bytes: the separator line, "<time stamp> : <text>", and an
// empty line, each ended by CR LF; an LF inside the text becomes CR LF too.
std::string EncodeRecord(const CString& text) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString stamp;
  stamp.Format(u"%04d/%02d/%02d %02d:%02d:%02d.%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond, now.wMilliseconds);

  std::vector<unsigned short> wide;
  wide.reserve(static_cast<size_t>(text.GetLength()) + 100);
  wide.insert(wide.end(), std::begin(kSeparator), std::end(kSeparator) - 1);
  AppendLineEnd(wide);
  wide.insert(wide.end(), stamp.GetString(), stamp.GetString() + stamp.GetLength());
  for (char16_t unit : u" : ") {
    if (unit != 0) wide.push_back(unit);
  }
  // The caller's text up to its first zero unit.
  for (const unsigned short* p = text.GetString(); *p != 0; ++p) {
    if (*p == '\n') wide.push_back('\r');
    wide.push_back(*p);
  }
  AppendLineEnd(wide);
  AppendLineEnd(wide);

  std::string bytes;
  orv::platform::WideToMultiByte(kLogCodePage, wide.data(), wide.size(), bytes);
  return bytes;
}

}  // namespace

void COrvUtility::SaveTrackLog(const CString& path, const CString& text, int fresh) {
  if (fresh && PathFileExistsW(path.GetString())) DeleteFileW(path.GetString());
  // Created when missing, never truncated; every write lands at the end.
  HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_APPEND_DATA_ONLY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // a missing folder or a refused file: no record
  std::string record = EncodeRecord(text);
  DWORD written = 0;
  BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  DWORD error = GetLastError();
  BOOL closed = CloseHandle(file);
  if (ok && !closed) error = GetLastError();
  if (!ok || !closed) CFileException::ThrowOsError(static_cast<LONG>(error), path);
}

void COrvUtility::SaveTrackLogEx(const CString& fileName, const CString& text, int fresh) {
  CString path;
  path.Format(u"%s\\%s", GetModulePath().GetString(), fileName.GetString());
  SaveTrackLog(path, text, fresh);
}
