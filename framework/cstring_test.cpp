/*
 * Tests CString with gtest, replacing the global operator new with a per-thread counter so one
 * test can show that moves and empty strings allocate nothing. Other tests cover UTF-8 round trips
 * with invalid sequences and lone surrogates, construction from each text form, zero units inside
 * the text, comparison, argument clamping in substrings and searches, single-pass Replace, Unicode
 * trim and case rules, in-place edits, buffer access, printf-style Format, and formatting under a
 * locale that uses a decimal comma.
 */
#include "framework/cstring.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "testing/cstring_printer.h"

// Counts this thread's allocations, so that a test can tell an operation
// that allocates from one that does not.
namespace {
// thread_local keeps allocations made on other threads out of the count.
thread_local long t_allocations = 0;
}  // namespace

void* operator new(size_t size) {
  ++t_allocations;
  // A size of 0 is raised to 1 so that malloc returns a distinct pointer; on failure this throws,
  // as operator new must.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
// Every replacement new gets its memory from malloc, so each delete frees it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(CString, MovesAndEmptyStringsNeverAllocate) {
  CString text(u"some text that is moved");
  const unsigned short* storage = text.GetString();
  // Everything from here to the check must allocate nothing, including the copy of an empty string
  // and Empty.
  long before = t_allocations;
  CString moved(std::move(text));
  CString assigned;
  assigned = std::move(moved);
  CString empty;
  CString copy_of_empty(empty);
  moved.Empty();
  EXPECT_EQ(t_allocations, before);
  // The same pointer after two moves shows that the buffer itself moved.
  EXPECT_EQ(assigned.GetString(), storage) << "the storage itself moves";
  for (const CString* gone : {&text, &moved, &empty, &copy_of_empty}) {
    EXPECT_TRUE(gone->IsEmpty());
    EXPECT_EQ(gone->GetLength(), 0);
    EXPECT_EQ(gone->GetString()[0], 0);
  }
  // A moved-from string is a string like any other.
  text += u"again";
  text.AppendChar('!');
  moved.Insert(0, CString(u"in"));
  EXPECT_EQ(text, u"again!");
  EXPECT_EQ(moved, u"in");
  CString trimmed;
  // Trimming, reversing and upper-casing an empty string all leave it empty.
  EXPECT_EQ(trimmed.Trim().MakeReverse().MakeUpper(), u"");
  // Even the empty string must give writable storage holding a terminator.
  EXPECT_EQ(trimmed.GetBuffer(0)[0], 0);
  trimmed.ReleaseBuffer();
  EXPECT_TRUE(trimmed.IsEmpty());
}

TEST(CString, Utf8BothWaysWhateverTheSystemCodePage) {
  const struct {
    std::string_view utf8;
    std::u16string_view units;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\xE4\xB8\xAD\xC3\xA9", u"\u4E2D\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
  };
  // Each case is decoded, read back as units, re-encoded, and built directly from the units; one
  // case carries a zero unit.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    CString text = CString::FromUtf8(c.utf8);
    EXPECT_EQ(text.ToU16String(), c.units);
    EXPECT_EQ(text.ToUtf8(), c.utf8);
    EXPECT_EQ(CString(c.units), text);
  }
  // Each invalid sequence becomes one U+FFFD on the way in, as does a lone
  // surrogate on the way out.
  EXPECT_EQ(CString::FromUtf8("a\xFF\xE4\xB8z").ToU16String(), u"a\uFFFD\uFFFDz");
  const unsigned short lone[] = {'x', 0xD800, 'y'};
  // The lone high surrogate comes out as the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(CString(lone, 3).ToUtf8(), "x\xEF\xBF\xBDy");
  std::ostringstream os;
  os << CString(u"\u4E2D=") << 1;
  EXPECT_EQ(os.str(), "\xE4\xB8\xAD=1");
}

