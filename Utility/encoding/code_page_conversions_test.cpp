/*
 * Checks the conversions against the system code page, assumed to be UTF-8, and against GBK (936).
 * It covers arrays with spare zero units or bytes, counts that leave out the terminator, the
 * one-pair-per-unit GBK byte array and its round trip, task-memory results with their status
 * codes, and decimal parsing. Each Encoding test skips itself unless GetACP reports UTF-8, because
 * its expected bytes are UTF-8. The last suite has no such guard: it compares the GBK byte array,
 * over random texts, with a rule rebuilt from the GBK byte stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/memory_internal.h"
#include "testing/cstring_printer.h"
#include "platform/core/code_page.h"
#include "platform/core/memory.h"

namespace {

// These tests assume the default system code page, UTF-8.
class Encoding : public testing::Test {
 protected:
  // Skipping in SetUp stops the test body, so no expectation is ever checked against another code
  // page's bytes.
  void SetUp() override {
    if (GetACP() != CP_UTF8) GTEST_SKIP() << "ORV_ACP selects another system code page";
  }
};

// Copies exactly `count` bytes, embedded zeros included, so whole arrays compare as std::string
// values.
std::string Bytes(const unsigned char* data, int count) {
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
}

TEST_F(Encoding, AnsiToUnicodeHandsBackZeroedArraysWithASpareUnit) {
  EXPECT_EQ(COrvUtility::ANSIToUnicode1(nullptr), nullptr);
  // WideArray gets two spare units here; the three-byte sequence becomes one unit, so 'a' and
  // U+4E2D fill a[0] and a[1], and a[2] and a[3] are both spare zeros.
  unsigned short* a = COrvUtility::ANSIToUnicode1("a\xE4\xB8\xAD");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 'a');
  EXPECT_EQ(a[1], 0x4E2D);
  EXPECT_EQ(a[2], 0);
  EXPECT_EQ(a[3], 0);  // the spare unit
  delete[] a;
  EXPECT_EQ(COrvUtility::ANSIToUnicode2(nullptr), u"");
  EXPECT_EQ(COrvUtility::ANSIToUnicode2("x\xE4\xB8\xAD"), u"x\u4E2D");
  EXPECT_EQ(COrvUtility::ConvertCharToString(nullptr), u"");
  EXPECT_EQ(COrvUtility::ConvertCharToString("ab"), u"ab");
}

TEST_F(Encoding, UnicodeToAnsiNeverReturnsNull) {
  char* empty = COrvUtility::UnicodeToANSI(static_cast<const unsigned short*>(nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  delete[] empty;
  // An empty CString still goes through NarrowArray with two spare bytes, so two zero bytes come
  // back.
  char* two = COrvUtility::UnicodeToANSI(CString());
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], 0);
  delete[] two;
  const unsigned short units[] = {'a', 0, 'b'};
  char* cut = COrvUtility::UnicodeToANSI(CString(units, 3));  // ends at the first zero
  EXPECT_STREQ(cut, "a");
  delete[] cut;
  char* text = COrvUtility::UnicodeToANSI(CString(u"\u4E2D"));
  EXPECT_STREQ(text, "\xE4\xB8\xAD");
  delete[] text;
}

TEST_F(Encoding, GbkByteArrayHasOnePairPerUnitAndRoundTrips) {
  int length = 0;
  // Both units take the table path: 'A' becomes 00 41 and U+4E2D the pair D6 D0, then the
  // terminator pair, so length is 2 * 2 + 2 = 6.
  unsigned char* bytes = COrvUtility::ConvertStringToGbkByteArray(&length, CString(u"A\u4E2D"));
  ASSERT_EQ(length, 6);
  EXPECT_EQ(Bytes(bytes, length), std::string("\x00\x41\xD6\xD0\x00\x00", 6));
  // Decoding first drops every zero byte, leaving 41 D6 D0, the GBK stream of the original text.
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(bytes, length), u"A\u4E2D");
  delete[] bytes;

  // Even an empty string gets the two-byte terminator pair.
  bytes = COrvUtility::ConvertStringToGbkByteArray(&length, CString());
  EXPECT_EQ(length, 2);
  EXPECT_EQ(Bytes(bytes, length), std::string("\x00\x00", 2));
  delete[] bytes;

  // The euro sign is the single byte 0x80: it pairs with the next byte.
  bytes = COrvUtility::ConvertStringToGbkByteArray(&length, CString(u"\u20ACA"));
  // The table path refuses 0x80, so the stream path runs: the stream 80 41 00 gives the first pair
  // 80 41, the next byte read is the terminator, and the walk stops with the rest zero.
  EXPECT_EQ(Bytes(bytes, length), std::string("\x80\x41\x00\x00\x00\x00", 6));
  // With zeros dropped, the bytes are again the stream 80 41, which decodes to the euro sign and
  // 'A'.
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(bytes, length), u"\u20ACA");
  delete[] bytes;

  unsigned char raw[] = {0x41, 0x00, 0x42};
  // The zero is removed before decoding, so 41 42 decodes as "AB".
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(raw, 3), u"AB");
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(raw, 1), u"A");  // reads only `count`
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(raw, 0), u"");
  EXPECT_EQ(COrvUtility::ConvertGbkByteArrayToCString(nullptr, 3), u"");
}

// Builds one string from every basic-plane unit that survives a GBK round trip on its own, then
// requires the pair array to give each of them back at its own index.
TEST_F(Encoding, GbkRoundTripHoldsForEveryRepresentableUnitOfTheBasicPlane) {
  // Every unit that code page 936 maps and maps back to itself.
  std::vector<unsigned short> units;
  for (unsigned u = 1; u <= 0xFFFF; ++u) {
    // Surrogate halves cannot be converted alone and are left out.
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    unsigned short unit = static_cast<unsigned short>(u);
    std::string bytes;
    orv::platform::WideToMultiByte(936, &unit, 1, bytes);
    // A '?' coming from any unit other than '?' itself marks that unit as unmapped.
    if (bytes == "?" && unit != '?') continue;
    std::vector<unsigned short> back;
    orv::platform::MultiByteToWide(936, bytes.data(), bytes.size(), back);
    // Units whose bytes decode to a different unit, or to more than one unit, are left out as
    // well.
    if (back.size() != 1 || back[0] != unit) continue;
    units.push_back(unit);
  }
  ASSERT_GT(units.size(), 21000u);  // GBK's repertoire
  CString text(units.data(), static_cast<int>(units.size()));
  int length = 0;
  unsigned char* bytes = COrvUtility::ConvertStringToGbkByteArray(&length, text);
  // One pair per unit plus the terminator pair, however many GBK bytes each unit takes.
  ASSERT_EQ(length, 2 * text.GetLength() + 2);
  CString back = COrvUtility::ConvertGbkByteArrayToCString(bytes, length);
  delete[] bytes;
  ASSERT_EQ(back.GetLength(), text.GetLength());
  for (int i = 0; i < text.GetLength(); ++i) {
    if (back[i] != text[i]) {
      ADD_FAILURE() << "unit " << std::hex << text[i] << " came back as " << back[i];
      break;
    }
  }
}

TEST_F(Encoding, ToWideStringCountsWithoutTheTerminator) {
  struct Case {
    const char* text;
    int length;
    int add_terminator;
    int result;
    std::vector<unsigned short> units;  // what `out` holds (terminator included if added)
  } cases[] = {
      {"abc", -1, 1, 3, {'a', 'b', 'c', 0}},
      {"abc", -1, 0, 3, {'a', 'b', 'c'}},
      {"abc", 2, 0, 2, {'a', 'b'}},
      {"", -1, 1, 0, {}},
      {"abc", 0, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "/" + std::to_string(c.length));
    // The sentinel shows that a failing call leaves `out` unassigned.
    unsigned short sentinel = 0;
    unsigned short* out = &sentinel;
    EXPECT_EQ(COrvUtility::ToWideString(out, c.text, c.length, c.add_terminator), c.result);
    // A zero result covers an empty text, a zero length and a conversion that produced no units;
    // in each case any array is freed before returning.
    if (c.result == 0) {
      EXPECT_EQ(out, &sentinel);
      continue;
    }
    // With add_terminator set, the array holds one zero unit beyond the counted units, so the
    // expected vector is one longer than the result.
    EXPECT_EQ(std::vector<unsigned short>(out, out + c.units.size()), c.units);
    delete[] out;
  }
}

TEST_F(Encoding, ToMultiBytesCountsWithoutTheTerminator) {
  const unsigned short abc[] = {'a', 'b', 'c', 0};
  char* out = nullptr;
  // The count is 3 although a terminator was added as a spare byte, which is why the result can be
  // compared as a C string.
  EXPECT_EQ(COrvUtility::ToMultiBytes(out, abc, -1, 1), 3);
  EXPECT_STREQ(out, "abc");
  delete[] out;
  out = nullptr;
  // Only two units are converted and no terminator is added, so exactly two bytes are compared.
  EXPECT_EQ(COrvUtility::ToMultiBytes(out, abc, 2, 0), 2);
  EXPECT_EQ(std::string(out, 2), "ab");
  delete[] out;
  char sentinel = 0;
  out = &sentinel;
  // A zero length and a null text both return before anything is allocated, so `out` still points
  // at the sentinel.
  EXPECT_EQ(COrvUtility::ToMultiBytes(out, abc, 0, 1), 0);
  EXPECT_EQ(COrvUtility::ToMultiBytes(out, nullptr, -1, 1), 0);
  EXPECT_EQ(out, &sentinel);
}

TEST_F(Encoding, TaskMemoryConversionsReportStatus) {
  // The value 1 shows that `*out` is overwritten with null even when the text is null.
  char* narrow = reinterpret_cast<char*>(1);
  EXPECT_EQ(COrvUtility::UnicodeToAnsi(nullptr, &narrow), 0);
  EXPECT_EQ(narrow, nullptr);
  const unsigned short abc[] = {'a', 'b', 'c', 0};
  ASSERT_EQ(COrvUtility::UnicodeToAnsi(abc, &narrow), 0);
  EXPECT_STREQ(narrow, "abc");
  CoTaskMemFree(narrow);
  // Wide text whose UTF-8 form is longer than two bytes per unit still fits.
  const unsigned short cjk[] = {0x4E2D, 0x6587, 0};
  // The block holds max(bytes per unit, 2) for each unit, terminator included, so two units
  // needing three UTF-8 bytes each still fit.
  ASSERT_EQ(COrvUtility::UnicodeToAnsi(cjk, &narrow), 0);
  EXPECT_STREQ(narrow, "\xE4\xB8\xAD\xE6\x96\x87");
  CoTaskMemFree(narrow);

  unsigned short* wide = nullptr;
  ASSERT_EQ(COrvUtility::AnsiToUnicode("x\xE4\xB8\xAD", &wide), 0);
  // AnsiToUnicode converts the terminator too, since it passes strlen + 1 bytes, so CString(wide)
  // finds the end of the text.
  EXPECT_EQ(CString(wide), u"x\u4E2D");
  CoTaskMemFree(wide);
  EXPECT_EQ(COrvUtility::AnsiToUnicode(nullptr, &wide), 0);
  EXPECT_EQ(wide, nullptr);

  // With the task allocator failing, both calls return E_OUTOFMEMORY (0x8007000E); UnicodeToAnsi
  // has already set `*out` to null.
  orv::platform::SetTaskAllocatorFailsForTesting(true);
  EXPECT_EQ(static_cast<uint32_t>(COrvUtility::UnicodeToAnsi(abc, &narrow)), 0x8007000Eu);
  EXPECT_EQ(narrow, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(COrvUtility::AnsiToUnicode("abc", &wide)), 0x8007000Eu);
  orv::platform::SetTaskAllocatorFailsForTesting(false);
}

TEST_F(Encoding, GbkTextAndNumbers) {
  // 'a' stays one byte and U+4E2D becomes D6 D0; unlike the byte array, no zero bytes pad the
  // ASCII unit.
  char* gbk = COrvUtility::ConvertStringToChar(CString(u"a\u4E2D"));
  EXPECT_STREQ(gbk, "a\xD6\xD0");
  delete[] gbk;
  struct Case {
    const char16_t* text;
    int value;
  } cases[] = {{u" 42abc", 42},         {u"-7", -7},           {u"abc", 0},
               {u"99999999999", 2147483647}, {u"-99999999999", -2147483647 - 1},
               {u"\t+15", 15},          {u"- 3", 0},           {u"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text));
    // Leading spaces and \t through \r are skipped before ReadSaturatedDecimal; the cases show
    // out-of-range values clamped to the int limits, '+' accepted, and a sign followed by a space
    // read as 0.
    EXPECT_EQ(COrvUtility::ConvertStringToInt(CString(c.text)), c.value);
  }
}

TEST_F(Encoding, CallerCodePages) {
  int length = -1;
  // Zero units plus one spare byte give a one-byte array holding only the terminator, and length
  // counts that terminator.
  char* text = COrvUtility::ConvertStringToANSIChar(936, CString(), length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(text[0], 0);
  delete[] text;
  // MaxBytesPerUnit gives 0 for 4242, so NarrowArray returns null and length keeps the 0 set on
  // entry.
  EXPECT_EQ(COrvUtility::ConvertStringToANSIChar(4242, CString(u"a"), length), nullptr);
  EXPECT_EQ(length, 0);
  // Under 1252, é is one byte and U+4E2D becomes '?', so two bytes plus the terminator make length
  // 3.
  text = COrvUtility::ConvertStringToANSIChar(1252, CString(u"\u00E9\u4E2D"), length);
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(text, "\xE9?");
  delete[] text;
  char gbk[] = "\xD6\xD0";
  EXPECT_EQ(COrvUtility::ConvertANSICharToString(936, gbk), u"\u4E2D");
  EXPECT_EQ(COrvUtility::ConvertANSICharToString(936, nullptr), u"");
  // An unsupported code page decodes to an empty string.
  EXPECT_EQ(COrvUtility::ConvertANSICharToString(4242, gbk), u"");
}

}  // namespace

namespace {

// The byte array is made from the code page's table when that gives the same
// pairs, and from the byte stream otherwise; both must agree with the stream
// rule everywhere, including units whose single byte is 0x80 or more.
TEST(GbkByteArray, TableAndStreamAgree) {
  // A fixed seed with a linear congruential step makes every run draw the same 2000 texts, so a
  // failing round number can be replayed.
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // The specials include the single-byte euro sign, two surrogate halves, a two-byte pair, ASCII
  // and a zero, which the random range 0x20 to 0xFF1F never yields.
  const unsigned short specials[] = {0x20AC, 0xF8F5, 0x0E01, 0xD800, 0xDC00, 0x4E2D, 'A', 0};
  for (int round = 0; round < 2000; ++round) {
    std::vector<unsigned short> units;
    int n = static_cast<int>(next() % 12);
    for (int i = 0; i < n; ++i) {
      units.push_back(next() % 3 == 0 ? specials[next() % 8]
                                      : static_cast<unsigned short>(0x20 + next() % 0xFF00));
    }
    CString text(units.data(), static_cast<int>(units.size()));
    // The stream rule, from the GBK bytes of the text up to its first zero.
    std::string g;
    // Only the units before the first zero are converted, since the function under test stops
    // there too; every pair after that point stays zero.
    std::vector<unsigned short> head(units.begin(), std::find(units.begin(), units.end(), 0));
    orv::platform::WideToMultiByte(936, head.data(), head.size(), g);
    g.push_back('\0');
    std::string expected(2 * units.size() + 2, '\0');
    size_t next_byte = 0;
    // A lead byte of 0x80 or more takes the next byte as its trail, an ASCII byte fills only the
    // low byte of its pair, and the first zero byte ends the walk.
    for (size_t i = 0; i < units.size() && next_byte < g.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(g[next_byte++]);
      if (b == 0) break;
      if (b >= 0x80) {
        expected[2 * i] = static_cast<char>(b);
        expected[2 * i + 1] = next_byte < g.size() ? g[next_byte++] : '\0';
      } else {
        expected[2 * i + 1] = static_cast<char>(b);
      }
    }
    int length = 0;
    unsigned char* array = COrvUtility::ConvertStringToGbkByteArray(&length, text);
    ASSERT_EQ(Bytes(array, length), expected) << "round " << round;
    delete[] array;
  }
}

}  // namespace
