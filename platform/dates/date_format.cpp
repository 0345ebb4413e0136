// wcsftime-style date text with fixed English names.
#include "platform/dates/date_format.h"

namespace orv::platform {

namespace {

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January); Name guards every index.
const char* const kDayAbbrev[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayName[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
const char* const kMonthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthName[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

// Bounded output: counts what does not fit instead of writing it.
class Output {
 public:
  // length_ counts every unit requested, stored or not, so Finish can tell whether the text and
  // its terminator fit.
  Output(unsigned short* out, size_t capacity) : out_(out), capacity_(capacity) {}

  void Put(unsigned short unit) {
    // Stores a unit only while a slot is left for the terminator: with capacity 5, only indices 0
    // to 3 are written.
    if (length_ + 1 < capacity_) out_[length_] = unit;
    ++length_;
  }
  void Put(const char* text) {
    while (*text != 0) Put(static_cast<unsigned char>(*text++));
  }
  // `value` in decimal, at least `width` characters, padded with `pad` after
  // the sign, as printf's "%0*d" does.
  void Number(long value, int width, char pad = '0') {
    char digits[24];
    int count = 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative long still gets its
    // absolute value.
    unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The do-while writes "0" for zero; digits are collected last first and put out in reverse
    // below.
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    // The sign counts toward the width. With zero padding it comes before the zeros (-5 at width 3
    // gives "-05"); with space padding it comes after the spaces (" -5").
    if (value < 0) {
      if (pad == '0') Put('-');
      --width;
    }
    for (int i = count; i < width; ++i) Put(static_cast<unsigned char>(pad));
    if (value < 0 && pad != '0') Put('-');
    while (count > 0) Put(static_cast<unsigned char>(digits[--count]));
  }
  // Terminates the text; the length, or 0 when it did not fit.
  size_t Finish() {
    // Capacity 4 for "2024" gives 5 > 4 and returns 0, while capacity 5 returns 4; with capacity 0
    // nothing is ever written.
    if (capacity_ == 0 || length_ + 1 > capacity_) return 0;
    out_[length_] = 0;
    return length_;
  }

 private:
  unsigned short* out_;
  size_t capacity_;
  size_t length_ = 0;
};

const char* Name(const char* const* table, int count, int index) {
  return index >= 0 && index < count ? table[index] : "?";
}

// Declared ahead because composite conversions such as %F call back into Expand.
void Expand(Output& out, const char16_t* format, const std::tm& t);

void Conversion(Output& out, char16_t conversion, const std::tm& t) {
  // Widened to long before 1900 is added to the int field.
  long year = static_cast<long>(t.tm_year) + 1900;
  switch (conversion) {
    case u'Y':
      out.Number(year, 4);
      break;
    case u'y':
      // Keeps %y in 0..99 for negative years: year -5 gives -5 % 100 = -5, then +100 and % 100
      // give 95.
      out.Number((year % 100 + 100) % 100, 2);
      break;
    case u'C':
      // Division truncates toward zero, so 2024 gives 20 and year 100 gives 01.
      out.Number(year / 100, 2);
      break;
    case u'm':
      out.Number(static_cast<long>(t.tm_mon) + 1, 2);
      break;
    case u'd':
      out.Number(t.tm_mday, 2);
      break;
    case u'e':
      out.Number(t.tm_mday, 2, ' ');
      break;
    case u'H':
      out.Number(t.tm_hour, 2);
      break;
    case u'I':
      // Maps hours 0 and 12 to 12 and 13 to 1.
      out.Number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2);
      break;
    case u'M':
      out.Number(t.tm_min, 2);
      break;
    case u'S':
      out.Number(t.tm_sec, 2);
      break;
    case u'j':
      out.Number(static_cast<long>(t.tm_yday) + 1, 3);
      break;
    case u'w':
      out.Number(t.tm_wday, 1);
      break;
    case u'u':
      // Sunday is 7 here; the other days keep 1 to 6.
      out.Number(t.tm_wday == 0 ? 7 : t.tm_wday, 1);
      break;
    case u'p':
      // Any hour below 12, negatives included, is AM.
      out.Put(t.tm_hour < 12 ? "AM" : "PM");
      break;
    case u'a':
      out.Put(Name(kDayAbbrev, 7, t.tm_wday));
      break;
    case u'A':
      out.Put(Name(kDayName, 7, t.tm_wday));
      break;
    case u'b':
    case u'h':
      out.Put(Name(kMonthAbbrev, 12, t.tm_mon));
      break;
    case u'B':
      out.Put(Name(kMonthName, 12, t.tm_mon));
      break;
    case u'F':
      // Composite forms expand into the same Output, so their units count against the same
      // capacity.
      Expand(out, u"%Y-%m-%d", t);
      break;
    case u'T':
    case u'X':
      Expand(out, u"%H:%M:%S", t);
      break;
    case u'R':
      Expand(out, u"%H:%M", t);
      break;
    case u'D':
    case u'x':
      Expand(out, u"%m/%d/%y", t);
      break;
    case u'c':
      Expand(out, u"%a %b %e %H:%M:%S %Y", t);
      break;
    case u'n':
      out.Put('\n');
      break;
    case u't':
      out.Put('\t');
      break;
    case u'%':
      out.Put('%');
      break;
    default:
      // An unknown conversion such as %q is copied as the two units "%q".
      out.Put('%');
      out.Put(static_cast<unsigned short>(conversion));
      break;
  }
}

void Expand(Output& out, const char16_t* format, const std::tm& t) {
  for (const char16_t* p = format; *p != 0; ++p) {
    if (*p != u'%') {
      out.Put(static_cast<unsigned short>(*p));
    } else if (p[1] == 0) {
      out.Put('%');  // a lone '%' at the end stays as it is
    } else {
      // *++p moves onto the conversion character, and the loop's ++p then steps past it.
      Conversion(out, *++p, t);
    }
  }
}

}  // namespace

// Fields are copied without range checks: wMonth 0 gives tm_mon -1, which the formatter's name
// tables show as "?", and wDayOfYear 60 gives tm_yday 59.
std::tm TmFromUdate(const UDATE& date) {
  std::tm t{};
  t.tm_sec = date.st.wSecond;
  t.tm_min = date.st.wMinute;
  t.tm_hour = date.st.wHour;
  t.tm_mday = date.st.wDay;
  t.tm_mon = date.st.wMonth - 1;
  t.tm_year = date.st.wYear - 1900;
  t.tm_wday = date.st.wDayOfWeek;
  t.tm_yday = date.wDayOfYear - 1;
  t.tm_isdst = 0;
  return t;
}

size_t FormatTime(unsigned short* out, size_t capacity, const char16_t* format,
                  const std::tm& time) {
  // Nothing is written for a null buffer or format.
  if (out == nullptr || format == nullptr) return 0;
  Output output(out, capacity);
  Expand(output, format, time);
  return output.Finish();
}

}  // namespace orv::platform
