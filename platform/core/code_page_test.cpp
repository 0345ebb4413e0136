// Tests the code-page conversions: the platform calls' counting, argument and buffer errors, and
// character substitution in both directions. It also checks that the whole-buffer helpers and
// their fast paths agree with the converter on seeded pseudo-random text, that decoding agrees
// with ICU used directly, and how lengths past 2^29 units or past what an int counts are handled,
// using mapped memory instead of allocations. Tests that check an error code first call
// SetLastError(0), so a stale code cannot pass. UCHAR_TYPE is defined before any ICU header so
// that ICU's UChar is uint16_t, the same width as the unsigned short units used throughout.
#define UCHAR_TYPE uint16_t

#include "platform/core/code_page.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/core/last_error.h"

namespace {

// Copies a zero-terminated UTF-16 literal into the unit type the platform calls take, keeping the
// terminator as the last element so data() works with count -1; callers wanting the text alone use
// size() - 1 units or end() - 1.
std::vector<unsigned short> U(const char16_t* text) {
  std::vector<unsigned short> out;
  for (; *text != 0; ++text) out.push_back(static_cast<unsigned short>(*text));
  out.push_back(0);
  return out;
}

// For "abc", -1 counts three characters plus the terminator, giving 4; an explicit count of 3
// gives 3 because the range then holds no terminator. The same holds in code page 936, where these
// ASCII units take one byte each.
TEST(CodePage, CountsIncludeTheTerminatorOnlyForMinusOne) {
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 0), 3);
  auto abc = U(u"abc");
  EXPECT_EQ(WideCharToMultiByte(936, 0, abc.data(), -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(936, 0, abc.data(), 2, nullptr, 0, nullptr, nullptr), 2);
}

TEST(CodePage, BadArgumentsFailWithThePlatformErrors) {
  struct Case {
    const char* name;
    UINT code_page;
    const char* text;
    int count;
    DWORD error;
  } cases[] = {
      {"null text", CP_UTF8, nullptr, -1, ERROR_INVALID_PARAMETER},
      {"zero count", CP_UTF8, "abc", 0, ERROR_INVALID_PARAMETER},
      {"count below -1", CP_UTF8, "abc", -2, ERROR_INVALID_PARAMETER},
      {"unsupported code page", 12345, "abc", -1, ERROR_INVALID_PARAMETER},
  };
  // Each case passes a null output with capacity 0, so only argument checking can produce the 0
  // result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, 0, c.text, c.count, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The same unsupported number is rejected here, while CP_ACP, which stands for the system code
  // page, is accepted.
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_TRUE(IsValidCodePage(CP_ACP));
}

// With -1, "abc" needs four units, so two do not fit and the call returns 0 rather than a partial
// count.
TEST(CodePage, SmallBufferFailsWithInsufficientBuffer) {
  unsigned short out[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, out, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePage, GbkMapsEuroAndChineseAndSubstitutesQuestionMarks) {
  // U+4E2D is D6 D0; the euro sign is the single byte 0x80 in code page 936;
  // U+0E01 (Thai) has no GBK form; a lone surrogate has none either.
  auto text = U(u"A\u4E2D\u20AC\u0E01");
  // Inserted before the terminator, so the lone surrogate is the last character converted and the
  // terminator stays last.
  text.insert(text.end() - 1, 0xD800);
  char out[16] = {};
  BOOL used = FALSE;
  int n = WideCharToMultiByte(936, 0, text.data(), -1, out, sizeof out, nullptr, &used);
  // Expected: A, the two bytes of U+4E2D, the euro byte, one '?' each for the Thai character and
  // the surrogate, then the terminator, which the -1 count includes: 7 bytes.
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string("A\xD6\xD0\x80??\0", 7));
  EXPECT_TRUE(used);

  unsigned short wide[8] = {};
  // With -1 the source is three bytes plus the terminator: the two-byte character and the euro
  // give two units, and the terminator a third, so n is 3.
  n = MultiByteToWideChar(936, 0, "\xD6\xD0\x80", -1, wide, 8);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(wide[0], 0x4E2D);
  EXPECT_EQ(wide[1], 0x20AC);
}

