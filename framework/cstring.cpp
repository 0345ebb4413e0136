/*
 * Implements CString over one vector of 16-bit units that is either empty or the text followed by
 * a zero unit, so GetLength is the size minus one and GetString falls back to a static zero when
 * the vector is empty. Constructors and Assign build storage and swap or write it in place;
 * editing methods resize that same vector and rewrite the terminator after each change. Routines
 * that take a pointer or string which may lie inside this string copy it first. Narrow text goes
 * through the platform converters, formatting through FormatInto, and casing and white space
 * through the platform's per-unit rules.
 */
#include "framework/cstring.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "framework/exceptions.h"
#include "framework/format.h"
#include "platform/core/automation.h"
#include "platform/core/char_class.h"
#include "platform/core/code_page.h"
#include "platform/core/unit_length.h"

namespace {

using orv::platform::UnitLength;

// Copies char16_t text into 16-bit units (distinct types: never aliased).
template <typename Out>
void CopyUnits(const char16_t* text, size_t length, Out out) {
  // Widens each unit by cast; the caller must give room for length units at out.
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned short>(text[i]);
}

// Compares unit by unit over the shorter length, and then the shorter string is less: "abc"
// against "ab" matches for two units, and 3 > 2 gives 1. With no_case, both units are upper-mapped
// first. Only -1, 0 or 1 is returned.
int CompareUnits(const unsigned short* a, size_t na, const unsigned short* b, size_t nb,
                 bool no_case) {
  size_t n = std::min(na, nb);
  for (size_t i = 0; i < n; ++i) {
    unsigned short x = a[i], y = b[i];
    if (no_case) {
      x = orv::platform::ToUpperUnit(x);
      y = orv::platform::ToUpperUnit(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (na == nb) return 0;
  return na < nb ? -1 : 1;
}

}  // namespace

// The vector's storage moves across without allocating, and clearing leaves other with no units,
// so its GetLength is 0.
CString::CString(CString&& other) noexcept : data_(std::move(other.data_)) {
  other.data_.clear();  // a moved-from vector is unspecified; ours is empty
}

CString::CString(const unsigned short* text) {
  // UnitLength counts up to the first zero, so this form cannot carry zero units inside the text.
  if (text != nullptr) Assign(text, UnitLength(text));
}

CString::CString(const char16_t* text) {
  if (text == nullptr) return;
  size_t n = UnitLength(text);
  // Every unit, terminator included, is written below: UnitAllocator leaves the units a resize
  // adds unset.
  data_.resize(n + 1);
  CopyUnits(text, n, data_.begin());
  data_[n] = 0;
}

CString::CString(const char* text) {
  // Decoding goes through FromMultiByte with the system code page, and the result is moved in.
  if (text != nullptr) *this = FromMultiByte(CP_ACP, std::string_view(text));
}

// Converts into a first guess of one unit per byte. A converter result larger than the room given
// is taken as the count needed, and the storage grows to it for a second conversion. A negative
// result gives the empty string. For example, "plain" fits in 5 units on the first pass.
CString CString::FromMultiByte(UINT code_page, std::string_view text) {
  CString result;
  size_t length = text.size();
  if (length == 0) return result;
  // The bound keeps the length, plus the terminator, inside the int range that GetBufferSetLength
  // takes.
  if (length > static_cast<size_t>(INT32_MAX) - 1) AfxThrowMemoryException();
  // One pass straight into the storage: a unit per byte is the room every
  // supported code page needs for well-formed text; more only when the
  // converter asks for it.
  unsigned short* units = result.GetBufferSetLength(static_cast<int>(length));
  long long n = orv::platform::MultiByteToWideBuffer(code_page, text.data(), length, units, length);
  if (n > static_cast<long long>(length)) {
    if (n > INT32_MAX - 1) AfxThrowMemoryException();
    units = result.GetBufferSetLength(static_cast<int>(n));
    n = orv::platform::MultiByteToWideBuffer(code_page, text.data(), length, units,
                                             static_cast<size_t>(n));
  }
  // Cuts the storage to the units actually written, which drops any unused part of the first
  // guess.
  result.ReleaseBuffer(n < 0 ? 0 : static_cast<int>(n));
  return result;
}

CString CString::FromUtf8(std::string_view text) { return FromMultiByte(CP_UTF8, text); }

std::string CString::ToUtf8() const {
  std::string out;
  // The length is passed explicitly, so zero units inside the text are converted too.
  orv::platform::WideToMultiByte(CP_UTF8, GetString(), static_cast<size_t>(GetLength()), out);
  return out;
}

std::u16string CString::ToU16String() const {
  const unsigned short* units = GetString();
  // Copies GetLength units, so zero units inside the text are kept.
  std::u16string out(static_cast<size_t>(GetLength()), u'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(units[i]);
  return out;
}

std::ostream& operator<<(std::ostream& os, const CString& text) { return os << text.ToUtf8(); }

CString::CString(const unsigned short* text, int length) {
  if (text != nullptr && length > 0) Assign(text, static_cast<size_t>(length));
}

CString::CString(const char16_t* text, int length) {
  if (text == nullptr || length <= 0) return;
  data_.resize(static_cast<size_t>(length) + 1);
  CopyUnits(text, static_cast<size_t>(length), data_.begin());
  data_[static_cast<size_t>(length)] = 0;
}

CString::CString(char16_t unit, int repeat) {
  if (repeat <= 0) return;
  // Fills repeat + 1 units and then turns the last one into the terminator: ('x', 3) gives x, x,
  // x, 0.
  data_.assign(static_cast<size_t>(repeat) + 1, static_cast<unsigned short>(unit));
  data_.back() = 0;
}

CString::CString(std::u16string_view text) : CString(text.data(), static_cast<int>(text.size())) {}

CString& CString::operator=(CString&& other) noexcept {
  // The self-check stops a self-move from clearing the string; after the swap, clear leaves other
  // with length 0.
  if (this != &other) {
    data_.swap(other.data_);
    other.data_.clear();
  }
  return *this;
}

CString& CString::operator=(const unsigned short* text) {
  if (text == nullptr) {
    Empty();
  } else {
    CString copy(text);  // `text` may point into this string
    *this = std::move(copy);
  }
  return *this;
}

CString& CString::operator=(const char16_t* text) { return *this = CString(text); }
CString& CString::operator=(const char* text) { return *this = CString(text); }
CString& CString::operator=(char16_t unit) { return *this = CString(unit, 1); }

// Builds the new vector before swapping, so text may point into the current storage. text must
// hold length units.
void CString::Assign(const unsigned short* text, size_t length) {
  std::vector<unsigned short, orv::framework::UnitAllocator<unsigned short>> next(length + 1);
  std::copy(text, text + length, next.begin());
  next[length] = 0;
  data_.swap(next);
}

void CString::Empty() { data_.clear(); }

// Gives the empty state a terminator, so writers can use back() and index data_ safely.
void CString::Terminate() {
  if (data_.empty()) data_.push_back(0);
}

// Grows only, to min_length + 1 units with an explicit fill of 0, so new units are zero despite
// the allocator. An empty string asking for 4 units gets 5 zero units.
unsigned short* CString::GetBuffer(int min_length) {
  Terminate();
  size_t length = static_cast<size_t>(GetLength());
  if (min_length > 0 && static_cast<size_t>(min_length) > length) {
    data_.resize(static_cast<size_t>(min_length) + 1, 0);
  }
  return data_.data();
}

// Grows or shrinks to exactly length units; a negative length is taken as 0. Units added here are
// left unset, so "hi" at length 3 keeps h and i and has an unset third unit before the terminator.
unsigned short* CString::GetBufferSetLength(int length) {
  if (length < 0) length = 0;
  data_.resize(static_cast<size_t>(length) + 1);
  data_[static_cast<size_t>(length)] = 0;
  return data_.data();
}

// With a negative length, takes the text up to the first zero within the storage; otherwise clamps
// the length to the storage. After GetBuffer(4) and writing "hi", 0, this gives length 2.
void CString::ReleaseBuffer(int new_length) {
  Terminate();
  size_t capacity = data_.size() - 1;
  size_t length;
  if (new_length < 0) {
    length = 0;
    while (length < capacity && data_[length] != 0) ++length;
  } else {
    length = std::min(static_cast<size_t>(new_length), capacity);
  }
  data_.resize(length + 1);
  data_[length] = 0;
}

void CString::SetString(const unsigned short* text, int length) {
  if (text == nullptr || length <= 0) {
    Empty();
    return;
  }
  // Goes through a temporary, so text may point into this string.
  CString copy(text, length);
  *this = std::move(copy);
}

// A source inside this string's storage could be moved by the resize below, so it is copied first
// and the append repeats from the copy. Otherwise, for 3 old units plus 2, the size becomes 6, the
// text lands at 3 and 4, and the terminator at 5.
CString& CString::Append(const unsigned short* text, int length) {
  if (text == nullptr || length <= 0) return *this;
  size_t old = static_cast<size_t>(GetLength());
  if (text >= data_.data() && text < data_.data() + data_.size()) {
    CString copy(text, length);
    return Append(copy.GetString(), length);
  }
  data_.resize(old + static_cast<size_t>(length) + 1);
  std::copy(text, text + length, data_.begin() + static_cast<std::ptrdiff_t>(old));
  data_.back() = 0;
  return *this;
}

CString& CString::operator+=(const CString& text) {
  // Appending the string to itself copies it first; a string of 7 units becomes 14.
  if (&text == this) {
    CString copy(text);
    return Append(copy.GetString(), copy.GetLength());
  }
  return Append(text.GetString(), text.GetLength());
}

CString& CString::operator+=(const unsigned short* text) {
  if (text == nullptr) return *this;
  return Append(text, static_cast<int>(UnitLength(text)));
}

CString& CString::operator+=(const char16_t* text) { return *this += CString(text); }

CString& CString::operator+=(char16_t unit) {
  AppendChar(static_cast<unsigned short>(unit));
  return *this;
}

// Overwrites the terminator with the unit and pushes a new terminator: "ab", 0 becomes "abc", 0.
void CString::AppendChar(unsigned short unit) {
  Terminate();
  data_.back() = unit;
  data_.push_back(0);
}

int CString::Compare(const CString& other) const {
  return CompareUnits(GetString(), static_cast<size_t>(GetLength()), other.GetString(),
                      static_cast<size_t>(other.GetLength()), false);
}

int CString::Compare(const char16_t* other) const { return Compare(CString(other)); }

int CString::CompareNoCase(const CString& other) const {
  return CompareUnits(GetString(), static_cast<size_t>(GetLength()), other.GetString(),
                      static_cast<size_t>(other.GetLength()), true);
}

int CString::CompareNoCase(const char16_t* other) const { return CompareNoCase(CString(other)); }

// A negative start counts from 0, and a start at or past the end finds nothing.
int CString::Find(unsigned short unit, int start) const {
  int length = GetLength();
  if (start < 0) start = 0;
  for (int i = start; i < length; ++i) {
    if (data_[static_cast<size_t>(i)] == unit) return i;
  }
  return -1;
}

// A start past the end, or a substring longer than what remains, gives -1. An empty substring is
// found at start. The search stops before the terminator: "lo" in "hello" is found at 3.
int CString::Find(const CString& sub, int start) const {
  int length = GetLength();
  int n = sub.GetLength();
  if (start < 0) start = 0;
  if (start > length || n > length - start) return -1;
  if (n == 0) return start;
  auto begin = data_.begin() + start;
  auto end = data_.begin() + length;
  auto it = std::search(begin, end, sub.data_.begin(), sub.data_.begin() + n);
  return it == end ? -1 : static_cast<int>(it - data_.begin());
}

int CString::Find(const char16_t* sub, int start) const { return Find(CString(sub), start); }

// Scans back from the last unit, so the highest matching index wins.
int CString::ReverseFind(unsigned short unit) const {
  for (int i = GetLength() - 1; i >= 0; --i) {
    if (data_[static_cast<size_t>(i)] == unit) return i;
  }
  return -1;
}

// Returns the first index whose unit appears anywhere in units, searching units once for each
// position.
int CString::FindOneOf(const CString& units) const {
  for (int i = 0; i < GetLength(); ++i) {
    if (units.Find(data_[static_cast<size_t>(i)]) >= 0) return i;
  }
  return -1;
}

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  // Clamps the count to the length.
  return CString(GetString(), std::min(count, GetLength()));
}

// Passing the whole length as count is enough, because Mid clamps it to what remains.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  int length = GetLength();
  // Only first is clamped to 0 and count stays as given: Mid(-2, 2) on "hello" gives "he".
  if (first < 0) first = 0;
  if (count < 0 || first >= length) return CString();
  if (count > length - first) count = length - first;
  return CString(GetString() + first, count);
}

CString CString::Right(int count) const {
  int length = GetLength();
  if (count <= 0) return CString();
  if (count > length) count = length;
  // Takes the last count units: Right(3) on "hello" starts at 5 - 3 = 2 and gives "llo".
  return CString(GetString() + (length - count), count);
}

// Builds the result from the spans between matches and resumes after each match, so matches never
// overlap and inserted text is never searched. "aaa" with "aa" to "b" matches at 0; pos becomes 2,
// the loop stops because 2 > 3 - 2, and the tail "a" gives "ba" with a count of 1. With no match,
// the string is left untouched.
int CString::Replace(const CString& old_text, const CString& new_text) {
  int n = old_text.GetLength();
  if (n == 0) return 0;
  int found = 0;
  CString result;
  int pos = 0;
  int length = GetLength();
  while (pos <= length - n) {
    int at = Find(old_text, pos);
    if (at < 0) break;
    result.Append(GetString() + pos, at - pos);
    result.Append(new_text.GetString(), new_text.GetLength());
    pos = at + n;
    ++found;
  }
  if (found == 0) return 0;
  result.Append(GetString() + pos, length - pos);
  *this = std::move(result);
  return found;
}

// Rewrites matching units in place without reallocating and counts them.
int CString::Replace(unsigned short old_unit, unsigned short new_unit) {
  int found = 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (data_[static_cast<size_t>(i)] == old_unit) {
      data_[static_cast<size_t>(i)] = new_unit;
      ++found;
    }
  }
  return found;
}

// std::remove packs the kept units to the front, and the vector is then cut after them with a new
// terminator. "a-b-c" keeps 3 units and returns 2. An empty string ends with a lone terminator.
int CString::Remove(unsigned short unit) {
  size_t length = static_cast<size_t>(GetLength());
  auto end = std::remove(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(length), unit);
  size_t kept = static_cast<size_t>(end - data_.begin());
  data_.resize(kept + 1);
  data_[kept] = 0;
  return static_cast<int>(length - kept);
}

// Clamps index into 0..length and copies text first, so inserting a string into itself works.
// Every unit of the copy but its terminator goes in before index. The new length is returned;
// empty text returns the old length.
int CString::Insert(int index, const CString& text) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (index > length) index = length;
  CString copy(text);
  if (copy.IsEmpty()) return length;
  Terminate();
  data_.insert(data_.begin() + index, copy.data_.begin(), copy.data_.end() - 1);
  return GetLength();
}

