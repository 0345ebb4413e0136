// The reserved keyword file: one keyword per line, GBK (code page 936), read
// afresh on every call in pieces of a fixed size, so memory does not grow with
// the file. Shared by both IsKeyWords overloads.
#ifndef ORV_UTILITY_NAMES_KEYWORD_FILE_H_
#define ORV_UTILITY_NAMES_KEYWORD_FILE_H_

#include "framework/cstring.h"

namespace orv::utility {

// Whether `upper_name` (already upper-cased, compared exactly) is one of the
// entries of the keyword file at `path`. An entry is one line of the file
// (line ends LF or CR LF; a last line without one counts; blank lines are
// empty entries), decoded from code page 936, upper-cased and trimmed of white
// space at both ends. A file that is missing, cannot be read or is not a
// regular file (a FIFO, a device, a folder: refused at once, never waited on
// or read) has no entries. Touches no process-wide state: the decoding never
// goes through a locale, and the file is opened shared, so concurrent callers
// and other programs never shut each other out. Raises CMemoryException (and
// no other exception) only when memory runs out.
bool KeywordFileLists(const CString& path, const CString& upper_name);

// The same, reading through a buffer of `buffer_size` bytes (at least 2) in
// place of the usual 64 KiB, so that tests can put every line across pieces.
bool KeywordFileListsWithBuffer(const CString& path, const CString& upper_name,
                                size_t buffer_size);

}  // namespace orv::utility

#endif  // ORV_UTILITY_NAMES_KEYWORD_FILE_H_
