/*
 * Wraps a platform file handle in CFile and layers line-oriented text on it in CStdioFile. CFile
 * keeps the handle and the opened path; after Open, each failing platform call becomes a
 * CFileException through ThrowLastError, carrying that path. CStdioFile keeps a read-ahead buffer
 * filled by FillBuffer. Its Read, Write, Seek, GetPosition, Close and Abort overrides consume,
 * discard or subtract the unread bytes, so callers see the position of the next byte not yet
 * returned.
 */
#include "framework/file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/code_page.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"
#include "platform/core/path.h"
#include "platform/core/unit_length.h"

namespace {

CString FromUnits(const char16_t* text) { return CString(text); }

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE) {}

// Open fills the local exception on failure, and that copy is thrown, carrying cause, platform
// number and path.
CFile::CFile(const unsigned short* path, UINT flags) : m_hFile(INVALID_HANDLE_VALUE) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

CFile::CFile(const char16_t* path, UINT flags) : CFile(FromUnits(path).GetString(), flags) {}

CFile::~CFile() {
  if (IsOpen()) Abort();
}

BOOL CFile::Open(const unsigned short* path, UINT flags, CFileException* error) {
  // A reused object closes its previous handle. Path and flags are stored before the attempt, so a
  // failure reports the new path.
  if (IsOpen()) Abort();
  path_ = CString(path);
  flags_ = flags;
  DWORD access = 0;
  // The low two bits choose access; 2 and the unnamed value 3 both give read and write.
  switch (flags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
  }
  DWORD disposition = OPEN_EXISTING;
  // Without modeCreate the file must already exist. modeCreate truncates or creates, and with
  // modeNoTruncate an existing file is kept. The share flags are not consulted: the handle always
  // lets others read and write.
  if (flags & modeCreate) disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE handle = CreateFileW(path_.GetString(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (error != nullptr) {
      LONG os_error = static_cast<LONG>(GetLastError());
      *error = CFileException(CFileException::OsErrorToException(os_error), os_error, path_);
    }
    return FALSE;
  }
  m_hFile = handle;
  return TRUE;
}

BOOL CFile::Open(const char16_t* path, UINT flags, CFileException* error) {
  return Open(FromUnits(path).GetString(), flags, error);
}

void CFile::ThrowLastError() const {
  CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path_);
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
  return read;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, distance, &position, from)) ThrowLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT)) ThrowLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) ThrowLastError();
  return static_cast<ULONGLONG>(size.QuadPart);
}

// The pointer must sit at the new end for truncation, so the old position is saved first. It is
// restored only if it lies inside the new length; at 100 with SetLength(40), the pointer stays at
// 40.
void CFile::SetLength(ULONGLONG length) {
  ULONGLONG position = GetPosition();
  Seek(static_cast<LONGLONG>(length), begin);
  if (!SetEndOfFile(m_hFile)) ThrowLastError();
  if (position < length) Seek(static_cast<LONGLONG>(position), begin);
}

void CFile::Flush() {
  if (IsOpen() && !FlushFileBuffers(m_hFile)) ThrowLastError();
}

// The handle is cleared before closing so that, if closing fails and throws, the destructor will
// not close it again.
void CFile::Close() {
  if (!IsOpen()) return;
  HANDLE handle = m_hFile;
  m_hFile = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) ThrowLastError();
}

void CFile::Abort() {
  if (!IsOpen()) return;
  CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

CString CFile::GetFileName() const {
  int slash = path_.ReverseFind('\\');
  int forward = path_.ReverseFind('/');
  if (forward > slash) slash = forward;
  return path_.Mid(slash + 1);
}

void CFile::Remove(const unsigned short* path, void*) {
  if (!DeleteFileW(path)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), CString(path));
}

void CFile::Remove(const char16_t* path, void* transaction) {
  Remove(FromUnits(path).GetString(), transaction);
}

// Uses the POSIX rename. An empty converted path reports path-not-found; otherwise errno is
// translated to a platform number. Either way the exception names the source path.
void CFile::Rename(const unsigned short* from, const unsigned short* to, void*) {
  std::string a = orv::platform::ToPosixPath(from);
  std::string b = orv::platform::ToPosixPath(to);
  if (a.empty() || b.empty() || std::rename(a.c_str(), b.c_str()) != 0) {
    LONG error = a.empty() || b.empty() ? ERROR_PATH_NOT_FOUND
                                        : static_cast<LONG>(orv::platform::ErrorFromErrno(errno));
    CFileException::ThrowOsError(error, CString(from));
  }
}