int CString::Insert(int index, unsigned short unit) {
  return Insert(index, CString(&unit, 1));
}

// Clamps the index and count and erases in one step; "aXYbc" with Delete(0, 3) gives "bc". Cases
// that do nothing return the current length.
int CString::Delete(int index, int count) {
  int length = GetLength();
  if (index < 0) index = 0;
  if (count <= 0 || index >= length) return length;
  if (count > length - index) count = length - index;
  data_.erase(data_.begin() + index, data_.begin() + index + count);
  return GetLength();
}

namespace {

// Counts the leading units that match pred, never including the terminator, and erases them in one
// step. Empty storage is left as it is.
template <typename Pred>
void TrimLeftWhile(std::vector<unsigned short, orv::framework::UnitAllocator<unsigned short>>& data,
                   Pred pred) {
  if (data.empty()) return;
  size_t length = data.size() - 1;
  size_t i = 0;
  while (i < length && pred(data[i])) ++i;
  if (i > 0) data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(i));
}

// Steps the end back over matching units and writes the terminator at the new end.
template <typename Pred>
void TrimRightWhile(std::vector<unsigned short, orv::framework::UnitAllocator<unsigned short>>& data,
                    Pred pred) {
  if (data.empty()) return;
  size_t length = data.size() - 1;
  while (length > 0 && pred(data[length - 1])) --length;
  data.resize(length + 1);
  data[length] = 0;
}

}  // namespace

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() {
  TrimLeftWhile(data_, orv::platform::IsWhiteSpaceUnit);
  return *this;
}
CString& CString::TrimRight() {
  TrimRightWhile(data_, orv::platform::IsWhiteSpaceUnit);
  return *this;
}
CString& CString::Trim(unsigned short unit) { return TrimRight(unit).TrimLeft(unit); }
CString& CString::TrimLeft(unsigned short unit) {
  TrimLeftWhile(data_, [unit](unsigned short u) { return u == unit; });
  return *this;
}
CString& CString::TrimRight(unsigned short unit) {
  TrimRightWhile(data_, [unit](unsigned short u) { return u == unit; });
  return *this;
}
CString& CString::TrimLeft(const CString& units) {
  // A unit is trimmed when it occurs anywhere in units.
  TrimLeftWhile(data_, [&units](unsigned short u) { return units.Find(u) >= 0; });
  return *this;
}
CString& CString::TrimRight(const CString& units) {
  TrimRightWhile(data_, [&units](unsigned short u) { return units.Find(u) >= 0; });
  return *this;
}

