// Path text at the OS boundary. Path text inside the library and its callers is
// 16-bit, backslash-separated; the file system takes UTF-8 bytes with '/'.
// Every '\' becomes '/', so both separators reach the file system.
#ifndef ORV_PLATFORM_CORE_PATH_H_
#define ORV_PLATFORM_CORE_PATH_H_

#include <string>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform {

// The POSIX path for 16-bit path text (null gives the empty path).
ORV_PLATFORM_API std::string ToPosixPath(const unsigned short* path);
ORV_PLATFORM_API std::string ToPosixPath(const unsigned short* path, size_t length);
// The error number for a path that the file system said was missing (ENOENT):
// ERROR_PATH_NOT_FOUND when a folder on the way is missing, else
// ERROR_FILE_NOT_FOUND. Reads the file system.
ORV_PLATFORM_API DWORD MissingPathError(const std::string& posix_path);

// 16-bit, backslash-separated text (no terminator) for a POSIX path (UTF-8).
ORV_PLATFORM_API std::vector<unsigned short> FromPosixPath(const std::string& path);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_PATH_H_
