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
#include "platform/core/unit_length.h"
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

// ICU's calls take int32 sizes; longer texts go through in windows of this many
// units or bytes on either side.
constexpr size_t kWindow = size_t{1} << 28;

// Converts `length` source units (UChar or char) through the converter into
// `out` (room for `capacity` target units), in windows, so that no size is
// limited to int32. What does not fit is converted into a spill buffer and
// only counted. `step` is ucnv_fromUnicode or ucnv_toUnicode with the
// converter bound. Returns the target units the whole text takes (more than
// `capacity` when it did not fit), or -1 when the converter fails.
template <typename Source, typename Target, typename Step>
long long Stream(const Step& step, const Source* text, size_t length, Target* out,
                 size_t capacity) {
  const Source* source = text;
  const Source* end = text + length;
  size_t written = 0;
  long long total = 0;
  Target spill[16384 / sizeof(Target)];
  constexpr size_t kSpill = sizeof spill / sizeof spill[0];
  for (;;) {
    bool spilling = written == capacity;
    Target* target = spilling ? spill : out + written;
    Target* target_limit =
        spilling ? spill + kSpill : target + std::min(capacity - written, kWindow);
    const Source* source_limit = source + std::min(static_cast<size_t>(end - source), kWindow);
    bool flush = source_limit == end;
    Target* first = target;
    UErrorCode error = U_ZERO_ERROR;
    step(&target, target_limit, &source, source_limit, flush, &error);
    size_t n = static_cast<size_t>(target - first);
    total += static_cast<long long>(n);
    if (!spilling) written += n;
    if (error == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(error)) return -1;
    if (flush) return total;
  }
}

long long FromWideStreaming(UConverter* converter, const UChar* text, size_t length, char* out,
                            size_t capacity) {
  ucnv_resetFromUnicode(converter);
  auto step = [converter](char** target, const char* target_limit, const UChar** source,
                          const UChar* source_limit, bool flush, UErrorCode* error) {
    ucnv_fromUnicode(converter, target, target_limit, source, source_limit, nullptr, flush,
                     error);
  };
  return Stream(step, text, length, out, capacity);
}

long long ToWideStreaming(UConverter* converter, const char* text, size_t length, UChar* out,
                          size_t capacity) {
  ucnv_resetToUnicode(converter);
  auto step = [converter](UChar** target, const UChar* target_limit, const char** source,
                          const char* source_limit, bool flush, UErrorCode* error) {
    ucnv_toUnicode(converter, target, target_limit, source, source_limit, nullptr, flush, error);
  };
  return Stream(step, text, length, out, capacity);
}

// Encodes through a unit table; -1 when the text holds a surrogate, which the
// converter handles as part of a code point.
long long EncodeWithTable(orv::platform::UnitTable& table, const unsigned short* text,
                          size_t length, char* out) {
  char* p = out;
  for (size_t i = 0; i < length; ++i) {
    unsigned short unit = text[i];
    uint16_t entry = table.Get(unit);
    if (entry == orv::platform::UnitTable::kUnmapped) {
      if (unit >= 0xD800 && unit <= 0xDFFF) return -1;  // surrogates are unmapped
      entry = '?';
    }
    // Both bytes are stored either way (the caller's room is two bytes per
    // unit); a one-byte entry then advances by one, and its second store is
    // overwritten by what follows or lies past the result.
    bool pair = entry >= 0x100;
    p[0] = static_cast<char>(pair ? entry >> 8 : entry);
    p[1] = static_cast<char>(entry & 0xFF);
    p += 1 + (pair ? 1 : 0);
  }
  return p - out;
}

// Decodes through a unit table until the first byte sequence the table does
// not give (an invalid or unassigned one, or a character beyond the BMP).
// Returns the units written; `*consumed` gets the bytes taken, always whole
// characters, so the converter can take over from there.
size_t DecodeWithTable(orv::platform::UnitTable& table, const char* text, size_t length,
                       unsigned short* out, size_t* consumed) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  unsigned short* p = out;
  while (i < length) {
    uint16_t unit = table.Single(bytes[i]);
    if (unit == orv::platform::UnitTable::kLead) {
      if (i + 1 == length) break;
      unit = table.Pair(bytes[i], bytes[i + 1]);
      if (unit == orv::platform::UnitTable::kUnmapped) break;
      *p++ = unit;
      i += 2;
      continue;
    }
    if (unit == orv::platform::UnitTable::kUnmapped) break;
    *p++ = unit;
    ++i;
  }
  *consumed = i;
  return static_cast<size_t>(p - out);
}

