// ICU's UChar is declared as our 16-bit code unit type, so wide text passes to
// ICU without reinterpreting storage.
#define UCHAR_TYPE uint16_t

#include "platform/core/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/unit_table.h"

namespace {

struct CodePageName {
  UINT code_page;
  const char* name;
};

// Code page numbers and the ICU converters that implement them.
constexpr CodePageName kCodePages[] = {
    {37, "ibm-37_P100-1995"},    {437, "ibm-437_P100-1995"},   {737, "ibm-737_P100-1997"},
    {775, "ibm-775_P100-1996"},   {850, "ibm-850_P100-1995"},   {852, "ibm-852_P100-1995"},
    {855, "ibm-855_P100-1995"},   {857, "ibm-857_P100-1995"},   {860, "ibm-860_P100-1995"},
    {861, "ibm-861_P100-1995"},   {862, "ibm-862_P100-1995"},   {863, "ibm-863_P100-1995"},
    {864, "ibm-864_X110-1999"},   {865, "ibm-865_P100-1995"},   {866, "ibm-866_P100-1995"},
    {869, "ibm-869_P100-1995"},   {874, "windows-874-2000"},    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},    {949, "windows-949-2000"},    {950, "windows-950-2000"},
    {1250, "windows-1250"},       {1251, "windows-1251"},       {1252, "windows-1252"},
    {1253, "windows-1253"},       {1254, "windows-1254"},       {1255, "windows-1255"},
    {1256, "windows-1256"},       {1257, "windows-1257"},       {1258, "windows-1258"},
    {20127, "US-ASCII"},          {20866, "KOI8-R"},            {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},        {28592, "ISO-8859-2"},        {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},        {28595, "ISO-8859-5"},        {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},        {28598, "ISO-8859-8"},        {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},       {28605, "ISO-8859-15"},       {51932, "EUC-JP"},
    {51949, "EUC-KR"},            {54936, "GB18030"},           {65001, "UTF-8"},
};

const char* LookUpName(UINT code_page) {
  for (const auto& entry : kCodePages) {
    if (entry.code_page == code_page) return entry.name;
  }
  return nullptr;
}

UINT ReadSystemCodePage() {
  const char* value = std::getenv("ORV_ACP");
  if (value != nullptr && *value != '\0') {
    char* end = nullptr;
    unsigned long number = std::strtoul(value, &end, 10);
    if (*end == '\0' && number <= 0xFFFFu && LookUpName(static_cast<UINT>(number)) != nullptr) {
      return static_cast<UINT>(number);
    }
  }
  return CP_UTF8;
}

UINT Resolve(UINT code_page) {
  if (code_page == CP_ACP || code_page == CP_THREAD_ACP) return GetACP();
  return code_page;
}

// What the callbacks of one converter need: the replacement bytes and whether
// a conversion used them.
struct CallbackState {
  char substitute[4];
  int8_t substitute_length;
  bool used_substitute;
  bool fail_on_invalid;
  bool saw_invalid;
  bool table_looked_up;
  orv::platform::UnitTable* table;  // for code pages of one- and two-byte characters
};

void FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                         int32_t, UChar32, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* state = static_cast<CallbackState*>(const_cast<void*>(context));
  state->used_substitute = true;
  *error = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, state->substitute, state->substitute_length, 0, error);
}

void ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  auto* state = static_cast<CallbackState*>(const_cast<void*>(context));
  state->saw_invalid = true;
  if (state->fail_on_invalid) return;  // leave the error set: the conversion stops
  *error = U_ZERO_ERROR;
  static const UChar kReplacement = 0xFFFD;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

