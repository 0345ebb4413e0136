// Conversions between wide text, the system code page (CP_ACP) and GBK (936).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/code_page.h"
#include "platform/core/last_error.h"
#include "platform/core/memory.h"
#include "platform/core/decimal.h"
#include "platform/core/unit_length.h"
#include "platform/core/unit_table.h"

namespace {

constexpr UINT kGbk = 936;

// The units of a string before its first zero unit. The string's length
// bounds the scan, so it can look at four units at a time.
size_t TextLength(const CString& text) {
  const unsigned short* units = text.GetString();
  size_t length = static_cast<size_t>(text.GetLength());
  size_t n = 0;
  constexpr uint64_t kLow = 0x0001000100010001u;
  constexpr uint64_t kHigh = 0x8000800080008000u;
  for (; n + 4 <= length; n += 4) {
    uint64_t word;
    std::memcpy(&word, units + n, sizeof word);
    if (((word - kLow) & ~word & kHigh) != 0) break;  // one of the four is zero
  }
  while (n < length && units[n] != 0) ++n;
  return n;
}

// `units` of `text` converted to `code_page` in one pass into a new array
// (delete[]) of room for the result plus `spare` zero bytes, which follow it.
// `*size` gets the bytes of the result; null for an unsupported code page.
char* NarrowArray(UINT code_page, const unsigned short* text, size_t units, size_t spare,
                  size_t* size) {
  size_t per_unit = orv::platform::MaxBytesPerUnit(code_page);
  if (per_unit == 0) return nullptr;
  if (units > (static_cast<size_t>(-1) - spare) / per_unit) AfxThrowMemoryException();
  // The room the fast paths need: the result always fits in it.
  size_t room = units * per_unit;
  char* array = AfxNewArray<char>(room + spare, false);
  long long n = orv::platform::WideToMultiByteBuffer(code_page, text, units, array, room);
  if (n > static_cast<long long>(room)) {  // never with the converters we ship
    delete[] array;
    room = static_cast<size_t>(n);
    array = AfxNewArray<char>(room + spare, false);
    n = orv::platform::WideToMultiByteBuffer(code_page, text, units, array, room);
  }
  *size = n < 0 ? 0 : static_cast<size_t>(n);
  std::memset(array + *size, 0, spare);
  return array;
}

// The same to wide text: `length` bytes of `text` in `code_page`, then
// `spare` zero units.
unsigned short* WideArray(UINT code_page, const char* text, size_t length, size_t spare,
                          size_t* size) {
  if (orv::platform::MaxBytesPerUnit(code_page) == 0) return nullptr;
  size_t room = length;  // a unit per byte at most for well-formed text
  unsigned short* array = AfxNewArray<unsigned short>(room + spare, false);
  long long n = orv::platform::MultiByteToWideBuffer(code_page, text, length, array, room);
  if (n > static_cast<long long>(room)) {
    delete[] array;
    room = static_cast<size_t>(n);
    array = AfxNewArray<unsigned short>(room + spare, false);
    n = orv::platform::MultiByteToWideBuffer(code_page, text, length, array, room);
  }
  *size = n < 0 ? 0 : static_cast<size_t>(n);
  std::fill(array + *size, array + *size + spare, 0);
  return array;
}

// `length` bytes of `text` in `code_page` as a string; empty for an
// unsupported code page. Callers pass text without zero bytes, and only a zero
// byte decodes to a zero unit in every supported code page, so the string
// holds no zero unit.
CString WideString(UINT code_page, const char* text, size_t length) {
  return CString::FromMultiByte(code_page, std::string_view(text, length));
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
  size_t units = 0;
  return WideArray(CP_ACP, text, std::strlen(text), 2, &units);
}

CString COrvUtility::ANSIToUnicode2(const char* text) {
  if (text == nullptr) return CString();
  return WideString(CP_ACP, text, std::strlen(text));
}

char* COrvUtility::UnicodeToANSI(const unsigned short* text) {
  if (text == nullptr) return AfxNewArray<char>(1);
  size_t bytes = 0;
  return NarrowArray(CP_ACP, text, orv::platform::UnitLength(text), 2, &bytes);
}

char* COrvUtility::UnicodeToANSI(const CString& text) {
  size_t bytes = 0;
  return NarrowArray(CP_ACP, text.GetString(), TextLength(text), 2, &bytes);
}

CString COrvUtility::ConvertGbkByteArrayToCString(unsigned char* bytes, int count) {
  if (bytes == nullptr || count <= 0) return CString();
  size_t n = static_cast<size_t>(count);
  const char* text = reinterpret_cast<const char*>(bytes);
  if (std::memchr(bytes, 0, n) == nullptr) return WideString(kGbk, text, n);
  std::string kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != 0) kept.push_back(static_cast<char>(bytes[i]));
  }
  return WideString(kGbk, kept.data(), kept.size());
}

namespace {

// Fills the pairs straight from the code page's unit table when every unit up
// to the first zero is ASCII, unmapped ('?') or two bytes: the pairing of the
// byte stream then falls on unit boundaries. False when a unit is a surrogate
// or a single byte of 0x80 or more, which pairs across units.
bool PairsFromTable(orv::platform::UnitTable& table, const unsigned short* text, size_t units,
                    unsigned char* array) {
  size_t i = 0;
  for (; i < units && text[i] != 0; ++i) {
    unsigned short unit = text[i];
    uint16_t entry = table.Get(unit);
    if (entry == orv::platform::UnitTable::kUnmapped) {
      if (unit >= 0xD800 && unit <= 0xDFFF) return false;  // surrogates are unmapped
      entry = '?';
    } else if (entry >= 0x80 && entry < 0x100) {
      return false;
    }
    // ASCII is 00 b, a pair lead trail: both are the entry's two bytes.
    array[2 * i] = static_cast<unsigned char>(entry >> 8);
    array[2 * i + 1] = static_cast<unsigned char>(entry & 0xFF);
  }
  std::memset(array + 2 * i, 0, 2 * (units - i) + 2);
  return true;
}

}  // namespace