TEST(CString, GenericTextNamesMakeSixteenBitText) {
  LPCTSTR literal = _T("text");
  const TCHAR other[] = TEXT("other");
  CString joined = CString(literal) + other;
  EXPECT_EQ(joined, u"textother");
  LPCWSTR units = joined.GetString();
  EXPECT_EQ(units[4], 'o');
  static_assert(sizeof(TCHAR) == 2 && sizeof(WCHAR) == 2, "16-bit text");
}

TEST(CString, ConstructsFromEveryTextForm) {
  const unsigned short units[] = {'a', 'b', 0};
  EXPECT_EQ(CString(units), u"ab");
  EXPECT_EQ(CString(u"ab"), u"ab");
  EXPECT_EQ(CString("ab"), u"ab");
  EXPECT_EQ(CString(units, 1), u"a");
  EXPECT_EQ(CString(static_cast<const unsigned short*>(nullptr)), u"");
  EXPECT_EQ(CString(static_cast<const char*>(nullptr)), u"");
  EXPECT_EQ(CString(u'x', 3), u"xxx");
  // Narrow text is in the system code page (UTF-8 unless ORV_ACP says otherwise).
  if (getenv("ORV_ACP") == nullptr) {
    EXPECT_EQ(CString("\xE4\xB8\xAD"), u"\u4E2D");
  }
}

TEST(CString, HoldsZeroUnitsInsideItsLength) {
  const unsigned short units[] = {'a', 0, 'b'};
  CString s(units, 3);
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(s[2], 'b');
  // The zero unit inside makes the length 3, so s is not "a".
  EXPECT_NE(s, CString(u"a"));
}

TEST(CString, ComparesByUnitsAndWithoutCase) {
  EXPECT_LT(CString(u"abc").Compare(u"abd"), 0);
  EXPECT_GT(CString(u"abc").Compare(u"ab"), 0);
  EXPECT_EQ(CString(u"Stra\u00C9e").CompareNoCase(u"STRA\u00E9E"), 0);
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
}

TEST(CString, SubstringsClampTheirArguments) {
  CString s(u"hello");
  EXPECT_EQ(s.Left(2), u"he");
  EXPECT_EQ(s.Left(99), u"hello");
  EXPECT_EQ(s.Left(-1), u"");
  EXPECT_EQ(s.Mid(3), u"lo");
  // The negative start is raised to 0 while the count stays 2.
  EXPECT_EQ(s.Mid(-2, 2), u"he");
  EXPECT_EQ(s.Mid(9), u"");
  EXPECT_EQ(s.Mid(1, -1), u"");
  EXPECT_EQ(s.Right(3), u"llo");
  EXPECT_EQ(s.Right(9), u"hello");
  EXPECT_EQ(s.Find('l'), 2);
  EXPECT_EQ(s.Find('l', 3), 3);
  EXPECT_EQ(s.Find(u"lo"), 3);
  EXPECT_EQ(s.Find(u"x"), -1);
  // An empty search from past the end gives -1 rather than the start.
  EXPECT_EQ(s.Find(u"", 9), -1);
  EXPECT_EQ(s.ReverseFind('l'), 3);
}

TEST(CString, ReplaceIsOneLeftToRightPassOverNonOverlappingOccurrences) {
  struct Case {
    const char16_t* text;
    const char16_t* old_text;
    const char16_t* new_text;
    const char16_t* expected;
    int count;
  } cases[] = {
      {u"aaa", u"aa", u"b", u"ba", 1},
      {u"abab", u"ab", u"abab", u"abababab", 2},  // replacements are not rescanned
      {u"abc", u"", u"x", u"abc", 0},
      {u"abc", u"abc", u"", u"", 1},
      {u"a.b.c", u".", u"\\", u"a\\b\\c", 2},
  };
  for (const auto& c : cases) {
    // The second case shows that inserted text is not searched again.
    SCOPED_TRACE(CString(c.text));
    CString s(c.text);
    EXPECT_EQ(s.Replace(CString(c.old_text), CString(c.new_text)), c.count);
    EXPECT_EQ(s, c.expected);
  }
}