TEST(CodePage, InvalidInputBytesBecomeReplacementCharacters) {
  unsigned short wide[8] = {};
  // The count of 2 ends the text inside an incomplete UTF-8 sequence, so 'a' is followed by one
  // U+FFFD and n is 2.
  int n = MultiByteToWideChar(CP_UTF8, 0, "a\xC3", 2, wide, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(wide[1], 0xFFFD);
  // A lead byte with a trail byte outside the GBK range.
  n = MultiByteToWideChar(936, 0, "\x81\x20", 2, wide, 8);
  // Only the first unit is pinned down; the count is held only to at least one.
  ASSERT_GE(n, 1);
  EXPECT_EQ(wide[0], 0xFFFD);
  SetLastError(0);
  // The same bytes with MB_ERR_INVALID_CHARS fail as a whole instead of being substituted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, wide, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, Utf8SubstitutesLoneSurrogatesWithReplacementCharacter) {
  unsigned short text[] = {'a', 0xDC00, 0};
  char out[8] = {};
  // The lone low surrogate becomes the three-byte UTF-8 form of U+FFFD rather than '?'; with the
  // terminator n is 5.
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string("a\xEF\xBF\xBD\0", 5));
}

TEST(CodePage, CallerDefaultCharacterIsUsedOnceAndThenForgotten) {
  auto text = U(u"\u0E01");
  char out[4] = {};
  // The caller's "*" applies to this call only. The next call, with a null default_char, must give
  // the code page's '?' again, so the replacement must not stay with the thread's cached
  // converter.
  WideCharToMultiByte(1252, 0, text.data(), -1, out, sizeof out, "*", nullptr);
  EXPECT_EQ(out[0], '*');
  WideCharToMultiByte(1252, 0, text.data(), -1, out, sizeof out, nullptr, nullptr);
  EXPECT_EQ(out[0], '?');
}

TEST(CodePage, EveryTableEntryOpens) {
  const UINT pages[] = {37,   437,  850,   866,   874,   932,   936,   949,   950,  1250,
                        1251, 1252, 1253,  1254,  1255,  1256,  1257,  1258,  20127, 20866,
                        21866, 28591, 28592, 28605, 51932, 51949, 54936, 65001};
  auto a = U(u"A");
  for (UINT page : pages) {
    SCOPED_TRACE(page);
    // "A" plus its terminator takes two bytes in each listed code page; a page that failed to open
    // would give 0.
    EXPECT_EQ(WideCharToMultiByte(page, 0, a.data(), -1, nullptr, 0, nullptr, nullptr), 2);
  }
}

TEST(CodePage, WholeBufferHelpersMatchThePlatformCalls) {
  auto text = U(u"x\u4E2Dy");
  std::string bytes;
  // Length 3 leaves out the terminator that U appends, so bytes ends without a zero.
  ASSERT_TRUE(orv::platform::WideToMultiByte(936, text.data(), 3, bytes));
  EXPECT_EQ(bytes, "x\xD6\xD0y");
  std::vector<unsigned short> back;
  ASSERT_TRUE(orv::platform::MultiByteToWide(936, bytes.data(), bytes.size(), back));
  // The round trip must give the three units back, compared without U's terminator.
  EXPECT_EQ(back, std::vector<unsigned short>(text.begin(), text.end() - 1));
  // An unsupported page returns false; per the header, bytes is then emptied.
  EXPECT_FALSE(orv::platform::WideToMultiByte(4242, text.data(), 3, bytes));
}

TEST(CodePage, SystemCodePageDefaultsToUtf8) {
  // GetACP reads ORV_ACP once per process, so with the variable set the default cannot be observed
  // here.
  if (getenv("ORV_ACP") != nullptr) GTEST_SKIP() << "ORV_ACP is set for this run";
  EXPECT_EQ(GetACP(), 65001u);
}

}  // namespace

