/*
 * Converts between 16-bit platform paths and UTF-8 POSIX paths, swapping '\' and '/' on the way.
 * Bytes that are not valid UTF-8 become the units U+DC80..U+DCFF on the way in and are written
 * back as the same bytes on the way out, so any POSIX name survives a round trip. MissingPathError
 * chooses between file-not-found and path-not-found by checking whether the parent folder exists.
 */
#include "platform/core/path.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/core/error_codes.h"
#include "platform/core/unit_length.h"

namespace orv::platform {
namespace {

constexpr unsigned short kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry bytes 0x80..0xFF

bool IsHighSurrogate(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned short unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the UTF-8 form of `units`, '\' as '/', escaped bytes as themselves.
// False for a lone surrogate that carries no byte.
bool EncodePath(const unsigned short* units, size_t length, std::string& out) {
  // Three bytes is the most any single unit needs; a surrogate pair takes four bytes for two
  // units.
  out.reserve(length * 3);
  for (size_t i = 0; i < length; ++i) {
    unsigned short unit = units[i];
    if (unit < 0x80) {
      out.push_back(unit == '\\' ? '/' : static_cast<char>(unit));
    } else if (unit < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
      unsigned code = 0x10000 + ((unit - 0xD800u) << 10) + (units[++i] - 0xDC00u);
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(unit - kEscapeBase));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      return false;
    } else {
      // Every other unit below 0x10000 takes three bytes.
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return true;
}

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes
// available) and its code point, or 0 when the first byte starts none.
size_t DecodeOne(const unsigned char* p, size_t left, unsigned* code) {
  unsigned char lead = p[0];
  size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;        // no overlong forms
    if (lead == 0xED) high = 0x9F;       // no encoded surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;       // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  // The lead keeps its low bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  unsigned value = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    // The second byte already passed the narrower range check; the later bytes only need the
    // 10xxxxxx form.
    if (i > 1 && (p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  *code = value;
  return length;
}

}  // namespace

std::string ToPosixPath(const unsigned short* path, size_t length) {
  std::string out;
  // Null or zero length gives an empty string, the same as a failed encoding, so callers treat
  // empty as no usable path.
  if (path == nullptr || length == 0) return out;
  if (!EncodePath(path, length, out)) out.clear();
  return out;
}

std::string ToPosixPath(const unsigned short* path) {
  if (path == nullptr) return std::string();
  return ToPosixPath(path, UnitLength(path));
}

std::vector<unsigned short> FromPosixPath(const std::string& path) {
  std::vector<unsigned short> wide;
  wide.reserve(path.size());
  const auto* p = reinterpret_cast<const unsigned char*>(path.data());
  const size_t size = path.size();
  for (size_t i = 0; i < size;) {
    unsigned char byte = p[i];
    if (byte < 0x80) {
      wide.push_back(byte == '/' ? '\\' : byte);
      ++i;
      continue;
    }
    unsigned code = 0;
    size_t length = DecodeOne(p + i, size - i, &code);
    // An invalid byte such as a lone 0xE9 becomes U+DCE9, which EncodePath turns back into 0xE9;
    // only that byte is consumed, so the bytes after it are decoded afresh.
    if (length == 0) {
      wide.push_back(static_cast<unsigned short>(kEscapeBase + byte));
      ++i;
    } else if (code >= 0x10000) {
      wide.push_back(static_cast<unsigned short>(0xD800 + ((code - 0x10000) >> 10)));
      wide.push_back(static_cast<unsigned short>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      i += length;
    } else {
      wide.push_back(static_cast<unsigned short>(code));
      i += length;
    }
  }
  return wide;
}

DWORD MissingPathError(const std::string& posix_path) {
  // Trailing slashes are ignored, so "a/b/" is judged by its parent "a"; a path made only of
  // slashes, or with no slash, gives file-not-found without a stat.
  size_t end = posix_path.find_last_not_of('/');
  if (end == std::string::npos) return ERROR_FILE_NOT_FOUND;
  size_t slash = posix_path.rfind('/', end);
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  std::string parent = slash == 0 ? std::string("/") : posix_path.substr(0, slash);
  struct stat st{};
  // An existing parent folder means only the last name is missing; otherwise an earlier part is,
  // e.g. "/x/y/z" with no "/x" gives ERROR_PATH_NOT_FOUND.
  bool folder = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return folder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

}  // namespace orv::platform
