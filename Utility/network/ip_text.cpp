// IPv4 address text: validity, equality, order and formatting.
#include "Utility/network/ip_text.h"

#include <string>

#include "Utility/OrvUtility.h"
#include "platform/core/code_page.h"
#include "platform/core/decimal.h"

namespace orv::utility {
namespace {

// Digits stop being added once the value reaches 2^32, so the int64 cannot overflow. The value
// still fails every kHighest bound. For example, "99999999999" stops growing just past 2^32 and is
// rejected.
constexpr int64_t kSaturated = int64_t{1} << 32;  // beyond every bound, no overflow

// Covers space and the codes 9 to 13: tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts' accepted ranges, by position.
constexpr int64_t kLowest[4] = {1, 0, 0, 1};
constexpr int64_t kHighest[4] = {223, 255, 255, 254};

}  // namespace

std::array<int32_t, 4> ScanDottedQuad(std::string_view text) {
  std::array<int32_t, 4> parts = {0, 0, 0, 0};
  size_t at = 0;
  // Past the end this returns a zero byte, which is neither "." nor blank nor a digit, so reading
  // stops.
  auto peek = [&]() -> char { return at < text.size() ? text[at] : '\0'; };
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (peek() != '.') break;
      ++at;
    }
    while (IsBlank(peek())) ++at;
    size_t used = 0;
    int32_t value = orv::platform::ReadSaturatedDecimal(text.substr(at), &used);
    // No digits were read, so the remaining parts stay 0. For example, "10.1" gives {10, 1, 0, 0}.
    if (used == 0) break;
    at += used;
    parts[static_cast<size_t>(part)] = value;
  }
  return parts;
}

bool IsHostAddressText(std::string_view text) {
  size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  int count = 0;
  size_t at = 0;
  while (at < text.size()) {
    // Runs of dots are skipped, so "1..2.3.4" still has four parts and "1.2.3.4." has no fifth
    // part.
    if (text[at] == '.') {
      ++at;
      continue;
    }
    if (count == 4) return false;  // a fifth part
    int64_t value = 0;
    for (; at < text.size() && text[at] != '.'; ++at) {
      if (!IsDigit(text[at])) return false;
      if (value < kSaturated) value = value * 10 + (text[at] - '0');
    }
    if (value < kLowest[count] || value > kHighest[count]) return false;
    if (count == 0 && value == 127) return false;  // loopback
    ++count;
  }
  return count == 4;
}

}  // namespace orv::utility

namespace {

// The address text in the system code page, as the formatted-input reading
// sees it.
std::array<int32_t, 4> ScanText(const CString& text) {
  std::string narrow;
  orv::platform::WideToMultiByte(CP_ACP, text.GetString(), static_cast<size_t>(text.GetLength()),
                                 narrow);
  return orv::utility::ScanDottedQuad(narrow);
}

}  // namespace

int COrvUtility::IsValidIP(char* address) {
  if (address == nullptr) return 0;
  return orv::utility::IsHostAddressText(address) ? 1 : 0;
}

int COrvUtility::IsSameIp(CString first, CString second) {
  return ScanText(first) == ScanText(second) ? 1 : 0;
}

int COrvUtility::CompareIp(CString first, CString second) {
  std::array<int32_t, 4> a = ScanText(first);
  std::array<int32_t, 4> b = ScanText(second);
  // The four parts as 16 bytes, each part least significant byte first,
  // compared as unsigned bytes from the first on.
  for (size_t part = 0; part < 4; ++part) {
    // A negative part converts to its two's-complement bits, so -1 contributes four bytes of 0xFF.
    // For example, parts 10 and 9 differ in the first byte and give 1.
    uint32_t x = static_cast<uint32_t>(a[part]);
    uint32_t y = static_cast<uint32_t>(b[part]);
    for (int shift = 0; shift < 32; shift += 8) {
      int bx = static_cast<int>((x >> shift) & 0xFF);
      int by = static_cast<int>((y >> shift) & 0xFF);
      if (bx != by) return bx - by;
    }
  }
  return 0;
}

CString COrvUtility::ConvertIp(DWORD address) {
  CString text;
  text.Format(u"%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
              (address >> 8) & 0xFFu, address & 0xFFu);
  return text;
}
