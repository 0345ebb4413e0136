// CFile: a binary file on a platform file handle; CStdioFile: a text file
// read and written line by line in a code page.
//
// Failures raise CFileException carrying the platform's error number and the
// file's path, except Open, which reports failure through its result (and
// fills the optional exception object). Reads return 0 at the end of the file.
// A CFile closes its handle when destroyed (errors then are swallowed).
// Objects are not thread-safe.
#ifndef ORV_FRAMEWORK_FILE_H_
#define ORV_FRAMEWORK_FILE_H_

#include <vector>

#include "framework/cstring.h"
#include "framework/exceptions.h"

class ORV_FRAMEWORK_API CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens the file; raises CFileException when it cannot.
  CFile(const unsigned short* path, UINT flags);
  CFile(const char16_t* path, UINT flags);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // Opens `path` with `flags`. Returns FALSE on failure and, when `error` is
  // given, fills it with the cause, the platform error and the path.
  virtual BOOL Open(const unsigned short* path, UINT flags, CFileException* error = nullptr);
  BOOL Open(const char16_t* path, UINT flags, CFileException* error = nullptr);
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);
  virtual void Flush();
  virtual void Close();
  // Closes without raising.
  virtual void Abort();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  CString GetFilePath() const { return path_; }
  CString GetFileName() const;

  // Deletes the file at `path`; raises CFileException on failure.
  static void Remove(const unsigned short* path, void* transaction = nullptr);
  static void Remove(const char16_t* path, void* transaction = nullptr);
  // Renames a file; raises CFileException on failure.
  static void Rename(const unsigned short* from, const unsigned short* to,
                     void* transaction = nullptr);

  HANDLE m_hFile;

 protected:
  [[noreturn]] void ThrowLastError() const;

  CString path_;
  UINT flags_ = 0;
};

class ORV_FRAMEWORK_API CStdioFile : public CFile {
 public:
  CStdioFile();
  CStdioFile(const unsigned short* path, UINT flags);
  ~CStdioFile() override;

  // Opens as CFile::Open does. Without modeCreate, modeWrite appends at the
  // end of the file and modeReadWrite starts at its beginning. Text mode
  // (the default unless typeBinary) writes "\n" as CR LF and reads CR LF as
  // "\n".
  BOOL Open(const unsigned short* path, UINT flags, CFileException* error = nullptr) override;
  using CFile::Open;

  // The code page of the text (default CP_ACP). Characters the code page
  // cannot represent are written as its default character.
  void SetCodePage(UINT code_page) { code_page_ = code_page; }
  UINT GetCodePage() const { return code_page_; }

  // The next line without its line end; FALSE at the end of the file. A last
  // line without a line end is still returned.
  BOOL ReadString(CString& line);
  // Writes the text, "\n" translated to CR LF in text mode.
  void WriteString(const unsigned short* text);
  void WriteString(const char16_t* text);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  void Close() override;
  void Abort() override;

 private:
  bool FillBuffer();

  UINT code_page_ = 0;
  bool text_mode_ = true;
  std::vector<char> buffer_;
  size_t buffer_pos_ = 0;
};

#endif  // ORV_FRAMEWORK_FILE_H_
