// The `.reg` writer: a document to text in the layout the desktop editor writes,
// then to the bytes of the document's format.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/registry/reg_file.h"
#include "platform/registry/reg_file_text.h"

namespace orv::platform::registry {
namespace {

// The same kind numbers as the reader's.
constexpr DWORD kString = 1, kExpandString = 2, kBinary = 3, kDword = 4, kMultiString = 7;
// A hex line wraps once it is this long and more bytes follow, so that with
// its `\` no line passes 80 columns.
constexpr size_t kWrapColumn = 77;

// The reader would split such text into two lines, so it has no form in the file.
bool HasLineBreak(std::u16string_view text) {
  return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

void AppendAscii(std::u16string* out, std::string_view ascii) {
  out->append(ascii.begin(), ascii.end());
}

// Backslash-escapes '\\' and '"', the inverse of the reader's ParseQuoted.
void AppendQuoted(std::u16string* out, std::u16string_view text) {
  out->push_back(u'"');
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') out->push_back(u'\\');
    out->push_back(c);
  }
  out->push_back(u'"');
}

// The text of REG_SZ data that a quoted string gives back byte for byte: one
// terminating zero, no other zero, no line break.
bool StringForm(const std::string& data, std::u16string* text) {
  // Even data of 2 or more bytes is required so that back() exists; Le(u"abc"), with no
  // terminator, fails and is written as hex(1).
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  *text = Utf16FromLe(data);
  if (text->back() != u'\0') return false;
  text->pop_back();
  return text->find(u'\0') == std::u16string::npos && !HasLineBreak(*text);
}

// Builds the whole file in out_ as UTF-16 and converts it only in Finish, so the code page check
// covers every name at once; WriteRegFile sets the header through text(), calls Key for each key,
// then calls Finish.
class Writer {
 public:
  Writer(RegFileFormat format, RegFileError* error)
      : legacy_(format == RegFileFormat::kRegedit4), error_(error) {}

  bool Key(const RegFileKey& key) {
    if (HasLineBreak(key.path)) return Fail("a key name holds a line break");
    out_ += key.remove ? u"[-" : u"[";
    out_ += key.path;
    out_ += u"]\r\n";
    for (const RegFileValue& value : key.values) {
      if (!Value(value)) return false;
    }
    // Each key block ends with a blank line, which gives the blank lines between keys in the
    // canonical layout.
    out_ += u"\r\n";
    return true;
  }

  bool Finish(std::string* bytes) {
    if (!legacy_) {
      *bytes = "\xFF\xFE" + Utf16LeBytes(out_);
      return true;
    }
    if (EncodeExactly(RegFileLegacyCodePage(), out_, bytes)) return true;
    return Fail("a name or text cannot be written in code page " +
                std::to_string(RegFileLegacyCodePage()));
  }

  std::u16string& text() { return out_; }

 private:
  // Writer errors have no source line, so line is 0.
  bool Fail(std::string reason) {
    *error_ = {0, std::move(reason)};
    return false;
  }

  bool Value(const RegFileValue& value) {
    if (HasLineBreak(value.name)) return Fail("a value name holds a line break");
    // line_start lets Hex count columns from the start of the value's line, name included.
    size_t line_start = out_.size();
    if (value.name.empty()) {
      out_ += u'@';
    } else {
      AppendQuoted(&out_, value.name);
    }
    out_ += u'=';
    std::u16string text;
    if (value.remove) {
      out_ += u'-';
    } else if (value.type == kString && StringForm(value.data, &text)) {
      AppendQuoted(&out_, text);
    } else if (value.type == kDword && value.data.size() == 4) {
      uint32_t number = 0;
      // Bytes b0 04 00 00 give 0x4b0, written as "dword:000004b0".
      for (int i = 3; i >= 0; --i) number = number << 8 | static_cast<unsigned char>(value.data[i]);
      char digits[16];
      snprintf(digits, sizeof digits, "dword:%08x", number);
      AppendAscii(&out_, digits);
    } else if (!Hex(value, line_start)) {
      return false;
    }
    out_ += u"\r\n";
    return true;
  }

  bool Hex(const RegFileValue& value, size_t line_start) {
    char prefix[24];
    if (value.type == kBinary) {
      snprintf(prefix, sizeof prefix, "hex:");
    } else {
      snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    }
    AppendAscii(&out_, prefix);
    std::string converted;
    const std::string* bytes = &value.data;
    // REGEDIT4 text kinds are written in the legacy code page, mirroring the reader; odd-sized
    // data cannot be UTF-16 and is refused.
    if (legacy_ && (value.type == kExpandString || value.type == kMultiString)) {
      if (value.data.size() % 2 != 0 ||
          !EncodeExactly(RegFileLegacyCodePage(), Utf16FromLe(value.data), &converted)) {
        return Fail("a hex(" + std::to_string(value.type) +
                    ") text cannot be written in code page " +
                    std::to_string(RegFileLegacyCodePage()));
      }
      bytes = &converted;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes->size(); ++i) {
      unsigned char byte = static_cast<unsigned char>((*bytes)[i]);
      out_ += static_cast<char16_t>(kDigits[byte >> 4]);
      out_ += static_cast<char16_t>(kDigits[byte & 15]);
      // No comma follows the last byte, because the reader refuses a trailing comma.
      if (i + 1 == bytes->size()) break;
      out_ += u',';
      if (out_.size() - line_start >= kWrapColumn) {
        out_ += u"\\\r\n  ";
        // line_start sits on the two-space indent, so the indent counts: continuation lines take
        // 25 bytes, since 2 + 75 = 77.
        line_start = out_.size() - 2;
      }
    }
    return true;
  }

  const bool legacy_;
  RegFileError* error_;
  std::u16string out_;
};

}  // namespace

bool WriteRegFile(const RegFileDocument& document, std::string* bytes, RegFileError* error) {
  *error = RegFileError();
  Writer writer(document.format, error);
  // Each header is followed by a blank line before the first key.
  writer.text() = document.format == RegFileFormat::kVersion5
                      ? u"Windows Registry Editor Version 5.00\r\n\r\n"
                      : u"REGEDIT4\r\n\r\n";
  for (const RegFileKey& key : document.keys) {
    if (!writer.Key(key)) return false;
  }
  return writer.Finish(bytes);
}

}  // namespace orv::platform::registry
