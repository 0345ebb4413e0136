// The framework's exceptions. All are thrown by value and caught by reference;
// every one derives from CException, which derives from std::exception.
//
// CFileException carries the cause, the operating system's error number (the
// platform's numbering) and the file name; CArchiveException carries its cause.
#ifndef ORV_FRAMEWORK_EXCEPTIONS_H_
#define ORV_FRAMEWORK_EXCEPTIONS_H_

#include <cstddef>
#include <exception>
#include <new>

#include "framework/cstring.h"

class ORV_FRAMEWORK_API CException : public std::exception {
 public:
  CException() = default;
  const char* what() const noexcept override;
  // Writes a readable description into `text` (up to `capacity` units with
  // terminator); returns nonzero when there is one.
  virtual BOOL GetErrorMessage(unsigned short* text, UINT capacity) const;
  // The description as a string.
  virtual CString GetErrorMessage() const;
  // Kept for callers written against the framework: exceptions are values here,
  // so deleting one does nothing.
  void Delete() {}
};

class ORV_FRAMEWORK_API CMemoryException : public CException {
 public:
  const char* what() const noexcept override;
  CString GetErrorMessage() const override;
};

class ORV_FRAMEWORK_API CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14
  };

  CFileException(int cause = none, LONG os_error = -1, const CString& file_name = CString());

  // The cause that matches a platform error number.
  static int OsErrorToException(LONG os_error);
  // Throws a CFileException for a platform error number.
  [[noreturn]] static void ThrowOsError(LONG os_error, const CString& file_name = CString());

  const char* what() const noexcept override;
  CString GetErrorMessage() const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class ORV_FRAMEWORK_API CArchiveException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7
  };

  explicit CArchiveException(int cause = none, const CString& file_name = CString());
  const char* what() const noexcept override;
  CString GetErrorMessage() const override;

  int m_cause;
  CString m_strFileName;
};

// Throws CMemoryException.
[[noreturn]] ORV_FRAMEWORK_API void AfxThrowMemoryException();
[[noreturn]] ORV_FRAMEWORK_API void AfxThrowFileException(int cause, LONG os_error = -1,
                                                          const CString& file_name = CString());
[[noreturn]] ORV_FRAMEWORK_API void AfxThrowArchiveException(int cause,
                                                             const CString& file_name = CString());

// The framework's array new: `count` elements, value-initialised, or left
// unset when `zeroed` is false (for results written once, straight into the
// array). CMemoryException when they cannot be allocated, also when `count`
// elements would not fit in memory at all. Release with delete[].
template <typename T>
T* AfxNewArray(size_t count, bool zeroed = true) {
  if (count > static_cast<size_t>(-1) / sizeof(T)) AfxThrowMemoryException();
  T* block = zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count];
  if (block == nullptr) AfxThrowMemoryException();
  return block;
}

#endif  // ORV_FRAMEWORK_EXCEPTIONS_H_
