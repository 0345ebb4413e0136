// Code-page conversion between 16-bit UTF-16 text and narrow text.
//
// The two platform calls keep the platform's counting rules: a source length of
// -1 means "up to and including the terminator", and the terminator is then
// counted in the result; with no output buffer (capacity 0) the call returns the
// number of units the conversion needs. A result that an int cannot count fails
// with ERROR_ARITHMETIC_OVERFLOW. The platform calls and the whole-buffer
// conversions below share one mechanism, fast paths included. Unrepresentable characters become the
// code page's default character ('?' for single- and double-byte code pages,
// U+FFFD for UTF-8); invalid input bytes become U+FFFD. An unsupported code page
// fails with ERROR_INVALID_PARAMETER and a count of 0.
//
// The system code page (CP_ACP, and CP_THREAD_ACP) is fixed for the process:
// the number in the environment variable ORV_ACP when it names a supported code
// page, otherwise UTF-8 (65001). It is read once, on first use.
//
// Converters are cached per thread, so every call is thread-safe.
#ifndef ORV_PLATFORM_CORE_CODE_PAGE_H_
#define ORV_PLATFORM_CORE_CODE_PAGE_H_

#include <string>
#include <vector>

#include "platform/core/win_types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_ERR_INVALID_CHARS 0x00000008

// Converts `count` bytes of `text` (-1: the zero-terminated text and its
// terminator) to UTF-16. With `capacity` 0 returns the units needed; otherwise
// writes at most `capacity` units to `out` and returns how many it wrote, or 0
// with ERROR_INSUFFICIENT_BUFFER when they do not fit. 0 with
// ERROR_INVALID_PARAMETER for a null or empty source, a negative capacity, or
// an unsupported code page. With MB_ERR_INVALID_CHARS an invalid byte sequence
// fails with ERROR_NO_UNICODE_TRANSLATION instead of becoming U+FFFD.
ORV_PLATFORM_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int count,
                                         LPWSTR out, int capacity);

// Converts `count` code units of `text` (-1: through the terminator) to the
// code page. The counting and failure rules are those of MultiByteToWideChar.
// `default_char`, when not null, replaces the code page's default character;
// `used_default`, when not null, is set to whether any character was replaced.
ORV_PLATFORM_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int count,
                                         LPSTR out, int capacity, LPCSTR default_char,
                                         BOOL* used_default);

// The process's system code page number.
ORV_PLATFORM_API UINT GetACP();
// Nonzero when `code_page` (CP_ACP included) can be converted.
ORV_PLATFORM_API BOOL IsValidCodePage(UINT code_page);

namespace orv::platform {

// Whole-buffer conversions for callers that do not need the platform's two-pass
// protocol. They convert exactly `length` units (terminators inside the range
// are converted like any character), replace `out`'s content with the result,
// and return false (with `out` emptied) only for an unsupported code page.
ORV_PLATFORM_API bool WideToMultiByte(UINT code_page, const unsigned short* text, size_t length,
                                      std::string& out);
ORV_PLATFORM_API bool MultiByteToWide(UINT code_page, const char* text, size_t length,
                                      std::vector<unsigned short>& out);

// Converts exactly `length` units into `out` (room for `capacity` bytes; out
// may be null when `capacity` is 0). Returns the bytes written; when they do
// not fit, the number needed (more than `capacity`, nothing useful written);
// -1 for an unsupported code page. Any length is accepted. When `capacity` is
// at least MaxBytesPerUnit x `length` the text always fits and is converted
// in one pass (UTF-8 and one-/two-byte code pages by their fast paths).
ORV_PLATFORM_API long long WideToMultiByteBuffer(UINT code_page, const unsigned short* text,
                                                 size_t length, char* out, size_t capacity);
// Converts exactly `length` bytes into `out` (room for `capacity` units), by
// the rules of WideToMultiByteBuffer. Every supported code page gives at most
// one unit per byte for well-formed text, so `capacity` = `length` is enough
// for it; the fast paths need that much room.
ORV_PLATFORM_API long long MultiByteToWideBuffer(UINT code_page, const char* text, size_t length,
                                                 unsigned short* out, size_t capacity);
class UnitTable;
// The per-unit byte table of a code page whose characters take one or two
// bytes (see unit_table.h), or null for other code pages. It gives what the
// converter gives for every unit that is not a surrogate. Lives as long as the
// process; thread-safe.
ORV_PLATFORM_API UnitTable* UnitTableForCodePage(UINT code_page);

// The most bytes one code unit can take in the code page (0 when unsupported).
ORV_PLATFORM_API size_t MaxBytesPerUnit(UINT code_page);

}  // namespace orv::platform

#endif  // ORV_PLATFORM_CORE_CODE_PAGE_H_
