/*
 * Implements the three profile calls on top of ProfileDocument. Each call converts its 16-bit
 * arguments to UTF-8 and lets the document find or edit lines. Reads load the whole file through
 * ReadProfileFile; the write edits it through EditProfileFile. Results are converted back to
 * 16-bit units and copied into the caller's buffer. Reads treat an unreadable file like a missing
 * one and fall back to their defaults. The write checks names and value before touching the file,
 * and it sets the thread's last error on every return.
 */
#include "platform/profile/private_profile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/core/decimal.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"
#include "platform/core/unit_length.h"
#include "platform/profile/profile_document.h"
#include "platform/profile/profile_file.h"

namespace {

std::string ToUtf8(LPCWSTR text) {
  std::string out;
  // A null text gives the empty string, so the null key or value of a removal converts without a
  // fault.
  if (text != nullptr) orv::platform::WideToMultiByte(CP_UTF8, text, orv::platform::UnitLength(text), out);
  return out;
}

std::vector<unsigned short> FromUtf8(std::string_view text) {
  std::vector<unsigned short> out;
  orv::platform::MultiByteToWide(CP_UTF8, text.data(), text.size(), out);
  return out;
}

// The file's parsed text, or none when it cannot be read.
std::optional<orv::platform::ProfileDocument> Load(LPCWSTR file_name) {
  // A null file name reads like a missing file.
  if (file_name == nullptr) return std::nullopt;
  std::string text;
  if (orv::platform::ReadProfileFile(file_name, text) != ERROR_SUCCESS) return std::nullopt;
  return orv::platform::ProfileDocument(std::move(text));
}

// Copies `text`, cut to fit, and a terminator; returns the units copied.
DWORD CopyText(const unsigned short* text, size_t length, LPWSTR out, DWORD size) {
  // Needs size >= 1, which the callers ensure. Example: length 260 and size 260 give n = 259,
  // out[259] = 0, and a return of 259. A null text with length 0 copies nothing and writes just
  // the terminator.
  size_t n = length < size - 1 ? length : size - 1;
  for (size_t i = 0; i < n; ++i) out[i] = text[i];
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Copies names as a list of terminated texts closed by one more terminator.
DWORD CopyList(const std::vector<std::string_view>& names, LPWSTR out, DWORD size) {
  // size 0 is turned away by the caller. size 1 only has room for the terminator.
  if (size < 2) {
    out[0] = 0;
    return 0;
  }
  size_t at = 0;
  for (std::string_view name : names) {
    std::vector<unsigned short> wide = FromUtf8(name);
    // The +2 reserves this name's terminator plus the list's closing one. Example with names k1,
    // k2 and size 6: k1 fills 0..2 and at becomes 3. For k2, 3+2+2 = 7 > 6, so room is 1, 'k' goes
    // to out[3], out[4] and out[5] become 0, and the result is 4.
    if (at + wide.size() + 2 > size) {
      // Cut: as much of this name as fits, terminated twice. A name before it
      // may already end at size - 2 or size - 1, leaving no room at all.
      size_t room = at < size - 2 ? size - 2 - at : 0;
      for (size_t i = 0; i < room; ++i) out[at + i] = wide[i];
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    for (unsigned short unit : wide) out[at++] = unit;
    out[at++] = 0;
  }
  out[at] = 0;
  // An empty list is still written as two terminators; size >= 2 holds here.
  if (at == 0) out[1] = 0;
  return static_cast<DWORD>(at);
}

long long ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Only leading blanks are skipped here. Sign, digits and clamping are left to
  // ReadSaturatedDecimal.
  return orv::platform::ReadSaturatedDecimal(text.substr(i));
}

}  // namespace

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file_name) {
  // Without a section or key nothing is read.
  if (section == nullptr || key == nullptr) return static_cast<UINT>(default_value);
  std::optional<orv::platform::ProfileDocument> document = Load(file_name);
  if (!document) return static_cast<UINT>(default_value);
  std::optional<std::string_view> value = document->FindValue(ToUtf8(section), ToUtf8(key));
  // An empty value gives the default, while a value with no digits, such as "abc", gives 0.
  if (!value || value->empty()) return static_cast<UINT>(default_value);
  // Going through INT keeps the 32-bit pattern. For example, -17 comes back as 4294967279.
  return static_cast<UINT>(static_cast<INT>(ParseInteger(*value)));
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR out,
                               DWORD size, LPCWSTR file_name) {
  if (out == nullptr || size == 0) return 0;
  std::optional<orv::platform::ProfileDocument> document = Load(file_name);
  // A null section lists the sections even when a key is given. An unreadable file gives an empty
  // list.
  if (section == nullptr) {
    return CopyList(document ? document->SectionNames() : std::vector<std::string_view>{}, out,
                    size);
  }
  std::string section_name = ToUtf8(section);
  if (key == nullptr) {
    std::optional<std::vector<std::string_view>> keys;
    // KeyNames gives none for a missing section, which is listed as empty.
    if (document) keys = document->KeyNames(section_name);
    return CopyList(keys ? *keys : std::vector<std::string_view>{}, out, size);
  }
  if (document) {
    if (std::optional<std::string_view> value = document->FindValue(section_name, ToUtf8(key))) {
      std::vector<unsigned short> wide = FromUtf8(*value);
      return CopyText(wide.data(), wide.size(), out, size);
    }
  }
  // A null default copies the empty text: just a terminator, and a result of 0.
  if (default_value == nullptr) return CopyText(nullptr, 0, out, size);
  return CopyText(default_value, orv::platform::UnitLength(default_value), out, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file_name) {
  using orv::platform::ProfileDocument;
  if (section == nullptr || file_name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string section_name = ToUtf8(section);
  std::string key_name = ToUtf8(key);
  std::string value_text = ToUtf8(value);
  // Checks run before the file is touched. A null key or value skips its check, because null means
  // removal.
  if (!ProfileDocument::IsStorableSection(section_name) ||
      (key != nullptr && !ProfileDocument::IsStorableKey(key_name)) ||
      (value != nullptr && !ProfileDocument::IsStorableValue(value_text))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool removing = key == nullptr || value == nullptr;
  // Removing from a missing file succeeds without creating it.
  if (removing && !PathFileExistsW(file_name)) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  bool unrepresentable = false;  // by the file's code page: refused, the file left alone
  DWORD error = orv::platform::EditProfileFile(file_name, [&](std::string& text) {
    ProfileDocument document(std::move(text));
    // A null key removes the section, a null value removes the key, and otherwise the value is
    // set. changed is false when nothing differs.
    bool changed = key == nullptr     ? document.DeleteSection(section_name)
                   : value == nullptr ? document.DeleteKey(section_name, key_name)
                                      : document.SetValue(section_name, key_name, value_text);
    // ToBytes encodes the edited text back into text. It fails when the file's code page cannot
    // represent it.
    unrepresentable = changed && !document.ToBytes(text);
    // True only when the edit changed something and text now holds its encoded bytes.
    return changed && !unrepresentable;
  });
  // The edit itself may report success with nothing written, so the refusal is turned into its own
  // error here.
  if (error == ERROR_SUCCESS && unrepresentable) error = ERROR_NO_UNICODE_TRANSLATION;
  // Success also sets the last error, to ERROR_SUCCESS.
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}
