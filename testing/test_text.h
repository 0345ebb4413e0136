// Test helper: 16-bit platform text from char16_t literals and back.
#ifndef ORV_TESTING_TEST_TEXT_H_
#define ORV_TESTING_TEST_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace orv::test_support {

// Zero-terminated 16-bit text that converts to LPCWSTR.
class W {
 public:
  W(std::u16string_view text) : units_(text.begin(), text.end()) { units_.push_back(0); }
  operator const unsigned short*() const { return units_.data(); }

 private:
  std::vector<unsigned short> units_;
};

// The zero-terminated text at `text` as a u16string.
inline std::u16string U16(const unsigned short* text) {
  std::u16string out;
  while (text != nullptr && *text != 0) out.push_back(static_cast<char16_t>(*text++));
  return out;
}

// The units of `text` as UTF-16LE bytes, without a byte-order mark.
inline std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace orv::test_support

#endif  // ORV_TESTING_TEST_TEXT_H_
