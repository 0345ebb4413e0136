// What the `.reg` reader and writer share: root names, the legacy code page and
// the text conversions.
#include "platform/registry/reg_file.h"

#include <climits>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/registry/reg_file_text.h"

namespace orv::platform::registry {
namespace {

struct RootNames {
  const char16_t* long_name;
  const char16_t* short_name;
};
// Indexed by the number RegFileRoot returns.
constexpr RootNames kRoots[] = {{u"HKEY_CURRENT_USER", u"HKCU"},
                                {u"HKEY_LOCAL_MACHINE", u"HKLM"},
                                {u"HKEY_CLASSES_ROOT", u"HKCR"},
                                {u"HKEY_USERS", u"HKU"}};

// Only a to z are upper-cased in `text`, and `upper` must already be upper-case. "Hkcu" matches
// "HKCU", but no other letters are folded.
bool SameAscii(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i] >= u'a' && text[i] <= u'z' ? text[i] - u'a' + u'A' : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace

int RegFileRoot(std::u16string_view path, std::u16string_view* rest) {
  size_t slash = path.find(u'\\');
  // The root is everything before the first `\`, or the whole path when there is none.
  std::u16string_view root = path.substr(0, slash);
  for (int i = 0; i < 4; ++i) {
    if (SameAscii(root, kRoots[i].long_name) || SameAscii(root, kRoots[i].short_name)) {
      *rest = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
      return i;
    }
  }
  return -1;
}

const char16_t* RegFileRootName(int index) {
  // An out-of-range index yields an empty name.
  return index >= 0 && index < 4 ? kRoots[index].long_name : u"";
}

UINT RegFileLegacyCodePage() {
  UINT system = GetACP();
  // When the system code page is UTF-8, 936 is used instead, as the header describes.
  return system == CP_UTF8 ? 936 : system;
}

std::string Utf16LeBytes(std::u16string_view text) {
  // Each unit becomes two bytes, low byte first.
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

std::u16string Utf16FromLe(std::string_view bytes) {
  // A trailing odd byte is dropped.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return text;
}

bool EncodeExactly(UINT code_page, std::u16string_view text, std::string* bytes) {
  std::vector<unsigned short> units(text.begin(), text.end());
  if (!WideToMultiByte(code_page, units.data(), units.size(), *bytes)) return false;
  std::vector<unsigned short> back;
  if (!MultiByteToWide(code_page, bytes->data(), bytes->size(), back)) return false;
  return back == units;
}

bool DecodeExactly(UINT code_page, std::string_view bytes, std::u16string* text) {
  text->clear();
  if (bytes.empty()) return true;
  // Keeps the byte count within the `int` that MultiByteToWideChar takes.
  if (bytes.size() > static_cast<size_t>(INT_MAX / 2)) return false;
  int count = static_cast<int>(bytes.size());
  // The first call only measures. With MB_ERR_INVALID_CHARS, a malformed sequence makes it fail
  // rather than be replaced.
  int units = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  // The input is not empty here, so zero units also means failure.
  if (units <= 0) return false;
  std::vector<unsigned short> out(static_cast<size_t>(units));
  units =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), count, out.data(), units);
  if (units <= 0) return false;
  text->assign(out.begin(), out.begin() + units);
  return true;
}

}  // namespace orv::platform::registry