unsigned char* COrvUtility::ConvertStringToGbkByteArray(int* length, const CString& text) {
  size_t units = static_cast<size_t>(text.GetLength());
  size_t size = 2 * units + 2;
  if (length != nullptr) *length = static_cast<int>(size);
  auto* array = AfxNewArray<unsigned char>(size, false);
  orv::platform::UnitTable* table = orv::platform::UnitTableForCodePage(kGbk);
  if (table != nullptr && PairsFromTable(*table, text.GetString(), units, array)) return array;
  // The stream of the text with its terminator.
  size_t g_size = 0;
  std::unique_ptr<char[]> g_bytes(NarrowArray(kGbk, text.GetString(),
                                              TextLength(text), 1, &g_size));
  std::string_view g(g_bytes.get(), g_size + 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(g.data());
  size_t next = 0;
  size_t i = 0;
  // g ends with its terminator, which stops the walk: as a byte of its own, or
  // as the second byte of a pair, after which no further byte is taken.
  if (!g.empty() && g.back() == 0) {
    for (; i < units; ++i) {
      unsigned char b = bytes[next++];
      if (b < 0x80) {
        if (b == 0) break;  // the remaining pairs stay zero
        array[2 * i] = 0;
        array[2 * i + 1] = b;
      } else {
        unsigned char trail = bytes[next++];
        array[2 * i] = b;
        array[2 * i + 1] = trail;
        if (trail == 0) {
          ++i;
          break;
        }
      }
    }
  }
  std::memset(array + 2 * i, 0, size - 2 * i);
  return array;
}

int COrvUtility::ToWideString(unsigned short*& out, const char* text, int length,
                              int addTerminator) {
  if (text == nullptr || length == 0 || length < -1) return 0;
  size_t bytes = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
  size_t units = 0;
  unsigned short* array = WideArray(CP_ACP, text, bytes, addTerminator ? 1 : 0, &units);
  if (units == 0 || units > INT32_MAX) {
    delete[] array;
    return 0;
  }
  out = array;
  return static_cast<int>(units);
}

int COrvUtility::ToMultiBytes(char*& out, const unsigned short* text, int length,
                              int addTerminator) {
  if (text == nullptr || length == 0 || length < -1) return 0;
  size_t units = length == -1 ? orv::platform::UnitLength(text) : static_cast<size_t>(length);
  size_t bytes = 0;
  char* array = NarrowArray(CP_ACP, text, units, addTerminator ? 1 : 0, &bytes);
  if (bytes == 0 || bytes > INT32_MAX) {  // an int cannot count the result: a failure
    delete[] array;
    return 0;
  }
  out = array;
  return static_cast<int>(bytes);
}

HRESULT COrvUtility::UnicodeToAnsi(const unsigned short* text, char** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (text == nullptr) return S_OK;
  size_t c = orv::platform::UnitLength(text) + 1;
  size_t per_unit = orv::platform::MaxBytesPerUnit(CP_ACP);
  if (c > static_cast<size_t>(-1) / std::max<size_t>(per_unit, 2)) return E_OUTOFMEMORY;
  // At least two bytes per unit, as callers have always had; the fast paths'
  // room (every unit's most bytes) when the code page needs more.
  size_t size = c * std::max<size_t>(per_unit, 2);
  char* block = static_cast<char*>(CoTaskMemAlloc(size));
  if (block == nullptr) return E_OUTOFMEMORY;
  long long n = orv::platform::WideToMultiByteBuffer(CP_ACP, text, c, block, size);
  if (n < 0 || n > static_cast<long long>(size)) {
    CoTaskMemFree(block);
    return static_cast<HRESULT>(0x80070000u | ERROR_NO_UNICODE_TRANSLATION);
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
  size_t bytes = 0;
  return NarrowArray(kGbk, text.GetString(), TextLength(text), 2, &bytes);
}

int COrvUtility::ConvertStringToInt(const CString& text) {
  std::string bytes;
  orv::platform::WideToMultiByte(kGbk, text.GetString(), TextLength(text), bytes);
  const char* p = bytes.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  return orv::platform::ReadSaturatedDecimal(p);
}

CString COrvUtility::ConvertCharToString(const char* text) {
  if (text == nullptr) return CString();
  return WideString(CP_ACP, text, std::strlen(text));
}

char* COrvUtility::ConvertStringToANSIChar(unsigned int codePage, const CString& text,
                                           int& length) {
  length = 0;
  size_t bytes = 0;
  char* array = NarrowArray(codePage, text.GetString(), TextLength(text), 1, &bytes);
  if (array == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes >= INT32_MAX) {  // an int cannot count the result: a failure
    delete[] array;
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return nullptr;
  }
  length = static_cast<int>(bytes) + 1;  // the terminator counts
  return array;
}

CString COrvUtility::ConvertANSICharToString(unsigned int codePage, char* text) {
  if (text == nullptr) return CString();
  return WideString(codePage, text, std::strlen(text));
}