TEST(CString, TrimAndCaseFollowTheUnicodeRules) {
  CString s(u"\u3000\t x y \u00A0\r\n");
  s.Trim();
  EXPECT_EQ(s, u"x y");
  CString u(u"abc\u00E9\u00DF\u03C9");
  u.MakeUpper();
  EXPECT_EQ(u, u"ABC\u00C9\u00DF\u03A9");  // simple mapping: sharp s stays
  u.MakeLower();
  EXPECT_EQ(u, u"abc\u00E9\u00DF\u03C9");
  CString t(u"--a--");
  t.Trim('-');
  EXPECT_EQ(t, u"a");
}

TEST(CString, EditsInPlace) {
  CString s(u"abc");
  s += u"de";
  s += CString(u"f");
  s += u'g';
  EXPECT_EQ(s, u"abcdefg");
  // Appending the string to itself doubles 7 units to 14.
  s += s;
  EXPECT_EQ(s.GetLength(), 14);
  CString t(u"abc");
  t.Insert(1, CString(u"XY"));
  EXPECT_EQ(t, u"aXYbc");
  t.Delete(0, 3);
  EXPECT_EQ(t, u"bc");
  // A start past the end deletes nothing.
  t.Delete(5);
  EXPECT_EQ(t, u"bc");
  CString r(u"a-b-c");
  EXPECT_EQ(r.Remove('-'), 2);
  EXPECT_EQ(r, u"abc");
  EXPECT_EQ(CString(u"ab") + u"c", u"abc");
  EXPECT_EQ(u"x" + CString(u"y"), u"xy");
}

TEST(CString, BufferRoundTrip) {
  CString s;
  // GetBuffer(4) gives 5 zero units, and ReleaseBuffer() then stops at the zero in p[2].
  unsigned short* p = s.GetBuffer(4);
  p[0] = 'h';
  p[1] = 'i';
  p[2] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"hi");
  // Length 3 keeps "hi"; the third unit is unset until it is written.
  p = s.GetBufferSetLength(3);
  p[2] = '!';
  s.ReleaseBuffer(3);
  EXPECT_EQ(s, u"hi!");
}

TEST(CString, FormatCoversTheCommonConversions) {
  const unsigned short wide[] = {'w', 0};
  struct Case {
    CString got;
    const char16_t* expected;
  } cases[] = {
      {[] { CString s; s.Format(u"%02X|%x|%5d|%-4d|", 10, 255, 42, 7); return s; }(),
       u"0A|ff|   42|7   |"},
      {[&wide] { CString s; s.Format(u"%s\\%s", wide, wide); return s; }(), u"w\\w"},
      {[] { CString s; s.Format(u"%hs|%S", "n", "m"); return s; }(), u"n|m"},
      {[] { CString s; s.Format(u"%.3f|%f|%g", 1.23456, 0.1, 1e20); return s; }(),
       u"1.235|0.100000|1e+20"},
      {[] { CString s; s.Format(u"%lld|%I64d|%u", -9000000000LL, 5LL, 4294967295u); return s; }(),
       u"-9000000000|5|4294967295"},
      {[] { CString s; s.Format(u"%d.%d.%d.%d", 10, 0, 0, 1); return s; }(), u"10.0.0.1"},
      {[] { CString s; s.Format(u"%c%%%lc", 'a', 0x4E2D); return s; }(), u"a%\u4E2D"},
      {[] { CString s; s.Format(u"%s", static_cast<const unsigned short*>(nullptr)); return s; }(),
       u"(null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.expected));
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(CString, FormatIgnoresTheHostLocale) {
  // Two locales known to use a decimal comma are tried; the test skips when neither is installed.
  locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == nullptr) comma = newlocale(LC_ALL_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  // uselocale changes only this thread's locale, and only around the Format call.
  locale_t previous = uselocale(comma);
  CString s;
  s.Format(u"%f", 0.1);
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(s, u"0.100000");
}

}  // namespace