// Decodes well-formed UTF-8 until the first ill-formed or truncated sequence.
// Returns the units written; `*consumed` gets the bytes taken (whole
// characters).
size_t DecodeUtf8(const char* text, size_t length, unsigned short* out, size_t* consumed) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  unsigned short* p = out;
  while (i < length) {
    unsigned c = s[i];
    if (c < 0x80) {
      *p++ = static_cast<unsigned short>(c);
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= length || (s[i + 1] & 0xC0) != 0x80) break;
      *p++ = static_cast<unsigned short>((c & 0x1F) << 6 | (s[i + 1] & 0x3F));
      i += 2;
      continue;
    }
    if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 >= length) break;
      unsigned c1 = s[i + 1], c2 = s[i + 2];
      if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) break;
      if (c == 0xE0 && c1 < 0xA0) break;   // overlong
      if (c == 0xED && c1 >= 0xA0) break;  // a surrogate
      *p++ = static_cast<unsigned short>((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
      i += 3;
      continue;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (i + 3 >= length) break;
      unsigned c1 = s[i + 1], c2 = s[i + 2], c3 = s[i + 3];
      if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80) break;
      if (c == 0xF0 && c1 < 0x90) break;   // overlong
      if (c == 0xF4 && c1 >= 0x90) break;  // beyond U+10FFFF
      uint32_t v = (c & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F);
      v -= 0x10000;
      *p++ = static_cast<unsigned short>(0xD800 + (v >> 10));
      *p++ = static_cast<unsigned short>(0xDC00 + (v & 0x3FF));
      i += 4;
      continue;
    }
    break;
  }
  *consumed = i;
  return static_cast<size_t>(p - out);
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

// The table of a converter's code page, looked up once per converter.
orv::platform::UnitTable* TableOf(UINT resolved, CallbackState* state) {
  if (!state->table_looked_up) {
    state->table = orv::platform::UnitTable::For(LookUpName(resolved));
    state->table_looked_up = true;
  }
  return state->table;
}

