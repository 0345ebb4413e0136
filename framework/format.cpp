/*
 * Implements printf-style formatting of a 16-bit format string into a CString. FormatInto copies
 * literal units. At each '%', ReadDirective parses flags, width, precision and size, taking any
 * `*` counts from the argument list, and the conversion letter picks a helper that pulls the
 * matching argument. Numbers are rendered by snprintf under the C locale on the calling thread;
 * characters and strings are padded here by AppendField. Every step advances the same va_list, so
 * the order in which directives consume arguments must match the format.
 */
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
  // Created once per process. If creation fails, the null result makes ScopedCLocale do nothing,
  // and formatting uses the thread's current locale.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

class ScopedCLocale {
 public:
  // Switches only the calling thread to the C locale, so the decimal point is '.' whatever the
  // thread locale is, and restores the previous locale on scope exit.
  ScopedCLocale() : previous_(CLocale() != nullptr ? uselocale(CLocale()) : nullptr) {}
  ~ScopedCLocale() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

// Widens byte by byte, which suits the ASCII output of numeric conversions under the C locale.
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
void AppendNumber(CString& out, const std::string& directive, T value) {
  char buffer[128];
  int n;
  {
    ScopedCLocale c_locale;
    n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
  }
  if (n < 0) return;
  // snprintf returns the full length even when it truncates, so an n of 128 or more triggers a
  // second call into an exactly sized buffer; a negative n appends nothing.
  if (static_cast<size_t>(n) < sizeof buffer) {
    AppendNarrow(out, buffer, static_cast<size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<size_t>(n) + 1);
  {
    ScopedCLocale c_locale;
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
  }
  AppendNarrow(out, big.data(), static_cast<size_t>(n));
}

// One conversion directive, "%[flags][width][.precision][size]conversion",
// with a `*` width or precision already taken from the arguments.
enum class ArgSize { kDefault, kShort, kChar, kLong, kLongLong, kSize, kLongDouble };

struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  ArgSize size = ArgSize::kDefault;
  char16_t conversion = 0;

  bool left() const { return flags.find('-') != std::string::npos; }
  // The narrow printf directive with `length` and `conversion` appended.
  std::string Narrow(const char* length, char conversion_char) const {
    // The size prefix is replaced by the one given; for example, flags "-", width 5, "ll" and 'd'
    // give "%-5lld".
    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    return directive + length + conversion_char;
  }
};

int ReadCount(const char16_t*& p) {
  int value = 0;
  while (*p >= u'0' && *p <= u'9') value = value * 10 + (*p++ - u'0');
  return value;
}

// Longer prefixes come first, so "I64" wins over "I", "hh" over "h" and "ll" over "l"; 'w' counts
// as 'l'.
ArgSize ReadSize(const char16_t*& p) {
  struct Prefix {
    const char16_t* text;
    size_t length;
    ArgSize size;
  };
  static const Prefix kPrefixes[] = {
      {u"I64", 3, ArgSize::kLongLong}, {u"I32", 3, ArgSize::kDefault},
      {u"hh", 2, ArgSize::kChar},      {u"h", 1, ArgSize::kShort},
      {u"ll", 2, ArgSize::kLongLong},  {u"l", 1, ArgSize::kLong},
      {u"w", 1, ArgSize::kLong},       {u"z", 1, ArgSize::kSize},
      {u"j", 1, ArgSize::kSize},       {u"t", 1, ArgSize::kSize},
      {u"I", 1, ArgSize::kSize},       {u"L", 1, ArgSize::kLongDouble}};
  for (const Prefix& prefix : kPrefixes) {
    if (std::char_traits<char16_t>::compare(p, prefix.text, prefix.length) == 0) {
      p += prefix.length;
      return prefix.size;
    }
  }
  return ArgSize::kDefault;
}

// Reads the directive after a '%' at `p`, taking `*` counts from `args`.
Directive ReadDirective(const char16_t*& p, va_list* args) {
  Directive directive;
  while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
    directive.flags.push_back(static_cast<char>(*p++));
  }
  if (*p == u'*') {
    directive.width = va_arg(*args, int);
    // A negative `*` width means left justification with its magnitude, as in printf.
    if (directive.width < 0) {
      directive.flags.push_back('-');
      directive.width = -directive.width;
    }
    ++p;
  } else if (*p >= u'0' && *p <= u'9') {
    directive.width = ReadCount(p);
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      // A negative `*` precision stays negative, which both Narrow and AppendText treat as no
      // precision.
      directive.precision = va_arg(*args, int);
      ++p;
    } else {
      directive.precision = ReadCount(p);
    }
  }
  directive.size = ReadSize(p);
  // A zero here means the string ended inside the directive; FormatInto checks for it.
  directive.conversion = *p;
  return directive;
}

