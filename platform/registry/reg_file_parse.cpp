// The `.reg` reader: bytes to text, text to logical lines, lines to a document.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/reg_file_text.h"

namespace orv::platform::registry {
namespace {

// Limits in UTF-16 units: the key limit applies to each level between backslashes, the value limit
// to the whole name.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// The well-known registry kind numbers REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD and
// REG_MULTI_SZ.
constexpr DWORD kString = 1, kExpandString = 2, kBinary = 3, kDword = 4, kMultiString = 7;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Strips only spaces and tabs; CR and LF never reach here because SplitLines cuts on them.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Returns -1 for anything but a hex digit of either case, so callers can reject it.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// 1 to `max_digits` hex digits, the whole of `text`.
bool ParseHexNumber(std::u16string_view text, size_t max_digits, uint32_t* value) {
  // Capping the digits at 8 keeps the result within 32 bits, so "123456789" is refused rather than
  // wrapped.
  if (text.empty() || text.size() > max_digits) return false;
  *value = 0;
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

// Folds only text to lower case, so prefix must already be lower case, as "dword:", "hex:" and
// "hex(" are.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? text[i] - u'A' + u'a' : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// Turns decoded text into document_ keys and values in file order, stopping at the first bad line;
// each value goes to the last key read, and Fail records the line and reason in error_.
class Parser {
 public:
  Parser(RegFileDocument* document, RegFileError* error) : document_(document), error_(error) {}

  bool Run(std::u16string_view text) {
    std::vector<std::u16string_view> lines = SplitLines(text);
    size_t first = 0;
    if (lines.empty()) return Fail(1, "the file is empty");
    // Trim lets blanks surround the header, but a blank first line is refused, because the header
    // must be the first line.
    std::u16string_view header = Trim(lines[0]);
    if (header == u"Windows Registry Editor Version 5.00") {
      document_->format = RegFileFormat::kVersion5;
    } else if (header == u"REGEDIT4") {
      document_->format = RegFileFormat::kRegedit4;
    } else {
      return Fail(1, "the first line is not \"Windows Registry Editor Version 5.00\" or REGEDIT4");
    }
    for (size_t i = first + 1; i < lines.size(); ++i) {
      // line_ is the 1-based number of the first physical line of the logical line, so an error
      // inside a wrapped value reports where the value starts.
      line_ = i + 1;
      std::u16string_view physical = Trim(lines[i]);
      // Blank and ';' lines are skipped only at the start of a logical line; a continuation
      // appends the next line whatever it holds.
      if (physical.empty() || physical.front() == u';') continue;
      std::u16string logical(physical);
      // A trailing backslash is dropped and the next line is appended trimmed, so indents of
      // continued hex data vanish; on the last line the backslash is kept.
      while (!logical.empty() && logical.back() == u'\\' && i + 1 < lines.size()) {
        logical.pop_back();
        logical += Trim(lines[++i]);
      }
      // For example, a lone "\\" followed by a blank line leaves nothing to parse.
      if (logical.empty()) continue;
      if (!ParseLine(logical)) return false;
    }
    return true;
  }

 private:
  // CR, LF and CRLF each end one line, a final line end adds no empty line, and text after the
  // last end is kept; the views point into text, which must outlive them.
  static std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != u'\r' && text[i] != u'\n') continue;
      lines.push_back(text.substr(start, i - start));
      // CRLF counts as one end, so no empty line appears between the CR and the LF.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }

  // Sets both error fields and returns false, so each check reads as return Fail(...).
  bool Fail(size_t line, std::string reason) {
    error_->line = line;
    error_->reason = std::move(reason);
    return false;
  }
  bool Fail(std::string reason) { return Fail(line_, std::move(reason)); }

  // line is non-empty here because Run skips empty logical lines.
  bool ParseLine(std::u16string_view line) {
    if (line.front() == u'[') return ParseKey(line);
    if (line.front() == u'@' || line.front() == u'"') return ParseValue(line);
    return Fail("not a key, a value or a comment");
  }

  bool ParseKey(std::u16string_view line) {
    // A size of at least 3 leaves path at least one character, which path.front() below needs.
    if (line.back() != u']' || line.size() < 3) return Fail("a key line must end with ']'");
    RegFileKey key;
    std::u16string_view path = line.substr(1, line.size() - 2);
    // A leading '-' marks the key for deletion and is left out of the stored path, so "[-HKCU\\A]"
    // stores "HKCU\\A" with remove set.
    if (path.front() == u'-') {
      key.remove = true;
      path.remove_prefix(1);
    }
    std::u16string_view rest;
    if (RegFileRoot(path, &rest) < 0) {
      return Fail(
          "the key does not start with HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "
          "HKEY_CLASSES_ROOT or HKEY_USERS");
    }
    // Each level of rest must be 1 to 255 units, so "HKCU\\A\\\\B", with an empty level between A
    // and B, is refused.
    if (path.find(u'\\') != std::u16string_view::npos) {
      for (size_t start = 0;;) {
        size_t end = rest.find(u'\\', start);
        size_t length = (end == std::u16string_view::npos ? rest.size() : end) - start;
        if (length == 0) return Fail("a key name is empty");
        if (length > kMaxKeyNameLength) return Fail("a key name is longer than 255 characters");
        if (end == std::u16string_view::npos) break;
        start = end + 1;
      }
    }
    // "[-HKCU]" leaves rest empty and would delete a whole root.
    if (key.remove && rest.empty()) return Fail("a root cannot be deleted");
    // The root is kept as spelled, for example HKCU, and the writer reproduces it.
    key.path = path;
    document_->keys.push_back(std::move(key));
    return true;
  }

  // A quoted text starting at text[*at] == '"'; *at ends after the closing quote.
  bool ParseQuoted(std::u16string_view text, size_t* at, std::u16string* out) {
    for (size_t i = *at + 1; i < text.size(); ++i) {
      if (text[i] == u'"') {
        *at = i + 1;
        return true;
      }
      if (text[i] == u'\\') {
        // A backslash as the last unit leaves no closing quote and ends in that failure.
        if (++i == text.size()) break;
        if (text[i] != u'\\' && text[i] != u'"') return Fail("unknown escape in quoted text");
      }
      out->push_back(text[i]);
    }
    return Fail("quoted text has no closing '\"'");
  }

  // '@' and a quoted "" both give the empty default name.
  bool ParseValue(std::u16string_view line) {
    if (document_->keys.empty()) return Fail("a value comes before any key");
    RegFileKey& key = document_->keys.back();
    if (key.remove) return Fail("a value under a key being deleted");
    RegFileValue value;
    size_t at = 1;
    // For '@', at stays 1 to skip it; for a quoted name it is reset to 0 so ParseQuoted starts on
    // the opening quote and leaves at past the closing one.
    if (line.front() == u'"' && !ParseQuoted(line, &(at = 0), &value.name)) return false;
    if (value.name.size() > kMaxValueNameLength) {
      return Fail("a value name is longer than 16383 characters");
    }
    std::u16string_view rest = Trim(line.substr(at));
    if (rest.empty() || rest.front() != u'=') return Fail("'=' is missing after the value name");
    rest = Trim(rest.substr(1));
    if (!ParseData(rest, &value)) return false;
    key.values.push_back(std::move(value));
    return true;
  }

  // A lone "-" marks the value for deletion and leaves its type 0 and its data empty.
  bool ParseData(std::u16string_view data, RegFileValue* value) {
    if (data == u"-") {
      value->remove = true;
      return true;
    }
    if (!data.empty() && data.front() == u'"') {
      std::u16string text;
      size_t at = 0;
      if (!ParseQuoted(data, &at, &text)) return false;
      if (!Trim(data.substr(at)).empty()) return Fail("text follows the closing '\"'");
      // REG_SZ data keeps one zero terminator, so "" gives two zero bytes.
      text.push_back(u'\0');
      value->type = kString;
      value->data = Utf16LeBytes(text);
      return true;
    }
    if (StartsWithNoCase(data, u"dword:")) {
      uint32_t number = 0;
      // dword:4B0 gives 0x4b0 = 1200, stored least significant byte first as b0 04 00 00.
      if (!ParseHexNumber(data.substr(6), 8, &number)) {
        return Fail("dword: needs one to eight hex digits");
      }
      value->type = kDword;
      for (int i = 0; i < 4; ++i) value->data.push_back(static_cast<char>(number >> (8 * i)));
      return true;
    }
    if (StartsWithNoCase(data, u"hex:")) {
      value->type = kBinary;
      return ParseBytes(data.substr(4), value);
    }
    // "hex(5f):01" finds ')' at 6 and ':' at 7, reads kind 0x5f, and parses bytes from index 8.
    if (StartsWithNoCase(data, u"hex(")) {
      size_t close = data.find(u")");
      if (close == std::u16string_view::npos || close + 1 >= data.size() ||
          data[close + 1] != u':' || !ParseHexNumber(data.substr(4, close - 4), 8, &value->type)) {
        return Fail("hex(N): needs a kind of one to eight hex digits");
      }
      // type is set before ParseBytes, which needs it for the REGEDIT4 text check, and hex: above
      // sets it the same way.
      return ParseBytes(data.substr(close + 2), value);
    }
    return Fail("unknown value data (a quoted text, dword:, hex: or hex(N): expected)");
  }

  // Comma-separated bytes of one or two hex digits; none at all is empty data.
  bool ParseBytes(std::u16string_view list, RegFileValue* value) {
    list = Trim(list);
    std::string bytes;
    bytes.reserve(list.size() / 3 + 1);
    // An empty list gives no bytes, so "hex(0):" is empty data, while "01," or "01,,02" yields an
    // empty item that fails.
    for (size_t start = 0; !list.empty();) {
      size_t comma = list.find(u',', start);
      // With no comma left, npos minus start still covers the rest, so substr takes it all.
      std::u16string_view item = Trim(list.substr(start, comma - start));
      uint32_t byte = 0;
      // At most two digits keeps each item within one byte, so "100" is refused.
      if (!ParseHexNumber(item, 2, &byte)) return Fail("hex data must be bytes like 0a,ff");
      bytes.push_back(static_cast<char>(byte));
      if (comma == std::u16string_view::npos) break;
      start = comma + 1;
    }
    // In REGEDIT4, hex(2) and hex(7) bytes are code page text and are stored as UTF-16LE like
    // version 5 data.
    if (document_->format == RegFileFormat::kRegedit4 &&
        (value->type == kExpandString || value->type == kMultiString)) {
      std::u16string text;
      if (!DecodeExactly(RegFileLegacyCodePage(), bytes, &text)) {
        return Fail("hex data is not text in code page " + std::to_string(RegFileLegacyCodePage()));
      }
      bytes = Utf16LeBytes(text);
    }
    value->data = std::move(bytes);
    return true;
  }

  RegFileDocument* document_;
  RegFileError* error_;
  size_t line_ = 1;
};

// The 1-based line of unit `offset` in `text`.
size_t LineOf(std::u16string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    // Only the LF of a CRLF adds a line, matching how SplitLines counts.
    if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
      ++line;
    }
  }
  return line;
}

