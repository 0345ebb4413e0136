// Path text at the OS boundary. Path text inside the library and its callers is
// 16-bit, backslash-separated; the file system takes bytes with '/'.
// Every '\' becomes '/', so both separators reach the file system.
//
// Names are UTF-8 at the file system, and every name round-trips: a byte that
// does not decode as UTF-8 (a malformed, overlong or surrogate sequence, or a
// byte of one) becomes the lone surrogate U+DC80..U+DCFF that carries it
// (U+DC00 + the byte), and that surrogate becomes the byte again on the way
// out. Any other lone surrogate (U+D800..U+DC7F, U+DD00..U+DFFF, or a high
// surrogate without its low half) names no file: such text gives the empty
// path, which every caller refuses. Escaped bytes that happen to form UTF-8
// together name the file of that UTF-8 name.
#ifndef ORV_PLATFORM_CORE_PATH_H_
#define ORV_PLATFORM_CORE_PATH_H_

#include <string>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform {

// The POSIX path for 16-bit path text. Null, empty or unconvertible text (see
// above) gives the empty path.
ORV_PLATFORM_API std::string ToPosixPath(const unsigned short* path);
ORV_PLATFORM_API std::string ToPosixPath(const unsigned short* path, size_t length);
// The error number for a path that the file system said was missing (ENOENT):
// ERROR_PATH_NOT_FOUND when a folder on the way is missing, else
// ERROR_FILE_NOT_FOUND. Reads the file system.
ORV_PLATFORM_API DWORD MissingPathError(const std::string& posix_path);

// 16-bit, backslash-separated text (no terminator) for a POSIX path; bytes
// that are not UTF-8 become U+DC80..U+DCFF (see above). Never fails.
ORV_PLATFORM_API std::vector<unsigned short> FromPosixPath(const std::string& path);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_PATH_H_
