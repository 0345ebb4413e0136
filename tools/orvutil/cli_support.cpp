/*
 * Text and output helpers shared by orvutil's commands. It converts between UTF-8 and CString
 * through COrvUtility, and swaps path separators between '/' for the shell and '\\' for the
 * library. Escaped and JsonString check UTF-8 with Utf8Length, so malformed bytes are rewritten
 * rather than passed through. Platform error codes are mapped to POSIX wording where one fits.
 * Record stores each field twice, JSON-encoded with its name and as a plain value, so Emit can
 * print either form depending on context.json.
 */
#include "tools/orvutil/cli_support.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace orvutil {

namespace {
constexpr unsigned int kUtf8 = 65001;

// The length of the well-formed UTF-8 sequence at `text[at]` (1 to 4), or 0.
size_t Utf8Length(const std::string& text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  // Lead bytes 0x80 to 0xC1 get length 0. These are continuation bytes or overlong two-byte
  // starts.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // A sequence that would run past the end of the text is rejected. So is a lead above 0xF4.
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // Reached only when length is at least 2, so at + 1 is in range and is a checked continuation
  // byte. Example: E0 80 80 fails as overlong, while C3 A9 gives 2.
  unsigned char second = byte(at + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second > 0x9F) return 0;   // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;   // above U+10FFFF
  return length;
}

void AppendHexByte(std::string& out, const char* prefix, unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "%s%02x", prefix, c);
  out += escaped;
}

}  // namespace

CString FromUtf8(const std::string& text) {
  std::string copy = text;
  // The converter gets a pointer into a private copy, never into the caller's string.
  return COrvUtility::ConvertANSICharToString(kUtf8, copy.data());
}

std::string ToUtf8(const CString& text) {
  int length = 0;
  char* bytes = COrvUtility::ConvertStringToANSIChar(kUtf8, text, length);
  if (bytes == nullptr) return std::string();
  // The last unit counted in length is left out. A length of 0 or less gives an empty string, and
  // the buffer is freed with delete[] here.
  std::string out(bytes, length > 0 ? static_cast<size_t>(length - 1) : 0);
  delete[] bytes;
  return out;
}

CString LibraryPath(const std::string& path) {
  CString text = FromUtf8(path);
  text.Replace('/', '\\');
  return text;
}

std::string ShellPath(const CString& path) {
  CString text(path);
  text.Replace('\\', '/');
  return ToUtf8(text);
}

// Encodes UTF-16 units straight to UTF-8, turning '\\' into '/'. Example: D83D DE00 gives 0x10000
// + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
void AppendShellPath(std::string& out, const CString& path) {
  const unsigned short* units = path.GetString();
  int length = path.GetLength();
  for (int i = 0; i < length; ++i) {
    uint32_t c = units[i];
    if (c == '\\') c = '/';
    if (c >= 0xD800 && c <= 0xDFFF) {
      bool paired = c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
                    units[i + 1] <= 0xDFFF;
      // A lone or reversed surrogate becomes U+FFFD. A valid pair advances i past its low half.
      c = paired ? 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00) : 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

std::string BackslashProblem(const std::string& path) {
  if (path.find('\\') == std::string::npos) return std::string();
  return "path " + Escaped(path) +
         " contains a backslash, which the library reads as a folder separator; rename it";
}

CLI::Validator PosixPath() {
  // CLI11 treats an empty string from a validator as acceptance, so any path without a backslash
  // passes.
  return CLI::Validator([](std::string& path) { return BackslashProblem(path); }, "PATH");
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = Utf8Length(text, i);
    // A byte that starts no well-formed sequence becomes \xNN. Example: "a\x80" becomes "a\\x80".
    if (length == 0) {
      AppendHexByte(out, "\\x", c);
      ++i;
      continue;
    }
    // Single-byte controls and DEL are escaped, while valid multibyte characters are copied
    // unchanged.
    if (length == 1 && (c < 0x20 || c == 0x7F)) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: AppendHexByte(out, "\\x", c);
      }
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

std::string ErrnoText(int error) {
  // The C library's wording is POSIX's; the thread-safe form.
  char buffer[256];
  // This is the GNU form, which returns a pointer that may or may not point into buffer, so the
  // returned pointer is what gets used.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  return text;
}

std::string ReasonText(long platform_error) {
  // Common platform codes get the same wording as POSIX tools use for ENOENT, EACCES and the rest;
  // any other code falls to ErrorText.
  switch (platform_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrnoText(ENOENT);
    case ERROR_ACCESS_DENIED: return ErrnoText(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrnoText(ENOSPC);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return ErrnoText(EEXIST);
    case ERROR_DIR_NOT_EMPTY: return ErrnoText(ENOTEMPTY);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrnoText(EBUSY);
    default: return ErrorText(platform_error);
  }
}

std::string ErrorText(long error) {
  CString text = COrvUtility::GetLastErrorText(static_cast<int>(error));
  // Trailing white space such as a final newline is dropped. An empty text becomes "error N".
  text.TrimRight();
  if (text.IsEmpty()) return "error " + std::to_string(error);
  return ToUtf8(text);
}

void Complain(const std::string& what, const std::string& reason) {
  std::cerr << "orvutil: " << Escaped(what) << ": " << reason << "\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          AppendHexByte(out, "\\u00", c);
        } else {
          out.append(text, i, length);
        }
    }
    i += length;
  }
  return out + "\"";
}