// The file's text, decoded from its mark or the legacy code page.
bool Decode(std::string_view bytes, std::u16string* text, RegFileError* error) {
  // The text is filled even when the byte count is odd, so the error can name the line where the
  // text ends.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    *text = Utf16FromLe(bytes.substr(2));
    // The count includes the two mark bytes, so an even total means whole units.
    if (bytes.size() % 2 == 0) return true;
    *error = {LineOf(*text, text->size()), "the UTF-16 text ends in half a character"};
    return false;
  }
  UINT code_page = RegFileLegacyCodePage();
  // A UTF-8 mark selects code page 65001; with no mark, the legacy code page is used.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    code_page = CP_UTF8;
    bytes.remove_prefix(3);
  }
  if (DecodeExactly(code_page, bytes, text)) return true;
  // Find the line of the first byte that does not convert: decode line by line.
  size_t line = 1;
  // line counts LFs and stops at the first line that fails alone, or at the last line if each line
  // converts on its own.
  for (size_t start = 0; start < bytes.size(); ++line) {
    size_t end = bytes.find('\n', start);
    std::u16string ignored;
    if (!DecodeExactly(code_page, bytes.substr(start, end - start), &ignored)) break;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  *error = {line, "bytes that are not text in code page " + std::to_string(code_page)};
  return false;
}

}  // namespace

// On failure, document keeps what was parsed before the bad line.
bool ParseRegFile(std::string_view bytes, RegFileDocument* document, RegFileError* error) {
  *document = RegFileDocument();
  *error = RegFileError();
  std::u16string text;
  if (!Decode(bytes, &text, error)) return false;
  Parser parser(document, error);
  return parser.Run(text);
}

}  // namespace orv::platform::registry