// ---------------------------------------------------------------------------

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(const unsigned short* path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

CStdioFile::~CStdioFile() = default;

// The read-ahead is dropped first so a reused object cannot return bytes of the previous file; the
// type flags are stripped before CFile::Open.
BOOL CStdioFile::Open(const unsigned short* path, UINT flags, CFileException* error) {
  buffer_.clear();
  buffer_pos_ = 0;
  text_mode_ = (flags & typeBinary) == 0;
  if (!CFile::Open(path, flags & ~static_cast<UINT>(typeText | typeBinary), error)) return FALSE;
  // As the C runtime's "a" mode: writing without create appends.
  if ((flags & modeCreate) == 0 && (flags & 3) == modeWrite) {
    try {
      Seek(0, end);
    } catch (const CFileException& e) {
      if (error != nullptr) *error = e;
      Abort();
      return FALSE;
    }
  }
  return TRUE;
}

bool CStdioFile::FillBuffer() {
  if (buffer_pos_ < buffer_.size()) return true;
  buffer_.resize(4096);
  UINT n = CFile::Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
  buffer_.resize(n);
  buffer_pos_ = 0;
  return n > 0;
}

// Gathers bytes across refills up to a newline, which is consumed but not kept. In text mode a CR
// before it is dropped, so "one\r\ntwo\n" gives "one" then "two". A last line without a newline is
// still returned, and FALSE comes only when no byte was read. Decoding waits for the whole line,
// so multibyte characters split between refills stay intact.
BOOL CStdioFile::ReadString(CString& line) {
  std::string bytes;
  bool any = false;
  while (FillBuffer()) {
    any = true;
    const char* begin = buffer_.data() + buffer_pos_;
    const char* stop = static_cast<const char*>(
        std::memchr(begin, '\n', buffer_.size() - buffer_pos_));
    if (stop == nullptr) {
      bytes.append(begin, buffer_.size() - buffer_pos_);
      buffer_pos_ = buffer_.size();
      continue;
    }
    bytes.append(begin, static_cast<size_t>(stop - begin));
    buffer_pos_ += static_cast<size_t>(stop - begin) + 1;
    if (text_mode_ && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    goto done;
  }
  if (!any) {
    line.Empty();
    return FALSE;
  }
  if (text_mode_ && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
done:
  std::vector<unsigned short> wide;
  orv::platform::MultiByteToWide(code_page_, bytes.data(), bytes.size(), wide);
  line = CString(wide.data(), static_cast<int>(wide.size()));
  return TRUE;
}

// The CR is inserted into the already encoded bytes; the reserve only anticipates some insertions,
// and the string grows as needed.
void CStdioFile::WriteString(const unsigned short* text) {
  if (text == nullptr) return;
  size_t n = orv::platform::UnitLength(text);
  std::string bytes;
  orv::platform::WideToMultiByte(code_page_, text, n, bytes);
  if (text_mode_) {
    std::string translated;
    translated.reserve(bytes.size() + bytes.size() / 16);
    for (char c : bytes) {
      if (c == '\n') translated.push_back('\r');
      translated.push_back(c);
    }
    bytes.swap(translated);
  }
  Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void CStdioFile::WriteString(const char16_t* text) { WriteString(FromUnits(text).GetString()); }

// Buffered read-ahead is served first, so mixing ReadString and Read loses no bytes.
UINT CStdioFile::Read(void* buffer, UINT count) {
  UINT done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count && buffer_pos_ < buffer_.size()) out[done++] = buffer_[buffer_pos_++];
  if (done < count) done += CFile::Read(out + done, count - done);
  return done;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  if (buffer_pos_ < buffer_.size()) {
    // Drop read-ahead so the write lands at the logical position.
    Seek(0, current);
  }
  CFile::Write(buffer, count);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  // The platform pointer runs ahead of the logical position by the unread bytes. With 10 buffered
  // and 4 consumed, Seek(0, current) moves back 6 before the buffer is dropped.
  if (from == current) offset -= static_cast<LONGLONG>(buffer_.size() - buffer_pos_);
  buffer_.clear();
  buffer_pos_ = 0;
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  return CFile::GetPosition() - (buffer_.size() - buffer_pos_);
}

void CStdioFile::Close() {
  buffer_.clear();
  buffer_pos_ = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  buffer_.clear();
  buffer_pos_ = 0;
  CFile::Abort();
}
