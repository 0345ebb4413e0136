// The platform's private profile (INI) file calls.
//
// File format and matching rules: profile_document.h. Files are UTF-8; the
// 16-bit names and values of the calls are converted at this boundary. Reads
// and writes are safe against concurrent writers in any process and against
// a writer that dies midway (profile_file.h). Nothing is cached: every call
// reads the file anew. All calls are thread-safe; the only shared state they
// touch is the file and the calling thread's last error.
#ifndef ORV_PLATFORM_PROFILE_PRIVATE_PROFILE_H_
#define ORV_PLATFORM_PROFILE_PRIVATE_PROFILE_H_

#include "platform/core/win_types.h"

// The integer value of `key` in `section` of the file `file_name`: optional
// white space, an optional sign and decimal digits, read up to the first other
// character (a value without digits gives 0; values beyond the 32-bit range
// are clamped to it). `default_value` when the file, the section or the key is
// missing, or the value is empty. Negative values come back as their 32-bit
// pattern, as the platform returns them.
ORV_PLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value,
                                            LPCWSTR file_name);

// Copies into `out` (capacity `size` units, terminator included):
// - with `section` and `key`: the key's value, or `default_value` (null: the
//   empty text) when the file, section or key is missing; cut to size - 1
//   units and terminated. Returns the number of units copied, terminator
//   excluded (size - 1 when the text was cut).
// - with a null `key`: the key names of the section; with a null `section`:
//   every section name. Each name is terminated and the list ends with one
//   more terminator. When the list does not fit it is cut, its last name is
//   terminated twice, and the result is size - 2.
// Returns 0 for a null `out` or a `size` of 0.
ORV_PLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value,
                                                LPWSTR out, DWORD size, LPCWSTR file_name);

// Sets key=value in `section` of `file_name`, creating the file, the section
// and the key as needed. A null `value` removes the key; a null `key` removes
// the whole section. Returns nonzero on success; 0 with the last error set when
// the file cannot be written (ERROR_PATH_NOT_FOUND for a missing folder,
// ERROR_ACCESS_DENIED for a read-only file ...) or, with
// ERROR_INVALID_PARAMETER, when `section` or `file_name` is null, or a name or
// value would not read back as written: a line break anywhere, ']' in the
// section name, '=' in the key, or a key that starts with '[' or ';'; or,
// with ERROR_NO_UNICODE_TRANSLATION and the file unchanged, when the file is
// in a legacy code page that cannot represent a name or the value.
// The file keeps its encoding, byte-order mark and line end (see
// profile_document_codec.h). Removing what is not there succeeds and leaves the file as it was.
ORV_PLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                                 LPCWSTR file_name);

#endif  // ORV_PLATFORM_PROFILE_PRIVATE_PROFILE_H_