// One thread's open converters. ICU converters are not thread-safe, so each
// thread keeps its own; they are closed when the thread ends.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (int i = 0; i < count_; ++i) ucnv_close(entries_[i].converter);
  }

  // The converter for a resolved code page, or null when it is not supported.
  UConverter* Get(UINT code_page, CallbackState** state) {
    for (int i = 0; i < count_; ++i) {
      if (entries_[i].code_page == code_page) {
        *state = &entries_[i].state;
        return entries_[i].converter;
      }
    }
    const char* name = LookUpName(code_page);
    if (name == nullptr) return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &error);
    if (U_FAILURE(error) || converter == nullptr) return nullptr;
    if (count_ == kCapacity) {
      ucnv_close(entries_[kCapacity - 1].converter);
      --count_;
    }
    Entry& entry = entries_[count_++];
    entry.code_page = code_page;
    entry.converter = converter;
    entry.state = CallbackState{};
    if (code_page == CP_UTF8 || code_page == 54936) {
      std::memcpy(entry.state.substitute, "\xEF\xBF\xBD", 3);
      entry.state.substitute_length = 3;
      if (code_page == 54936) {
        std::memcpy(entry.state.substitute, "\x84\x31\xA4\x37", 4);
        entry.state.substitute_length = 4;
      }
    } else {
      entry.state.substitute[0] = '?';
      entry.state.substitute_length = 1;
    }
    ucnv_setFromUCallBack(converter, FromUnicodeCallback, &entry.state, nullptr, nullptr, &error);
    ucnv_setToUCallBack(converter, ToUnicodeCallback, &entry.state, nullptr, nullptr, &error);
    *state = &entry.state;
    return converter;
  }

 private:
  static constexpr int kCapacity = 8;
  struct Entry {
    UINT code_page;
    UConverter* converter;
    CallbackState state;
  };
  Entry entries_[kCapacity];
  int count_ = 0;
};

UConverter* ConverterFor(UINT code_page, CallbackState** state) {
  thread_local ConverterCache cache;
  return cache.Get(Resolve(code_page), state);
}

// Converts wide text; returns the byte count or -1 on a failure other than
// "does not fit" (which `*overflow` reports).
int32_t FromWide(UConverter* converter, const UChar* text, int32_t length, char* out,
                 int32_t capacity, bool* overflow) {
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(converter, out, capacity, text, length, &error);
  *overflow = (error == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(error) && !*overflow) return -1;
  return n;
}

int32_t ToWide(UConverter* converter, const char* text, int32_t length, UChar* out,
               int32_t capacity, bool* overflow) {
  UErrorCode error = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter, out, capacity, text, length, &error);
  *overflow = (error == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(error) && !*overflow) return -1;
  return n;
}

// Encodes through a unit table; -1 when the text holds a surrogate, which the
// converter handles as part of a code point.
long long EncodeWithTable(orv::platform::UnitTable& table, const unsigned short* text,
                          size_t length, char* out) {
  char* p = out;
  for (size_t i = 0; i < length; ++i) {
    unsigned short unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDFFF) return -1;
    uint16_t entry = table.Get(unit);
    if (entry == orv::platform::UnitTable::kUnmapped) {
      *p++ = '?';
    } else if (entry < 0x100) {
      *p++ = static_cast<char>(entry);
    } else {
      *p++ = static_cast<char>(entry >> 8);
      *p++ = static_cast<char>(entry & 0xFF);
    }
  }
  return p - out;
}

// UTF-8 of UTF-16 text, as the converter gives it: a lone surrogate becomes
// U+FFFD. Never more than three bytes per unit.
long long EncodeUtf8(const unsigned short* text, size_t length, char* out) {
  auto* p = reinterpret_cast<unsigned char*>(out);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      *p++ = static_cast<unsigned char>(c);
      continue;
    }
    if (c < 0x800) {
      *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
      *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        continue;
      }
      c = 0xFFFD;
    }
    *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
    *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
  }
  return p - reinterpret_cast<unsigned char*>(out);
}

