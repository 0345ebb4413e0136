// Fuzzes the IPv4 address text operations: IsValidIP on arbitrary bytes against
// an independent model of its rules, and IsSameIp / CompareIp on arbitrary
// 16-bit text, whose results must agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"

namespace {

// The accepted host addresses, written from the rules and not from the
// library's code: split at '.', drop empty pieces, want four pieces of digits
// whose values lie in 1-223 (not 127), 0-255, 0-255, 1-254.
bool ModelAccepts(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == '.') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  if (pieces.size() != 4) return false;
  static const long kLow[4] = {1, 0, 0, 1};
  static const long kHigh[4] = {223, 255, 255, 254};
  for (size_t i = 0; i < 4; ++i) {
    const std::string& p = pieces[i];
    for (char c : p) {
      if (c < '0' || c > '9') return false;
    }
    size_t first = p.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : p.substr(first);
    if (digits.size() > 3) return false;  // at least 1000
    long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < kLow[i] || value > kHigh[i] || (i == 0 && value == 127)) return false;
  }
  return true;
}

// 16-bit text from bytes: one unit per byte, or one per byte pair.
CString WideFrom(const uint8_t* data, size_t size, bool pairs) {
  std::vector<unsigned short> units;
  if (pairs) {
    for (size_t i = 0; i + 1 < size; i += 2) {
      units.push_back(static_cast<unsigned short>(data[i] | (data[i + 1] << 8)));
    }
  } else {
    units.assign(data, data + size);
  }
  return CString(units.data(), static_cast<int>(units.size()));
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string copy = text;
  int valid = COrvUtility::IsValidIP(copy.data());
  std::string seen = text.substr(0, text.find('\0'));  // the function reads up to a zero byte
  if (valid != (ModelAccepts(seen) ? 1 : 0)) __builtin_trap();
  if (copy != text) __builtin_trap();

  if (size == 0) return 0;
  bool pairs = (data[0] & 1) != 0;
  size_t half = (size - 1) / 2;
  CString first = WideFrom(data + 1, half, pairs);
  CString second = WideFrom(data + 1 + half, size - 1 - half, pairs);
  int same = COrvUtility::IsSameIp(first, second);
  int order = COrvUtility::CompareIp(first, second);
  if (same != (order == 0 ? 1 : 0)) __builtin_trap();
  if (Sign(COrvUtility::CompareIp(second, first)) != -Sign(order)) __builtin_trap();
  if (COrvUtility::IsSameIp(first, first) != 1 || COrvUtility::CompareIp(second, second) != 0) {
    __builtin_trap();
  }
  return 0;
}
