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
#include "platform/core/unit_table.h"

namespace {

constexpr UINT kGbk = 936;

size_t WideLength(const unsigned short* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A per-thread conversion buffer, reused between calls so that large texts
// are converted once, straight into it, without zero-filling.
class Scratch {
 public:
  char* Get(size_t size) {
    if (size > size_) {
      data_.reset(new (std::nothrow) char[size]);
      if (data_ == nullptr) {
        size_ = 0;
        AfxThrowMemoryException();
      }
      size_ = size;
    }
    return data_.get();
  }
  // Drops a buffer grown far past ordinary use.
  void Trim() {
    if (size_ > kKeep) {
      data_.reset();
      size_ = 0;
    }
  }

 private:
  static constexpr size_t kKeep = 4u << 20;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
};

thread_local Scratch t_scratch;

// `text` with its terminator in `code_page`, in the thread's scratch buffer
// (valid until the next conversion on this thread); the terminator is the last byte.
std::string_view NarrowWithTerminator(UINT code_page, const unsigned short* text) {
  size_t units = WideLength(text) + 1;
  size_t capacity = (units + 10) * orv::platform::MaxBytesPerUnit(code_page);
  char* out = t_scratch.Get(capacity);
  long long n = orv::platform::WideToMultiByteBuffer(code_page, text, units, out, capacity);
  return std::string_view(out, n < 0 ? 0 : static_cast<size_t>(n));
}

std::vector<unsigned short> WideWithTerminator(UINT code_page, const char* text) {
  std::vector<unsigned short> out;
  orv::platform::MultiByteToWide(code_page, text, std::strlen(text) + 1, out);
  return out;
}

// A new array of `size` bytes: `bytes` at its start, zeros after them.
char* NewNarrowArray(std::string_view bytes, size_t size) {
  char* array = new (std::nothrow) char[size];
  if (array == nullptr) AfxThrowMemoryException();
  size_t n = std::min(bytes.size(), size);
  std::memcpy(array, bytes.data(), n);
  std::memset(array + n, 0, size - n);
  t_scratch.Trim();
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
  std::string_view bytes = NarrowWithTerminator(CP_ACP, text);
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
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
    uint16_t entry = table.Get(unit);
    if (entry == orv::platform::UnitTable::kUnmapped) entry = '?';
    if (entry < 0x80) {
      array[2 * i] = 0;
      array[2 * i + 1] = static_cast<unsigned char>(entry);
    } else if (entry < 0x100) {
      return false;
    } else {
      array[2 * i] = static_cast<unsigned char>(entry >> 8);
      array[2 * i + 1] = static_cast<unsigned char>(entry & 0xFF);
    }
  }
  std::memset(array + 2 * i, 0, 2 * (units - i) + 2);
  return true;
}

}  // namespace

unsigned char* COrvUtility::ConvertStringToGbkByteArray(int* length, const CString& text) {
  size_t units = static_cast<size_t>(text.GetLength());
  size_t size = 2 * units + 2;
  if (length != nullptr) *length = static_cast<int>(size);
  auto* array = new (std::nothrow) unsigned char[size];
  if (array == nullptr) AfxThrowMemoryException();
  orv::platform::UnitTable* table = orv::platform::UnitTableForCodePage(kGbk);
  if (table != nullptr && PairsFromTable(*table, text.GetString(), units, array)) return array;
  std::string_view g = NarrowWithTerminator(kGbk, text.GetString());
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
  t_scratch.Trim();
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
  std::string_view bytes = NarrowWithTerminator(kGbk, text.GetString());
  return NewNarrowArray(bytes, bytes.size() + 1);
}

int COrvUtility::ConvertStringToInt(const CString& text) {
  std::string bytes(NarrowWithTerminator(kGbk, text.GetString()));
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