int32_t WideLength(const unsigned short* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The converter for a platform call's arguments, or null (with the last error
// set) when the arguments or the code page are refused.
UConverter* CheckedConverter(UINT code_page, const void* text, int count, const void* out,
                             int capacity, CallbackState** state) {
  UConverter* converter = nullptr;
  if (text != nullptr && count != 0 && count >= -1 && capacity >= 0 &&
      (capacity == 0 || out != nullptr)) {
    converter = ConverterFor(code_page, state);
  }
  if (converter == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return converter;
}

// A platform call's result for a conversion that gave `n` units.
int CallResult(int32_t n, int capacity, bool overflow) {
  if (n < 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (capacity > 0 && overflow) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return n;
}

}  // namespace

UINT GetACP() {
  static const UINT code_page = ReadSystemCodePage();
  return code_page;
}

BOOL IsValidCodePage(UINT code_page) { return LookUpName(Resolve(code_page)) != nullptr; }

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int count, LPWSTR out,
                        int capacity) {
  CallbackState* state = nullptr;
  UConverter* converter = CheckedConverter(code_page, text, count, out, capacity, &state);
  if (converter == nullptr) return 0;
  int32_t length = count == -1 ? static_cast<int32_t>(std::strlen(text)) + 1 : count;
  state->fail_on_invalid = (flags & MB_ERR_INVALID_CHARS) != 0;
  state->saw_invalid = false;
  bool overflow = false;
  int32_t n = ToWide(converter, text, length, out, capacity, &overflow);
  if (state->fail_on_invalid && state->saw_invalid) {
    state->fail_on_invalid = false;
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  state->fail_on_invalid = false;
  return CallResult(n, capacity, overflow);
}

int WideCharToMultiByte(UINT code_page, DWORD /*flags*/, LPCWSTR text, int count, LPSTR out,
                        int capacity, LPCSTR default_char, BOOL* used_default) {
  CallbackState* state = nullptr;
  UConverter* converter = CheckedConverter(code_page, text, count, out, capacity, &state);
  if (converter == nullptr) return 0;
  CallbackState saved = *state;
  if (default_char != nullptr && default_char[0] != '\0') {
    size_t n = std::strlen(default_char);
    if (n > sizeof(state->substitute)) n = sizeof(state->substitute);
    std::memcpy(state->substitute, default_char, n);
    state->substitute_length = static_cast<int8_t>(n);
  }
  state->used_substitute = false;
  int32_t length = count == -1 ? WideLength(text) + 1 : count;
  bool overflow = false;
  int32_t n = FromWide(converter, text, length, out, capacity, &overflow);
  bool used = state->used_substitute;
  *state = saved;
  if (used_default != nullptr) *used_default = used ? TRUE : FALSE;
  return CallResult(n, capacity, overflow);
}

namespace orv::platform {

long long WideToMultiByteBuffer(UINT code_page, const unsigned short* text, size_t length,
                                char* out, size_t capacity) {
  CallbackState* state = nullptr;
  UConverter* converter = ConverterFor(code_page, &state);
  if (converter == nullptr) return -1;
  if (length == 0) return 0;
  if (length > INT32_MAX / 4) return -1;
  UnitTableForCodePage(code_page);
  if (Resolve(code_page) == CP_UTF8 && capacity >= 3 * length) {
    return EncodeUtf8(text, length, out);
  }
  if (state->table != nullptr && capacity >= 2 * length) {
    // Table lookups give what the converter gives for text without surrogates.
    long long n = EncodeWithTable(*state->table, text, length, out);
    if (n >= 0) return n;
  }
  bool overflow = false;
  int32_t n = FromWide(converter, text, static_cast<int32_t>(length), out,
                       static_cast<int32_t>(std::min<size_t>(capacity, INT32_MAX)), &overflow);
  return n < 0 ? 0 : n;
}

UnitTable* UnitTableForCodePage(UINT code_page) {
  CallbackState* state = nullptr;
  if (ConverterFor(code_page, &state) == nullptr) return nullptr;
  if (!state->table_looked_up) {
    state->table = UnitTable::For(LookUpName(Resolve(code_page)));
    state->table_looked_up = true;
  }
  return state->table;
}

size_t MaxBytesPerUnit(UINT code_page) {
  CallbackState* state = nullptr;
  UConverter* converter = ConverterFor(code_page, &state);
  return converter == nullptr ? 0 : static_cast<size_t>(ucnv_getMaxCharSize(converter));
}

bool WideToMultiByte(UINT code_page, const unsigned short* text, size_t length,
                     std::string& out) {
  out.clear();
  size_t per_unit = MaxBytesPerUnit(code_page);
  if (per_unit == 0) return false;
  if (length == 0) return true;
  out.resize((length + 10) * per_unit);
  long long n = WideToMultiByteBuffer(code_page, text, length, out.data(), out.size());
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return true;
}

bool MultiByteToWide(UINT code_page, const char* text, size_t length,
                     std::vector<unsigned short>& out) {
  out.clear();
  CallbackState* state = nullptr;
  UConverter* converter = ConverterFor(code_page, &state);
  if (converter == nullptr) return false;
  if (length == 0) return true;
  // Every input byte yields at most two code units (a supplementary character
  // takes four bytes in every multi-byte code page we support).
  size_t capacity = length * 2 + 2;
  out.resize(capacity);
  bool overflow = false;
  int32_t n = ToWide(converter, text, static_cast<int32_t>(length), out.data(),
                     static_cast<int32_t>(capacity), &overflow);
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return true;
}

}  // namespace orv::platform