std::string NumberText(double value) {
  // JSON has no NaN or infinity, so these become null; otherwise to_chars writes the shortest form
  // that reads back to the same double.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

Record& Record::Add(const std::string& name, const std::string& value) {
  // fields_ and plain_ grow together on every Add. Only AddJsonOnly adds to fields_ alone, so its
  // fields never appear in plain output.
  fields_.emplace_back(name, JsonString(value));
  plain_.push_back(value);
  return *this;
}

Record& Record::Add(const std::string& name, long long value) {
  fields_.emplace_back(name, std::to_string(value));
  plain_.push_back(std::to_string(value));
  return *this;
}

Record& Record::Add(const std::string& name, unsigned long long value) {
  fields_.emplace_back(name, std::to_string(value));
  plain_.push_back(std::to_string(value));
  return *this;
}

Record& Record::Add(const std::string& name, double value) {
  fields_.emplace_back(name, NumberText(value));
  plain_.push_back(NumberText(value));
  return *this;
}

Record& Record::Add(const std::string& name, bool value) {
  fields_.emplace_back(name, value ? "true" : "false");
  plain_.push_back(value ? "true" : "false");
  return *this;
}

Record& Record::AddHex(const std::string& name, const void* bytes, size_t length) {
  std::string hex;
  // Two lowercase hex digits per byte, stored as a string field; a length of 0 gives an empty
  // string.
  hex.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    AppendHexByte(hex, "", static_cast<const unsigned char*>(bytes)[i]);
  }
  return Add(name, hex);
}

Record& Record::AddJsonOnly(const std::string& name, const std::string& value) {
  fields_.emplace_back(name, JsonString(value));
  return *this;
}

std::string Record::ToJson() const {
  std::string out = "{";
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out += ", ";
    // Names are escaped here, but values were already encoded when they were added.
    out += JsonString(fields_[i].first) + ": " + fields_[i].second;
  }
  return out + "}";
}

void Emit(const Context& context, const Record& record) {
  if (context.json) {
    std::cout << record.ToJson() << '\n';
    return;
  }
  // Plain output prints only the values, joined by two spaces, without their names.
  const std::vector<std::string>& values = record.values();
  for (size_t i = 0; i < values.size(); ++i) {
    std::cout << (i > 0 ? "  " : "") << values[i];
  }
  std::cout << '\n';
}

void EmitJsonOnly(const Context& context, const Record& record) {
  if (context.json) Emit(context, record);
}

// The third argument is ignored; every record goes through Emit.
void Print(const Context& context, const std::vector<Record>& records, bool) {
  for (const Record& record : records) Emit(context, record);
}

}  // namespace orvutil
