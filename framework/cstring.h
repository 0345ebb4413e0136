// CString: the framework's counted string of 16-bit UTF-16 code units.
//
// The text is held in one buffer that always carries a terminating zero after
// its length; the string may also hold zero code units inside its length.
// Copies are deep. Narrow text given to a constructor is in the system code
// page. Upper/lower-casing and white-space trimming follow the platform's one
// rule set (ICU simple case mapping and White_Space, per code unit).
//
// Positions and counts are code units. Out-of-range arguments of Left, Mid,
// Right, Find, Insert and Delete are clamped as the framework always has (a
// negative count gives an empty result, a start past the end finds nothing).
// GetAt/SetAt/operator[] require an index inside the string.
//
// The empty string holds no storage: default construction and moves never
// allocate, and a moved-from string is the empty string.
//
// Conversions to and from UTF-8 are explicit (FromUtf8, ToUtf8, operator<<);
// std::u16string_view and std::u16string give and take copies of the text.
//
// Allocation failure raises CMemoryException. Not thread-safe for concurrent
// writes of one object; distinct objects are independent.
#ifndef ORV_FRAMEWORK_CSTRING_H_
#define ORV_FRAMEWORK_CSTRING_H_

#include <cstdarg>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/allocator.h"
#include "framework/tchar.h"
#include "platform/core/win_types.h"

namespace orv::framework {

// CString's storage allocator: FrameworkAllocator's failure rule, and units a
// resize adds are left unset instead of zeroed (CString writes every unit it
// adds before anything reads it).
template <typename T>
struct UnitAllocator : FrameworkAllocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UnitAllocator<U>;
  };
  UnitAllocator() = default;
  template <typename U>
  UnitAllocator(const UnitAllocator<U>&) {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace orv::framework

typedef unsigned short* BSTR;

class ORV_FRAMEWORK_API CString {
 public:
  CString() noexcept = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept;
  CString(const unsigned short* text);  // null gives the empty string
  CString(const char16_t* text);
  CString(const char* text);  // system code page; null gives the empty string
  CString(const unsigned short* text, int length);
  CString(const char16_t* text, int length);
  explicit CString(char16_t unit, int repeat = 1);
  CString(std::u16string_view text);
  ~CString() = default;

  // `text` decoded from UTF-8, whatever the system code page; each invalid
  // sequence becomes U+FFFD.
  static CString FromUtf8(std::string_view text);
  // `text` decoded from `code_page` (CP_ACP included) in one pass; each
  // invalid sequence becomes U+FFFD; empty for an unsupported code page.
  static CString FromMultiByte(UINT code_page, std::string_view text);
  // The text in UTF-8; a lone surrogate becomes U+FFFD.
  std::string ToUtf8() const;
  // A copy of the text as a standard string.
  std::u16string ToU16String() const;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const unsigned short* text);
  CString& operator=(const char16_t* text);
  CString& operator=(const char* text);
  CString& operator=(char16_t unit);

  int GetLength() const { return data_.empty() ? 0 : static_cast<int>(data_.size()) - 1; }
  bool IsEmpty() const { return data_.size() <= 1; }
  void Empty();
  unsigned short GetAt(int index) const { return GetString()[index]; }
  unsigned short operator[](int index) const { return GetString()[index]; }
  void SetAt(int index, unsigned short unit) { data_[static_cast<size_t>(index)] = unit; }
  // The zero-terminated text; valid until the string is next changed.
  const unsigned short* GetString() const { return data_.empty() ? kEmpty : data_.data(); }

  // Writable storage of at least `min_length` units plus a terminator. Call
  // ReleaseBuffer(length) afterwards; -1 takes the text up to its first zero.
  // Units past the old length are zero.
  unsigned short* GetBuffer(int min_length = 0);
  // Writable storage of exactly `length` units plus a terminator; the text
  // keeps its first units, units past the old length are not set.
  unsigned short* GetBufferSetLength(int length);
  void ReleaseBuffer(int new_length = -1);

  void SetString(const unsigned short* text, int length);
  CString& Append(const unsigned short* text, int length);
  CString& operator+=(const CString& text);
  CString& operator+=(const unsigned short* text);
  CString& operator+=(const char16_t* text);
  CString& operator+=(char16_t unit);
  void AppendChar(unsigned short unit);

  int Compare(const CString& other) const;
  int Compare(const char16_t* other) const;
  int CompareNoCase(const CString& other) const;
  int CompareNoCase(const char16_t* other) const;

  int Find(unsigned short unit, int start = 0) const;
  int Find(const CString& sub, int start = 0) const;
  int Find(const char16_t* sub, int start = 0) const;
  int ReverseFind(unsigned short unit) const;
  int FindOneOf(const CString& units) const;

  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  // Replaces every non-overlapping occurrence, left to right in one pass;
  // returns the number replaced. An empty `old_text` replaces nothing.
  int Replace(const CString& old_text, const CString& new_text);
  int Replace(unsigned short old_unit, unsigned short new_unit);
  int Remove(unsigned short unit);
  int Insert(int index, const CString& text);
  int Insert(int index, unsigned short unit);
  int Delete(int index, int count = 1);

  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim(unsigned short unit);
  CString& TrimLeft(unsigned short unit);
  CString& TrimRight(unsigned short unit);
  CString& TrimLeft(const CString& units);
  CString& TrimRight(const CString& units);
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  // printf-style formatting into 16-bit text. %s and %ls take 16-bit text
  // (const unsigned short* or const char16_t*), %hs and %S narrow text in the
  // system code page, %c/%lc a 16-bit unit; integers take the usual length
  // modifiers (h, l, ll, I64, z). Floating point ignores the process locale:
  // the decimal point is always '.'. A null string argument prints "(null)".
  void Format(const char16_t* format, ...);
  void FormatV(const char16_t* format, va_list args);
  void AppendFormat(const char16_t* format, ...);

  // A new BSTR holding the text (release with SysFreeString).
  BSTR AllocSysString() const;

 private:
  static constexpr unsigned short kEmpty[1] = {0};

  void Assign(const unsigned short* text, size_t length);
  // Makes the storage hold at least the terminator.
  void Terminate();

  // Empty, or the text followed by a zero unit.
  std::vector<unsigned short, orv::framework::UnitAllocator<unsigned short>> data_;
};

ORV_FRAMEWORK_API bool operator==(const CString& a, const CString& b);
ORV_FRAMEWORK_API bool operator==(const CString& a, const char16_t* b);
ORV_FRAMEWORK_API bool operator==(const CString& a, const unsigned short* b);
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char16_t* b) { return !(a == b); }
inline bool operator!=(const CString& a, const unsigned short* b) { return !(a == b); }
ORV_FRAMEWORK_API bool operator<(const CString& a, const CString& b);
inline bool operator>(const CString& a, const CString& b) { return b < a; }
ORV_FRAMEWORK_API CString operator+(const CString& a, const CString& b);
ORV_FRAMEWORK_API CString operator+(const CString& a, const char16_t* b);
ORV_FRAMEWORK_API CString operator+(const char16_t* a, const CString& b);
ORV_FRAMEWORK_API CString operator+(const CString& a, char16_t b);

// Writes the text in UTF-8.
ORV_FRAMEWORK_API std::ostream& operator<<(std::ostream& os, const CString& text);

#endif  // ORV_FRAMEWORK_CSTRING_H_