CString& CString::MakeUpper() {
  // The test i + 1 < size skips the terminator and does nothing on empty storage.
  for (size_t i = 0; i + 1 < data_.size(); ++i) data_[i] = orv::platform::ToUpperUnit(data_[i]);
  return *this;
}

CString& CString::MakeLower() {
  for (size_t i = 0; i + 1 < data_.size(); ++i) data_[i] = orv::platform::ToLowerUnit(data_[i]);
  return *this;
}

CString& CString::MakeReverse() {
  // Reverses every unit but the terminator.
  if (!data_.empty()) std::reverse(data_.begin(), data_.end() - 1);
  return *this;
}

void CString::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

// Formats into a separate string and moves it in only at the end, so arguments may point into this
// string's own text.
void CString::FormatV(const char16_t* format, va_list args) {
  CString result;
  orv::framework::FormatInto(result, format, args);
  *this = std::move(result);
}

// The formatted tail is built and va_end is called before the append.
void CString::AppendFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  CString tail;
  orv::framework::FormatInto(tail, format, args);
  va_end(args);
  *this += tail;
}

BSTR CString::AllocSysString() const {
  // The explicit length keeps zero units inside the text; a null result throws the memory
  // exception.
  BSTR text = SysAllocStringLen(GetString(), static_cast<UINT>(GetLength()));
  if (text == nullptr) AfxThrowMemoryException();
  return text;
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
// Walks a's units. A zero in b before n means b is shorter, and otherwise b must end exactly at n.
// "ab" against u"abc" passes the loop but fails because b[2] is not zero. A string holding a zero
// unit never equals b.
bool operator==(const CString& a, const char16_t* b) {
  const unsigned short* p = a.GetString();
  int n = a.GetLength();
  if (b == nullptr) return n == 0;
  for (int i = 0; i < n; ++i) {
    if (b[i] == 0 || p[i] != static_cast<unsigned short>(b[i])) return false;
  }
  return b[n] == 0;
}
bool operator==(const CString& a, const unsigned short* b) {
  // A null pointer equals only the empty string.
  if (b == nullptr) return a.IsEmpty();
  return a == CString(b);
}
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}
CString operator+(const CString& a, const char16_t* b) { return a + CString(b); }
CString operator+(const char16_t* a, const CString& b) { return CString(a) + b; }
// Adds a single unit, the same as AppendChar.
CString operator+(const CString& a, char16_t b) {
  CString result(a);
  result += b;
  return result;
}
