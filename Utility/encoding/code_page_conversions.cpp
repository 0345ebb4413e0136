// Conversions between wide text, the system code page (CP_ACP) and GBK (936).
#include <cstring>
#include <string>
#include <vector>

#include "OrvUtility.h"
#include "platform/core/code_page.h"
#include "platform/core/last_error.h"
#include "platform/core/memory.h"

namespace {

constexpr UINT kGbk = 936;

size_t WideLength(const unsigned short* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// `text` with its terminator in `code_page`: the terminator is the last byte.
std::string NarrowWithTerminator(UINT code_page, const unsigned short* text) {
  std::string out;
  orv::platform::WideToMultiByte(code_page, text, WideLength(text) + 1, out);
  return out;
}

std::vector<unsigned short> WideWithTerminator(UINT code_page, const char* text) {
  std::vector<unsigned short> out;
  orv::platform::MultiByteToWide(code_page, text, std::strlen(text) + 1, out);
  return out;
}

// A new zeroed array of `size` bytes holding `bytes` at its start.
char* NewNarrowArray(const std::string& bytes, size_t size) {
  char* array = AfxNewArray<char>(size);
  std::memcpy(array, bytes.data(), std::min(bytes.size(), size));
  return array;
}

// The text up to its first zero unit, converted from `code_page`.
CString WideText(const std::vector<unsigned short>& units) {
  size_t n = 0;
  while (n < units.size() && units[n] != 0) ++n;
  return CString(units.data(), static_cast<int>(n));
}

HRESULT HresultFromLastError() {
  DWORD error = GetLastError();
  LONG e = static_cast<LONG>(error);
  if (e > 0) return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
  return e;
}

}  // namespace

unsigned short* COrvUtility::ANSIToUnicode1(const char* text) {
  if (text == nullptr) return nullptr;
  std::vector<unsigned short> units = WideWithTerminator(CP_ACP, text);
  unsigned short* array = AfxNewArray<unsigned short>(units.size() + 1);
  std::copy(units.begin(), units.end(), array);
  return array;
}

CString COrvUtility::ANSIToUnicode2(const char* text) {
  if (text == nullptr) return CString();
  return WideText(WideWithTerminator(CP_ACP, text));
}

char* COrvUtility::UnicodeToANSI(const unsigned short* text) {
  if (text == nullptr) return AfxNewArray<char>(1);
  std::string bytes = NarrowWithTerminator(CP_ACP, text);
  return NewNarrowArray(bytes, bytes.size() + 1);
}

char* COrvUtility::UnicodeToANSI(const CString& text) { return UnicodeToANSI(text.GetString()); }

CString COrvUtility::ConvertGbkByteArrayToCString(unsigned char* bytes, int count) {
  if (bytes == nullptr || count <= 0) return CString();
  std::string kept;
  kept.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (bytes[i] != 0) kept.push_back(static_cast<char>(bytes[i]));
  }
  if (kept.empty()) return CString();
  std::vector<unsigned short> units;
  orv::platform::MultiByteToWide(kGbk, kept.data(), kept.size(), units);
  return CString(units.data(), static_cast<int>(units.size()));
}

unsigned char* COrvUtility::ConvertStringToGbkByteArray(int* length, const CString& text) {
  size_t units = static_cast<size_t>(text.GetLength());
  size_t size = 2 * units + 2;
  if (length != nullptr) *length = static_cast<int>(size);
  std::string g = NarrowWithTerminator(kGbk, text.GetString());
  unsigned char* array = AfxNewArray<unsigned char>(size);
  size_t next = 0;
  auto take = [&g, &next]() -> unsigned char {
    return next < g.size() ? static_cast<unsigned char>(g[next++]) : 0;
  };
  for (size_t i = 0; i < units; ++i) {
    if (next >= g.size()) break;
    unsigned char b = take();
    if (b == 0) break;  // the terminator: the remaining pairs stay zero
    if (b >= 0x80) {
      array[2 * i] = b;
      array[2 * i + 1] = take();
    } else {
      array[2 * i + 1] = b;
    }
  }
  return array;
}

