#include "framework/format.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "platform/core/code_page.h"

namespace orv::framework {

namespace {

// The "C" locale, made once; uselocale switches only the calling thread.
locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(CLocale() != nullptr ? uselocale(CLocale()) : nullptr) {}
  ~ScopedCLocale() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

void AppendNarrow(CString& out, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) out.AppendChar(static_cast<unsigned char>(text[i]));
}

void Pad(CString& out, int count, unsigned short fill) {
  for (int i = 0; i < count; ++i) out.AppendChar(fill);
}

// Appends `units` with the field width and justification of the conversion.
void AppendField(CString& out, const unsigned short* units, int length, int width, bool left) {
  if (!left && width > length) Pad(out, width - length, ' ');
  out.Append(units, length);
  if (left && width > length) Pad(out, width - length, ' ');
}

// Formats one numeric conversion through snprintf under the C locale.
template <typename T>
void AppendNumber(CString& out, const std::string& spec, T value) {
  char buffer[128];
  int n;
  {
    ScopedCLocale c_locale;
    n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
  }
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    AppendNarrow(out, buffer, static_cast<size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  {
    ScopedCLocale c_locale;
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
  }
  AppendNarrow(out, big.data(), static_cast<size_t>(n));
}

}  // namespace

void FormatInto(CString& out, const char16_t* format, va_list args_in) {
  if (format == nullptr) return;
  va_list args;
  va_copy(args, args_in);
  const char16_t* p = format;
  while (*p != 0) {
    if (*p != u'%') {
      out.AppendChar(static_cast<unsigned short>(*p++));
      continue;
    }
    const char16_t* start = p++;
    if (*p == u'%') {
      out.AppendChar('%');
      ++p;
      continue;
    }
    std::string flags;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
      flags.push_back(static_cast<char>(*p++));
    }
    int width = -1;
    if (*p == u'*') {
      width = va_arg(args, int);
      if (width < 0) {
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') width = (width < 0 ? 0 : width) * 10 + (*p++ - u'0');
    }
    int precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
      }
    }
    enum { kDefault, kShort, kChar, kLong, kLongLong, kSize, kLongDouble, kNarrow } size = kDefault;
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      size = kLongLong;
      p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
      p += 3;
    } else if (p[0] == u'h' && p[1] == u'h') {
      size = kChar;
      p += 2;
    } else if (p[0] == u'h') {
      size = kShort;
      ++p;
    } else if (p[0] == u'l' && p[1] == u'l') {
      size = kLongLong;
      p += 2;
    } else if (p[0] == u'l' || p[0] == u'w') {
      size = kLong;
      ++p;
    } else if (p[0] == u'z' || p[0] == u'j' || p[0] == u't' || p[0] == u'I') {
      size = kSize;
      ++p;
    } else if (p[0] == u'L') {
      size = kLongDouble;
      ++p;
    }
    char16_t conversion = *p;
    if (conversion == 0) {
      // A lone '%' spec at the end: copy it as it stands.
      for (const char16_t* q = start; q < p; ++q) out.AppendChar(static_cast<unsigned short>(*q));
      break;
    }
    ++p;
    bool left = flags.find('-') != std::string::npos;
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    switch (conversion) {
      case u'd':
      case u'i':
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        bool is_signed = conversion == u'd' || conversion == u'i';
        if (size == kLongLong || size == kLong || size == kSize) {
          spec += "ll";
          spec.push_back(static_cast<char>(conversion));
          long long value;
          if (size == kLongLong) {
            value = va_arg(args, long long);
          } else if (size == kLong) {
            value = is_signed ? static_cast<long long>(va_arg(args, long))
                              : static_cast<long long>(va_arg(args, unsigned long));
          } else {
            value = static_cast<long long>(va_arg(args, size_t));
          }
          AppendNumber(out, spec, value);
        } else {
          int value = va_arg(args, int);
          if (size == kShort) {
            value = is_signed ? static_cast<short>(value) : static_cast<unsigned short>(value);
          } else if (size == kChar) {
            value = is_signed ? static_cast<signed char>(value) : static_cast<unsigned char>(value);
          }
          spec.push_back(static_cast<char>(conversion));
          AppendNumber(out, spec, value);
        }
        break;
      }
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': {
        spec.push_back(static_cast<char>(conversion));
        if (size == kLongDouble) {
          spec.insert(spec.size() - 1, "L");
          AppendNumber(out, spec, va_arg(args, long double));
        } else {
          AppendNumber(out, spec, va_arg(args, double));
        }
        break;
      }
      case u'p': {
        spec.push_back('p');
        AppendNumber(out, spec, va_arg(args, void*));
        break;
      }
      case u'c':
      case u'C': {
        unsigned short unit = static_cast<unsigned short>(va_arg(args, int));
        if (size == kShort) unit = static_cast<unsigned char>(unit);
        AppendField(out, &unit, 1, width, left);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = (conversion == u'S' && size != kLong) || size == kShort;
        if (narrow) {
          const char* text = va_arg(args, const char*);
          CString converted(text != nullptr ? text : "(null)");
          int length = converted.GetLength();
          if (precision >= 0 && precision < length) length = precision;
          AppendField(out, converted.GetString(), length, width, left);
        } else {
          const unsigned short* text = va_arg(args, const unsigned short*);
          static const unsigned short kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
          if (text == nullptr) text = kNull;
          int length = 0;
          while ((precision < 0 || length < precision) && text[length] != 0) ++length;
          AppendField(out, text, length, width, left);
        }
        break;
      }
      default:
        // Unknown conversion: copy its text as it stands.
        for (const char16_t* q = start; q < p; ++q) out.AppendChar(static_cast<unsigned short>(*q));
        break;
    }
  }
  va_end(args);
}

}  // namespace orv::framework