namespace {

// The whole-buffer helpers take fast paths (a UTF-8 encoder, per-unit tables
// for one- and two-byte code pages); they must give what the converter gives.
TEST(CodePage, FastPathsAgreeWithTheConverter) {
  // A fixed seed and a linear congruential step make every run draw the same texts, so a failing
  // round can be reproduced from its number.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const UINT pages[] = {CP_UTF8, 936, 932, 949, 950, 1252, 1251, 437, 37};
  for (UINT page : pages) {
    SCOPED_TRACE(page);
    for (int round = 0; round < 300; ++round) {
      std::vector<unsigned short> text;
      for (int i = 0; i < 40; ++i) {
        // Case 0 is ASCII without zero, case 1 is 0x80 to 0x7FF, and case 2 is surrogates that
        // land lone or paired at random. The default case is 0x800 to 0xFFFE, which also reaches
        // surrogates.
        switch (next() % 4) {
          case 0: text.push_back(static_cast<unsigned short>(1 + next() % 0x7F)); break;
          case 1: text.push_back(static_cast<unsigned short>(0x80 + next() % 0x780)); break;
          case 2: text.push_back(static_cast<unsigned short>(0xD800 + next() % 0x800)); break;
          default: text.push_back(static_cast<unsigned short>(0x800 + next() % 0xF7FF)); break;
        }
      }
      std::string fast;
      ASSERT_TRUE(orv::platform::WideToMultiByte(page, text.data(), text.size(), fast));
      // The two-pass platform call is the reference: capacity 0 for the size, then the conversion
      // into exactly that room.
      int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
      std::string slow(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), slow.data(), n,
                          nullptr, nullptr);
      ASSERT_EQ(fast, slow) << "round " << round;
    }
  }
}

}  // namespace

namespace {

// ICU on its own, substituting U+FFFD for each invalid sequence: what every
// conversion to wide text must give.
std::vector<unsigned short> IcuToWide(const char* name, const std::string& bytes) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &error);
  auto replace = [](const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                    UConverterCallbackReason reason, UErrorCode* e) {
    // Reasons past UCNV_IRREGULAR are resets, closes and clones, not conversion errors, so they
    // are left alone. For unassigned, illegal and irregular input the error is cleared and one
    // U+FFFD is written in place of the sequence.
    if (reason > UCNV_IRREGULAR) return;
    *e = U_ZERO_ERROR;
    const UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, e);
  };
  ucnv_setToUCallBack(converter, replace, nullptr, nullptr, nullptr, &error);
  // Twice the byte count plus two units leaves room for the result; on any failure the returned
  // vector is empty.
  std::vector<unsigned short> out(bytes.size() * 2 + 2);
  error = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &error);
  ucnv_close(converter);
  out.resize(U_SUCCESS(error) ? static_cast<size_t>(n) : 0);
  return out;
}

// Decoding takes fast paths (a UTF-8 decoder, byte and pair tables) up to the
// first sequence they do not know, and the converter from there on.
TEST(CodePage, DecodingAgreesWithTheConverterOnRandomBytes) {
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // Each page is paired with the ICU converter name used as its reference mapping.
  const struct {
    UINT page;
    const char* icu;
  } pages[] = {{CP_UTF8, "UTF-8"},  {936, "windows-936-2000"}, {932, "ibm-943_P15A-2003"},
               {949, "windows-949-2000"}, {950, "windows-950-2000"}, {1252, "windows-1252"},
               {37, "ibm-37_P100-1995"}};
  const char* utf8_pieces[] = {"\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC3\xA9", "\xED\xA0\x80",
                               "\xE0\x80\xAF", "\xF4\x90\x80\x80", "\xC0\xAF", "\xE4\xB8"};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    for (int round = 0; round < 300; ++round) {
      std::string bytes;
      for (int i = 0; i < 40; ++i) {
        // Case 1 appends one of the fixed pieces. Cases 2 and 3 add a byte from the high half, so
        // lead and trail bytes of the two-byte pages meet in random orders.
        switch (next() % 4) {
          case 0: bytes.push_back(static_cast<char>(1 + next() % 0x7F)); break;
          case 1: bytes.append(utf8_pieces[next() % 8]); break;
          default: bytes.push_back(static_cast<char>(0x80 + next() % 0x80)); break;
        }
      }
      // First try with capacity equal to the byte count; a larger result is the count needed, and
      // the call is repeated with that much room.
      std::vector<unsigned short> fast(bytes.size());
      long long n = orv::platform::MultiByteToWideBuffer(page.page, bytes.data(), bytes.size(),
                                                         fast.data(), fast.size());
      ASSERT_GE(n, 0);
      if (static_cast<size_t>(n) > fast.size()) {
        fast.resize(static_cast<size_t>(n));
        n = orv::platform::MultiByteToWideBuffer(page.page, bytes.data(), bytes.size(),
                                                 fast.data(), fast.size());
      }
      fast.resize(static_cast<size_t>(n));
      ASSERT_EQ(fast, IcuToWide(page.icu, bytes)) << "round " << round;
      // The platform count pass must give the same count as the whole-buffer conversion.
      int counted = MultiByteToWideChar(page.page, 0, bytes.data(), static_cast<int>(bytes.size()),
                                        nullptr, 0);
      ASSERT_EQ(counted, n) << "round " << round;
    }
  }
}

