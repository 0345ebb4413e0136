// CArchive: buffered binary serialisation to or from a CFile.
//
// An archive either stores (writes) or loads (reads). Numbers are written in
// little-endian byte order at their natural width. Loading past the end of the
// file with the >> operators raises CArchiveException(endOfFile); Read returns
// a short count instead. Writing to a loading archive or reading from a storing
// one raises CArchiveException (readOnly / writeOnly). File errors pass through
// as CFileException. The archive does not own the file; Close flushes a storing
// archive. Not thread-safe.
#ifndef ORV_FRAMEWORK_ARCHIVE_H_
#define ORV_FRAMEWORK_ARCHIVE_H_

#include <vector>

#include "framework/file.h"

class ORV_FRAMEWORK_API CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2 };

  // `buffer_size` below 128 is raised to 128; `buffer` is ignored (the archive
  // keeps its own).
  CArchive(CFile* file, UINT mode, int buffer_size = 4096, void* buffer = nullptr);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Flushes a storing archive that was not closed (unless bNoFlushOnDelete);
  // errors are swallowed here, so call Close to see them.
  ~CArchive();

  bool IsLoading() const { return (mode_ & load) != 0; }
  bool IsStoring() const { return !IsLoading(); }
  CFile* GetFile() const { return file_; }

  // Reads up to `count` bytes; fewer only at the end of the file.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Writes buffered bytes to the file (storing) or drops read-ahead after
  // moving the file back to the logical position (loading).
  void Flush();
  void Close();
  // Closes without flushing or raising.
  void Abort();

  CArchive& operator<<(BYTE value);
  CArchive& operator<<(char value);
  CArchive& operator<<(signed char value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(short value);
  CArchive& operator<<(int value);
  CArchive& operator<<(unsigned int value);
  CArchive& operator<<(long value);           // stored as 32 bits, as on the platform
  CArchive& operator<<(unsigned long value);  // stored as 32 bits
  CArchive& operator<<(long long value);
  CArchive& operator<<(unsigned long long value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(bool value);

  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(char& value);
  CArchive& operator>>(signed char& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(short& value);
  CArchive& operator>>(int& value);
  CArchive& operator>>(unsigned int& value);
  CArchive& operator>>(long& value);
  CArchive& operator>>(unsigned long& value);
  CArchive& operator>>(long long& value);
  CArchive& operator>>(unsigned long long& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(bool& value);

 private:
  void WriteLittle(const void* value, size_t size);
  void ReadLittle(void* value, size_t size);

  CFile* file_;
  UINT mode_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0;  // storing: bytes buffered; loading: next byte to hand out
  size_t end_ = 0;  // loading: bytes in the buffer
  bool closed_ = false;
};

#endif  // ORV_FRAMEWORK_ARCHIVE_H_
