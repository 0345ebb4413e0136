/*
 * Supplies the descriptions and what() names of the framework's exception types, turns platform
 * error numbers into CFileException causes, and holds the throw helpers. The string form of
 * GetErrorMessage is the single source of text: the buffer overload calls it virtually. Each
 * subclass overrides only the string form, while truncation and the terminator come from the base.
 * CFileException builds its text from the cause table plus the stored file name, while
 * CArchiveException's text depends on its cause alone.
 */
#include "framework/exceptions.h"

#include <algorithm>

namespace {

// Maps a CFileException cause to fixed text; genericException and any value outside the enum share
// the default sentence.
CString DescribeFileCause(int cause) {
  switch (cause) {
    case CFileException::none: return CString(u"No error occurred.");
    case CFileException::fileNotFound: return CString(u"The file could not be located.");
    case CFileException::badPath: return CString(u"All or part of the path is invalid.");
    case CFileException::tooManyOpenFiles: return CString(u"Too many open files.");
    case CFileException::accessDenied: return CString(u"Access to the file was denied.");
    case CFileException::invalidFile: return CString(u"The file handle is invalid.");
    case CFileException::removeCurrentDir:
      return CString(u"The current working directory cannot be removed.");
    case CFileException::directoryFull: return CString(u"The directory is full.");
    case CFileException::badSeek: return CString(u"The file pointer could not be set.");
    case CFileException::hardIO: return CString(u"A hardware I/O error occurred.");
    case CFileException::sharingViolation: return CString(u"A sharing violation occurred.");
    case CFileException::lockViolation: return CString(u"A locking violation occurred.");
    case CFileException::diskFull: return CString(u"The disk is full.");
    case CFileException::endOfFile: return CString(u"The end of the file was reached.");
    default: return CString(u"An unspecified file error occurred.");
  }
}

}  // namespace

const char* CException::what() const noexcept { return "CException"; }

// Copies at most capacity - 1 units and always terminates. With capacity 5 and the 14-unit memory
// message, n = min(4, 14) = 4, so the buffer holds the first four units followed by 0. The result
// is TRUE whenever the full message is nonempty, even if it was cut; a null buffer or zero
// capacity returns FALSE without writing anything.
BOOL CException::GetErrorMessage(unsigned short* text, UINT capacity) const {
  if (text == nullptr || capacity == 0) return FALSE;
  CString message = GetErrorMessage();
  UINT n = std::min<UINT>(capacity - 1, static_cast<UINT>(message.GetLength()));
  std::copy(message.GetString(), message.GetString() + n, text);
  text[n] = 0;
  return message.IsEmpty() ? FALSE : TRUE;
}

// The base has no description, so for a plain CException the buffer overload writes an empty
// string and returns FALSE.
CString CException::GetErrorMessage() const { return CString(); }

const char* CMemoryException::what() const noexcept { return "CMemoryException"; }
CString CMemoryException::GetErrorMessage() const { return CString(u"Out of memory."); }

CFileException::CFileException(int cause, LONG os_error, const CString& file_name)
    : m_cause(cause), m_lOsError(os_error), m_strFileName(file_name) {}

// Several platform numbers can share one cause. Any number not listed, including negative ones
// such as the constructor's default -1, becomes genericException.
int CFileException::OsErrorToException(LONG os_error) {
  switch (os_error) {
    case 0: return none;
    case 2: return fileNotFound;
    case 3: case 123: case 161: case 206: return badPath;
    case 4: return tooManyOpenFiles;
    case 5: case 19: case 80: case 82: case 183: return accessDenied;
    case 6: return invalidFile;
    case 16: return removeCurrentDir;
    case 18: return directoryFull;
    case 25: case 131: return badSeek;
    case 23: case 29: case 30: case 1011: case 1012: case 1013: return hardIO;
    case 32: return sharingViolation;
    case 33: return lockViolation;
    case 38: return endOfFile;
    case 39: case 112: return diskFull;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG os_error, const CString& file_name) {
  throw CFileException(OsErrorToException(os_error), os_error, file_name);
}

const char* CFileException::what() const noexcept { return "CFileException"; }

// A fileNotFound exception with a path therefore reads as the cause sentence, a space, and the
// path in parentheses; an empty name adds nothing.
CString CFileException::GetErrorMessage() const {
  CString text = DescribeFileCause(m_cause);
  if (!m_strFileName.IsEmpty()) {
    text += u" (";
    text += m_strFileName;
    text += u")";
  }
  return text;
}

CArchiveException::CArchiveException(int cause, const CString& file_name)
    : m_cause(cause), m_strFileName(file_name) {}

const char* CArchiveException::what() const noexcept { return "CArchiveException"; }

// The stored file name is not part of this text, unlike CFileException's.
CString CArchiveException::GetErrorMessage() const {
  switch (m_cause) {
    case none: return CString(u"No error occurred.");
    case readOnly: return CString(u"Tried to write to an archive opened for loading.");
    case endOfFile: return CString(u"Reached the end of the file while reading an object.");
    case writeOnly: return CString(u"Tried to read from an archive opened for storing.");
    case badIndex: return CString(u"Invalid file format.");
    case badClass: return CString(u"Tried to read an object of the wrong type.");
    case badSchema: return CString(u"Tried to read an object with a different version.");
    default: return CString(u"An unspecified archive error occurred.");
  }
}

void AfxThrowMemoryException() { throw CMemoryException(); }

void AfxThrowFileException(int cause, LONG os_error, const CString& file_name) {
  throw CFileException(cause, os_error, file_name);
}

void AfxThrowArchiveException(int cause, const CString& file_name) {
  throw CArchiveException(cause, file_name);
}