// Texts of more than 2^29 units once came back as failures that callers took
// for empty results. Zero pages mapped for reading give such a text without
// spending the memory.
TEST(CodePage, TextsOverTwoToTheTwentyNinthUnitsConvert) {
  // 2^29 + 5 zero units lie in 1 GiB of read-only anonymous memory that is never written. Each
  // zero unit is one UTF-8 byte, so the byte count equals the unit count; the explicit length
  // makes the zeros convert as characters.
  constexpr size_t kUnits = (size_t{1} << 29) + 5;
  void* mapped = mmap(nullptr, kUnits * 2, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  if (mapped == MAP_FAILED) GTEST_SKIP() << "cannot map 1 GiB of address space";
  const auto* zeros = static_cast<const unsigned short*>(mapped);
  EXPECT_EQ(orv::platform::WideToMultiByteBuffer(CP_UTF8, zeros, kUnits, nullptr, 0),
            static_cast<long long>(kUnits));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, zeros, static_cast<int>(kUnits), nullptr, 0, nullptr,
                                nullptr),
            static_cast<int>(kUnits));
  munmap(mapped, kUnits * 2);
}

TEST(CodePage, CountsBeyondAnIntFailWithOverflow) {
  // 3 x 2^28 units of U+0800 take three bytes each in UTF-8, more than an
  // int counts: one MiB of such units mapped again and again over the range.
  constexpr size_t kUnits = size_t{3} << 28;
  // The 1 MiB memfd piece holds 2^19 units of U+0800. Mapping it 1536 times fills the 1.5 GiB
  // range (3 x 2^28 units x 2 bytes) using one MiB of memory.
  constexpr size_t kPiece = size_t{1} << 20;
  int fd = memfd_create("units", 0);
  if (fd < 0 || ftruncate(fd, kPiece) != 0) GTEST_SKIP() << "no memfd";
  std::vector<unsigned short> units(kPiece / 2, 0x0800);
  ASSERT_EQ(pwrite(fd, units.data(), kPiece, 0), static_cast<ssize_t>(kPiece));
  // A PROT_NONE reservation fixes the address range; each MAP_FIXED mapping then replaces one MiB
  // of it.
  auto* range = static_cast<char*>(
      mmap(nullptr, kUnits * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (range == MAP_FAILED) GTEST_SKIP() << "cannot reserve 1.5 GiB of address space";
  for (size_t at = 0; at < kUnits * 2; at += kPiece) {
    ASSERT_NE(mmap(range + at, kPiece, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0), MAP_FAILED);
  }
  const auto* text = reinterpret_cast<const unsigned short*>(range);
  SetLastError(0);
  // The unit count, 805,306,368, fits an int, but the UTF-8 size, 3 x 805,306,368 = 2,415,919,104
  // bytes, is above INT_MAX. The count request must therefore return 0 with the overflow error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(kUnits), nullptr, 0, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ARITHMETIC_OVERFLOW));
  munmap(range, kUnits * 2);
  close(fd);
}

}  // namespace
