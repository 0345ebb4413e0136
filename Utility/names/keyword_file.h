// The reserved keyword file: one keyword per line, GBK (code page 936), read
// afresh on every call. Shared by both IsKeyWords overloads.
#ifndef ORV_UTILITY_NAMES_KEYWORD_FILE_H_
#define ORV_UTILITY_NAMES_KEYWORD_FILE_H_

#include "framework/cstring.h"

namespace orv::utility {

// Whether `upper_name` (already upper-cased, compared exactly) is one of the
// entries of the keyword file at `path`. An entry is one line of the file
// (line ends LF or CR LF; a last line without one counts; blank lines are
// empty entries), decoded from code page 936, upper-cased and trimmed of white
// space at both ends. A file that is missing or cannot be read has no entries.
// Touches no process-wide state: the decoding never goes through a locale, and
// the file is opened shared, so concurrent callers and other programs never
// shut each other out. Raises CMemoryException only when memory runs out.
bool KeywordFileLists(const CString& path, const CString& upper_name);

}  // namespace orv::utility

#endif  // ORV_UTILITY_NAMES_KEYWORD_FILE_H_