int COrvUtility::ToWideString(unsigned short*& out, const char* text, int length,
                              int addTerminator) {
  if (text == nullptr || length == 0 || length < -1) return 0;
  size_t bytes = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
  std::vector<unsigned short> units;
  orv::platform::MultiByteToWide(CP_ACP, text, bytes, units);
  if (units.empty()) return 0;
  unsigned short* array = AfxNewArray<unsigned short>(units.size() + (addTerminator ? 1 : 0));
  std::copy(units.begin(), units.end(), array);
  out = array;
  return static_cast<int>(units.size());
}

int COrvUtility::ToMultiBytes(char*& out, const unsigned short* text, int length,
                              int addTerminator) {
  if (text == nullptr || length == 0 || length < -1) return 0;
  size_t units = length == -1 ? WideLength(text) : static_cast<size_t>(length);
  std::string bytes;
  orv::platform::WideToMultiByte(CP_ACP, text, units, bytes);
  if (bytes.empty()) return 0;
  out = NewNarrowArray(bytes, bytes.size() + (addTerminator ? 1 : 0));
  return static_cast<int>(bytes.size());
}

HRESULT COrvUtility::UnicodeToAnsi(const unsigned short* text, char** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (text == nullptr) {
    *out = nullptr;
    return S_OK;
  }
  int c = static_cast<int>(WideLength(text)) + 1;
  // Two bytes per unit hold any double-byte code page; a UTF-8 system code
  // page may need more, so the block grows to what the text needs.
  int needed = WideCharToMultiByte(CP_ACP, 0, text, c, nullptr, 0, nullptr, nullptr);
  size_t size = std::max<size_t>(2 * static_cast<size_t>(c), static_cast<size_t>(needed));
  char* block = static_cast<char*>(CoTaskMemAlloc(size));
  if (block == nullptr) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  if (WideCharToMultiByte(CP_ACP, 0, text, c, block, static_cast<int>(size), nullptr, nullptr) ==
      0) {
    HRESULT result = HresultFromLastError();
    CoTaskMemFree(block);
    *out = nullptr;
    return result;
  }
  *out = block;
  return S_OK;
}

HRESULT COrvUtility::AnsiToUnicode(const char* text, unsigned short** out) {
  if (out == nullptr) return E_INVALIDARG;
  if (text == nullptr) {
    *out = nullptr;
    return S_OK;
  }
  int c = static_cast<int>(std::strlen(text)) + 1;
  auto* block =
      static_cast<unsigned short*>(CoTaskMemAlloc(2 * static_cast<size_t>(c)));
  if (block == nullptr) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
  if (MultiByteToWideChar(CP_ACP, 0, text, c, block, c) == 0) {
    HRESULT result = HresultFromLastError();
    CoTaskMemFree(block);
    *out = nullptr;
    return result;
  }
  *out = block;
  return S_OK;
}

char* COrvUtility::ConvertStringToChar(const CString& text) {
  std::string bytes = NarrowWithTerminator(kGbk, text.GetString());
  return NewNarrowArray(bytes, bytes.size() + 1);
}

int COrvUtility::ConvertStringToInt(const CString& text) {
  std::string bytes = NarrowWithTerminator(kGbk, text.GetString());
  const char* p = bytes.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 2147483648LL) value = 2147483648LL;  // saturated; stays in range
  }
  if (negative) return value >= 2147483648LL ? INT32_MIN : static_cast<int>(-value);
  return value > 2147483647LL ? INT32_MAX : static_cast<int>(value);
}

CString COrvUtility::ConvertCharToString(const char* text) {
  if (text == nullptr) return CString();
  return WideText(WideWithTerminator(CP_ACP, text));
}

char* COrvUtility::ConvertStringToANSIChar(unsigned int codePage, const CString& text,
                                           int& length) {
  int n = WideCharToMultiByte(codePage, 0, text.GetString(), -1, nullptr, 0, nullptr, nullptr);
  length = n;
  if (n <= 0) return nullptr;
  char* array = AfxNewArray<char>(static_cast<size_t>(n));
  WideCharToMultiByte(codePage, 0, text.GetString(), -1, array, n, nullptr, nullptr);
  return array;
}

CString COrvUtility::ConvertANSICharToString(unsigned int codePage, char* text) {
  if (text == nullptr) return CString();
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return CString();
  std::vector<unsigned short> units(static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, text, -1, units.data(), n);
  return WideText(units);
}