// The bytes `length` units take, by `encode` (a fast path) into a scratch
// buffer piece by piece; a piece never ends between the two units of a pair.
// -1 when `encode` fails.
template <typename Encode>
long long CountByPieces(const Encode& encode, const unsigned short* text, size_t length) {
  constexpr size_t kPiece = 4096;
  char scratch[3 * kPiece];
  long long total = 0;
  size_t at = 0;
  while (at < length) {
    size_t n = std::min(kPiece, length - at);
    if (at + n < length && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
    long long bytes = encode(text + at, n, scratch);
    if (bytes < 0) return -1;
    total += bytes;
    at += n;
  }
  return total;
}

// Every conversion from wide text goes through here: the UTF-8 and table fast
// paths when the output surely fits and the converter's default substitution
// applies (`plain`), the converter otherwise. Returns the bytes the text takes
// (more than `capacity` when they did not fit), or -1 when the converter fails.
long long Narrow(UConverter* converter, CallbackState* state, UINT resolved,
                 const unsigned short* text, size_t length, char* out, size_t capacity,
                 bool plain) {
  if (length == 0) return 0;
  if (out == nullptr) capacity = 0;
  if (plain) {
    orv::platform::UnitTable* table = resolved == CP_UTF8 ? nullptr : TableOf(resolved, state);
    if (resolved == CP_UTF8 || table != nullptr) {
      // Table lookups give what the converter gives for text without surrogates.
      auto encode = [table](const unsigned short* units, size_t n, char* to) {
        return table == nullptr ? EncodeUtf8(units, n, to) : EncodeWithTable(*table, units, n, to);
      };
      size_t most_per_unit = table == nullptr ? 3 : 2;
      if (capacity / most_per_unit >= length) {
        long long n = encode(text, length, out);
        if (n >= 0) return n;
      } else if (capacity == 0) {
        long long n = CountByPieces(encode, text, length);
        if (n >= 0) return n;
      }
    }
  }
  return FromWideStreaming(converter, text, length, out, capacity);
}

// Every conversion to wide text goes through here: the fast paths take what
// they can from the start of the text (every byte gives at most one unit), the
// converter the rest. Returns the units the text takes (more than `capacity`
// when they did not fit), or -1 when the converter fails.
long long Widen(UConverter* converter, CallbackState* state, UINT resolved, const char* text,
                size_t length, unsigned short* out, size_t capacity) {
  if (length == 0) return 0;
  size_t done = 0;
  size_t consumed = 0;
  if (out != nullptr && capacity >= length) {
    if (resolved == CP_UTF8) {
      done = DecodeUtf8(text, length, out, &consumed);
    } else if (orv::platform::UnitTable* table = TableOf(resolved, state)) {
      done = DecodeWithTable(*table, text, length, out, &consumed);
    }
    if (consumed == length) return static_cast<long long>(done);
  }
  long long rest = ToWideStreaming(converter, text + consumed, length - consumed,
                                   out == nullptr ? nullptr : out + done,
                                   out == nullptr ? 0 : capacity - done);
  return rest < 0 ? -1 : static_cast<long long>(done) + rest;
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

// A platform call's result for a conversion that takes `n` units: 0 with the
// last error set when it failed, did not fit, or cannot be counted in an int.
int CallResult(long long n, int capacity) {
  if (n < 0) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (n > INT32_MAX) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  if (capacity > 0 && n > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return static_cast<int>(n);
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
  size_t length = count == -1 ? std::strlen(text) + 1 : static_cast<size_t>(count);
  state->fail_on_invalid = (flags & MB_ERR_INVALID_CHARS) != 0;
  state->saw_invalid = false;
  long long n = Widen(converter, state, Resolve(code_page), text, length,
                      capacity == 0 ? nullptr : out, static_cast<size_t>(capacity));
  bool failed = state->fail_on_invalid && state->saw_invalid;
  state->fail_on_invalid = false;
  if (failed) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return CallResult(n, capacity);
}

int WideCharToMultiByte(UINT code_page, DWORD /*flags*/, LPCWSTR text, int count, LPSTR out,
                        int capacity, LPCSTR default_char, BOOL* used_default) {
  CallbackState* state = nullptr;
  UConverter* converter = CheckedConverter(code_page, text, count, out, capacity, &state);
  if (converter == nullptr) return 0;
  CallbackState saved = *state;
  bool plain = used_default == nullptr;
  if (default_char != nullptr && default_char[0] != '\0') {
    size_t n = std::strlen(default_char);
    if (n > sizeof(state->substitute)) n = sizeof(state->substitute);
    std::memcpy(state->substitute, default_char, n);
    state->substitute_length = static_cast<int8_t>(n);
    plain = false;
  }
  state->used_substitute = false;
  size_t length = count == -1 ? orv::platform::UnitLength(text) + 1 : static_cast<size_t>(count);
  long long n = Narrow(converter, state, Resolve(code_page), text, length,
                       capacity == 0 ? nullptr : out, static_cast<size_t>(capacity), plain);
  bool used = state->used_substitute;
  state->substitute_length = saved.substitute_length;
  std::memcpy(state->substitute, saved.substitute, sizeof saved.substitute);
  if (used_default != nullptr) *used_default = used ? TRUE : FALSE;
  return CallResult(n, capacity);
}

namespace orv::platform {

long long WideToMultiByteBuffer(UINT code_page, const unsigned short* text, size_t length,
                                char* out, size_t capacity) {
  CallbackState* state = nullptr;
  UConverter* converter = ConverterFor(code_page, &state);
  if (converter == nullptr) return -1;
  long long n = Narrow(converter, state, Resolve(code_page), text, length, out, capacity, true);
  return n;
}

long long MultiByteToWideBuffer(UINT code_page, const char* text, size_t length,
                                unsigned short* out, size_t capacity) {
  CallbackState* state = nullptr;
  UConverter* converter = ConverterFor(code_page, &state);
  if (converter == nullptr) return -1;
  return Widen(converter, state, Resolve(code_page), text, length, out, capacity);
}

UnitTable* UnitTableForCodePage(UINT code_page) {
  CallbackState* state = nullptr;
  if (ConverterFor(code_page, &state) == nullptr) return nullptr;
  return TableOf(Resolve(code_page), state);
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
  out.resize(length * per_unit);
  long long n = WideToMultiByteBuffer(code_page, text, length, out.data(), out.size());
  if (n > static_cast<long long>(out.size())) {
    out.resize(static_cast<size_t>(n));
    n = WideToMultiByteBuffer(code_page, text, length, out.data(), out.size());
  }
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return true;
}

bool MultiByteToWide(UINT code_page, const char* text, size_t length,
                     std::vector<unsigned short>& out) {
  out.clear();
  if (MaxBytesPerUnit(code_page) == 0) return false;
  if (length == 0) return true;
  out.resize(length);
  long long n = MultiByteToWideBuffer(code_page, text, length, out.data(), out.size());
  if (n > static_cast<long long>(out.size())) {
    out.resize(static_cast<size_t>(n));
    n = MultiByteToWideBuffer(code_page, text, length, out.data(), out.size());
  }
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return true;
}

}  // namespace orv::platform
