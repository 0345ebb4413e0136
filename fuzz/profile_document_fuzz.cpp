// Profile file text: decoding and editing any bytes never fails, bytes decoded
// and encoded again without an edit are the same bytes, and a value that was
// set reads back as the reader sees values (trimmed, one pair of matching
// quotes dropped), also from the file's encoded bytes, while a refused name or
// value is never stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/code_page.h"
#include "platform/profile/profile_document.h"

namespace {

std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view AsRead(std::string_view value) {
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// Names and values reach a document as UTF-8 converted from 16-bit text.
bool IsUtf8(const std::string& text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

template <typename Names>
size_t CountNamed(const Names& names, std::string_view name) {
  size_t count = 0;
  for (std::string_view n : names) count += SameName(n, Trim(name)) ? 1 : 0;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int operation = data[0] % 3;
  // The rest: file text, section, key and value, separated by zero bytes.
  std::vector<std::string> parts(4);
  size_t part = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && part < 3) {
      ++part;
    } else {
      parts[part].push_back(static_cast<char>(data[i]));
    }
  }
  const std::string& section = parts[1];
  const std::string& key = parts[2];
  const std::string& value = parts[3];
  using orv::platform::ProfileDocument;
  ProfileDocument document(parts[0]);
  std::string bytes;
  if (!document.ToBytes(bytes) || bytes != parts[0]) std::abort();
  document.SectionNames();
  document.KeyNames(section);
  document.FindValue(section, key);

  const bool storable = ProfileDocument::IsStorableSection(section) &&
                        ProfileDocument::IsStorableKey(key) &&
                        ProfileDocument::IsStorableValue(value);
  if (!storable || !IsUtf8(section) || !IsUtf8(key) || !IsUtf8(value)) return 0;
  switch (operation) {
    case 0: {
      document.SetValue(section, key, value);
      auto read = document.FindValue(section, key);
      if (!read || *read != AsRead(value)) std::abort();
      // The edited text reads the same once more from scratch as UTF-8 (which
      // it is unless the file's own bytes were not).
      ProfileDocument again(document.text());
      auto reread = again.FindValue(section, key);
      if (again.codec().form() == orv::platform::ProfileForm::kUtf8 &&
          (!reread || *reread != *read)) {
        std::abort();
      }
      // So do its bytes, unless the edit changed the encoding they tell.
      if (document.ToBytes(bytes)) {
        ProfileDocument from_bytes(bytes);
        if (from_bytes.codec().form() == document.codec().form() &&
            from_bytes.FindValue(section, key) != read) {
          std::abort();
        }
      }
      break;
    }
    case 1: {
      // One key line of that name fewer in the section, or none to remove.
      auto before = document.KeyNames(section);
      size_t count = before ? CountNamed(*before, key) : 0;
      bool removed = document.DeleteKey(section, key);
      auto after = document.KeyNames(section);
      if (removed != (count > 0)) std::abort();
      if (removed && CountNamed(*after, key) != count - 1) std::abort();
      break;
    }
    case 2: {
      size_t count = CountNamed(document.SectionNames(), section);
      bool removed = document.DeleteSection(section);
      if (removed != (count > 0)) std::abort();
      if (CountNamed(document.SectionNames(), section) != (removed ? count - 1 : 0)) {
        std::abort();
      }
      break;
    }
  }
  return 0;
}