// d i u o x X
void AppendInteger(CString& out, const Directive& directive, va_list* args) {
  // Every wide size reaches snprintf as "ll". A long is widened through long or unsigned long
  // depending on signedness, so %lu of a large value is not sign-extended; size_t is converted to
  // long long.
  char conversion = static_cast<char>(directive.conversion);
  bool is_signed = conversion == 'd' || conversion == 'i';
  switch (directive.size) {
    case ArgSize::kLongLong:
      AppendNumber(out, directive.Narrow("ll", conversion), va_arg(*args, long long));
      return;
    case ArgSize::kLong:
      AppendNumber(out, directive.Narrow("ll", conversion),
                   is_signed ? static_cast<long long>(va_arg(*args, long))
                             : static_cast<long long>(va_arg(*args, unsigned long)));
      return;
    case ArgSize::kSize:
      AppendNumber(out, directive.Narrow("ll", conversion),
                   static_cast<long long>(va_arg(*args, size_t)));
      return;
    default:
      break;
  }
  // Shorter sizes arrive promoted to int, so 'h' and 'hh' narrow the value again; %hhu of 300
  // gives 44.
  int value = va_arg(*args, int);
  if (directive.size == ArgSize::kShort) {
    value = is_signed ? static_cast<short>(value) : static_cast<unsigned short>(value);
  } else if (directive.size == ArgSize::kChar) {
    value = is_signed ? static_cast<signed char>(value) : static_cast<unsigned char>(value);
  }
  AppendNumber(out, directive.Narrow("", conversion), value);
}

// f F e E g G a A
void AppendFloating(CString& out, const Directive& directive, va_list* args) {
  char conversion = static_cast<char>(directive.conversion);
  if (directive.size == ArgSize::kLongDouble) {
    AppendNumber(out, directive.Narrow("L", conversion), va_arg(*args, long double));
  } else {
    AppendNumber(out, directive.Narrow("", conversion), va_arg(*args, double));
  }
}

// c C: one 16-bit unit; with 'h', one narrow character.
void AppendCharacter(CString& out, const Directive& directive, va_list* args) {
  // A char argument arrives promoted to int; 'h' keeps only its low byte.
  unsigned short unit = static_cast<unsigned short>(va_arg(*args, int));
  if (directive.size == ArgSize::kShort) unit = static_cast<unsigned char>(unit);
  AppendField(out, &unit, 1, directive.width, directive.left());
}

// s S: 16-bit text; narrow text (system code page) for 'S' without 'l', or with 'h'.
void AppendText(CString& out, const Directive& directive, va_list* args) {
  // 'S' is narrow unless 'l' or 'w' is given, and 'h' makes either letter narrow; otherwise the
  // argument is 16-bit text.
  bool narrow = (directive.conversion == u'S' && directive.size != ArgSize::kLong) ||
                directive.size == ArgSize::kShort;
  if (narrow) {
    const char* text = va_arg(*args, const char*);
    CString converted(text != nullptr ? text : "(null)");
    int length = converted.GetLength();
    // Precision counts converted units, not source bytes.
    if (directive.precision >= 0 && directive.precision < length) length = directive.precision;
    AppendField(out, converted.GetString(), length, directive.width, directive.left());
    return;
  }
  const unsigned short* text = va_arg(*args, const unsigned short*);
  static const unsigned short kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (text == nullptr) text = kNull;
  int length = 0;
  while ((directive.precision < 0 || length < directive.precision) && text[length] != 0) ++length;
  AppendField(out, text, length, directive.width, directive.left());
}

void AppendVerbatim(CString& out, const char16_t* from, const char16_t* to) {
  for (const char16_t* q = from; q < to; ++q) out.AppendChar(static_cast<unsigned short>(*q));
}

}  // namespace

void FormatInto(CString& out, const char16_t* format, va_list args_in) {
  if (format == nullptr) return;
  va_list args;
  // Works on a copy and never advances args_in itself.
  va_copy(args, args_in);
  const char16_t* p = format;
  while (*p != 0) {
    if (*p != u'%') {
      out.AppendChar(static_cast<unsigned short>(*p++));
      continue;
    }
    const char16_t* start = p++;
    // "%%" gives one '%' and takes no argument.
    if (*p == u'%') {
      out.AppendChar('%');
      ++p;
      continue;
    }
    Directive directive = ReadDirective(p, &args);
    if (directive.conversion == 0) {
      AppendVerbatim(out, start, p);  // a lone '%' directive at the end, as it stands
      break;
    }
    ++p;
    switch (directive.conversion) {
      case u'd': case u'i': case u'u': case u'o': case u'x': case u'X':
        AppendInteger(out, directive, &args);
        break;
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
        AppendFloating(out, directive, &args);
        break;
      case u'p':
        AppendNumber(out, directive.Narrow("", 'p'), va_arg(args, void*));
        break;
      case u'c': case u'C':
        AppendCharacter(out, directive, &args);
        break;
      case u's': case u'S':
        AppendText(out, directive, &args);
        break;
      default:
        // The directive is copied from its '%' as written. Any `*` arguments in it have already
        // been consumed, but the conversion's own argument is not taken.
        AppendVerbatim(out, start, p);  // an unknown conversion, as it stands
        break;
    }
  }
  va_end(args);
}

}  // namespace orv::framework
