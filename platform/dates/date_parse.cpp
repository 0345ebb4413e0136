// VarDateFromStr: the numeric date and time forms, read the same way in every
// locale.
#include "platform/core/char_class.h"
#include "platform/dates/ole_date.h"

namespace {

class Reader {
 public:
  explicit Reader(LPCOLESTR text) : p_(text) {}

  bool AtEnd() const { return *p_ == 0; }
  unsigned short Peek() const { return *p_; }
  bool PeekDigit() const { return *p_ >= '0' && *p_ <= '9'; }

  // Skips white space; returns whether there was any.
  bool SkipSpace() {
    LPCOLESTR start = p_;
    while (*p_ != 0 && orv::platform::IsWhiteSpaceUnit(*p_)) ++p_;
    return p_ != start;
  }

  bool Take(unsigned short unit) {
    if (*p_ != unit) return false;
    ++p_;
    return true;
  }

  // Takes the ASCII letter `upper` in either case.
  bool TakeLetter(char upper) {
    if (*p_ != static_cast<unsigned short>(upper) &&
        *p_ != static_cast<unsigned short>(upper + 32)) {
      return false;
    }
    ++p_;
    return true;
  }

  // Reads a run of decimal digits; `*count` gets its length (0: none). The value
  // saturates, so a long run cannot overflow.
  long Number(int* count) {
    long value = 0;
    *count = 0;
    while (PeekDigit()) {
      if (value < 100000000) value = value * 10 + (*p_ - '0');
      ++*count;
      ++p_;
    }
    return value;
  }

  // A fraction after the decimal point, as a value in [0, 1).
  double Fraction() {
    double value = 0.0, scale = 0.1;
    while (PeekDigit()) {
      value += (*p_++ - '0') * scale;
      scale /= 10.0;
    }
    return value;
  }

 private:
  LPCOLESTR p_;
};

struct Parsed {
  bool has_date = false;
  SYSTEMTIME fields{};
  double second_fraction = 0.0;
};

enum class Outcome { kOk, kMismatch, kOverflow };

// yyyy-mm-dd or yyyy/mm/dd. Called at a digit. A well-formed date with a year
// outside the calendar is kOverflow.
Outcome ReadDate(Reader& in, Parsed* out) {
  int digits;
  long year = in.Number(&digits);
  if (digits < 3) return Outcome::kMismatch;
  unsigned short separator = in.Peek();
  if (separator != '-' && separator != '/') return Outcome::kMismatch;
  in.Take(separator);
  long month = in.Number(&digits);
  if (digits < 1 || digits > 2 || !in.Take(separator)) return Outcome::kMismatch;
  long day = in.Number(&digits);
  if (digits < 1 || digits > 2) return Outcome::kMismatch;
  if (month < 1 || month > 12 || day < 1 || day > 31) return Outcome::kMismatch;
  if (year < 100 || year > 9999) return Outcome::kOverflow;
  out->has_date = true;
  out->fields.wYear = static_cast<WORD>(year);
  out->fields.wMonth = static_cast<WORD>(month);
  out->fields.wDay = static_cast<WORD>(day);
  return Outcome::kOk;
}

// hh:mm[:ss[.fff]] [AM|PM]. Called at a digit.
Outcome ReadTime(Reader& in, Parsed* out) {
  int digits;
  long hour = in.Number(&digits);
  if (digits < 1 || digits > 2 || !in.Take(':')) return Outcome::kMismatch;
  long minute = in.Number(&digits);
  if (digits < 1 || digits > 2) return Outcome::kMismatch;
  long second = 0;
  if (in.Take(':')) {
    second = in.Number(&digits);
    if (digits < 1 || digits > 2) return Outcome::kMismatch;
    if (in.Take('.')) {
      if (!in.PeekDigit()) return Outcome::kMismatch;
      out->second_fraction = in.Fraction();
    }
  }
  in.SkipSpace();
  bool pm = in.TakeLetter('P');
  if (pm || in.TakeLetter('A')) {
    if (!in.TakeLetter('M') || hour < 1 || hour > 12) return Outcome::kMismatch;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59) return Outcome::kMismatch;
  out->fields.wHour = static_cast<WORD>(hour);
  out->fields.wMinute = static_cast<WORD>(minute);
  out->fields.wSecond = static_cast<WORD>(second);
  return Outcome::kOk;
}

// Reads the whole text; every path that does not end at its end is a mismatch.
Outcome ReadDateTime(LPCOLESTR text, Parsed* out) {
  Reader in(text);
  in.SkipSpace();
  if (!in.PeekDigit()) return Outcome::kMismatch;
  // A date starts with at least three digits and a separator; a time has one
  // or two digits and a colon.
  Reader probe = in;
  int digits;
  probe.Number(&digits);
  if (probe.Peek() == ':') {
    Outcome time = ReadTime(in, out);
    if (time != Outcome::kOk) return time;
  } else {
    Outcome date = ReadDate(in, out);
    if (date == Outcome::kMismatch) return date;
    // An out-of-range year is reported only when the rest is well formed too.
    bool spaced = in.SkipSpace();
    if (spaced ? in.PeekDigit() : in.Take('T')) {
      if (!in.PeekDigit()) return Outcome::kMismatch;
      Outcome time = ReadTime(in, out);
      if (time != Outcome::kOk) return time;
    }
    if (date == Outcome::kOverflow) {
      in.SkipSpace();
      return in.AtEnd() ? Outcome::kOverflow : Outcome::kMismatch;
    }
  }
  in.SkipSpace();
  return in.AtEnd() ? Outcome::kOk : Outcome::kMismatch;
}

}  // namespace

HRESULT VarDateFromStr(LPCOLESTR text, LCID /*lcid*/, ULONG flags, DATE* out) {
  if (text == nullptr || out == nullptr) return E_INVALIDARG;
  Parsed parsed;
  Outcome outcome = ReadDateTime(text, &parsed);
  if (outcome == Outcome::kOverflow) return DISP_E_OVERFLOW;
  if (outcome != Outcome::kOk) return DISP_E_TYPEMISMATCH;
  SYSTEMTIME fields = parsed.fields;
  if (!parsed.has_date || (flags & VAR_TIMEVALUEONLY)) {
    fields.wYear = 1899;
    fields.wMonth = 12;
    fields.wDay = 30;
  }
  double fraction = parsed.second_fraction;
  if (flags & VAR_DATEVALUEONLY) {
    fields.wHour = fields.wMinute = fields.wSecond = 0;
    fraction = 0.0;
  }
  DATE date;
  // Fails only for a day the month does not have (such as February 30).
  if (!SystemTimeToVariantTime(&fields, &date)) return DISP_E_TYPEMISMATCH;
  double extra = fraction / 86400.0;
  *out = date < 0 ? date - extra : date + extra;
  return S_OK;
}
