/*
 * Tests the IP text helpers and checks them against tables of inputs with their expected results.
 * IsValidIP is expected to accept only single-host dotted addresses. ScanDottedQuad reads up to
 * four signed values the way formatted input would. IsSameIp and CompareIp are checked over those
 * four read values, and ConvertIp formats a 32-bit value. Each table loop runs its cases under
 * SCOPED_TRACE, so a failed expectation names the input that caused it.
 */
#include "Utility/network/ip_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "Utility/OrvUtility.h"

namespace {

TEST(IsValidIPTest, AcceptsOnlySingleHostAddresses) {
  struct Case {
    const char* text;
    // 1 when IsValidIP is expected to accept the text, 0 when it is expected to reject it;
    // compared directly with the int it returns.
    int valid;
  } cases[] = {
      {"1.2.3.4", 1},         {"10.0.0.1", 1},        {"192.168.1.254", 1},
      {"223.255.255.254", 1}, {"126.0.0.1", 1},       {"128.0.0.1", 1},
      // first part: 0, loopback, multicast and reserved
      {"0.1.2.3", 0},         {"127.0.0.1", 0},       {"224.0.0.1", 0},
      {"254.0.0.1", 0},       {"255.0.0.1", 0},       {"256.0.0.1", 0},
      // middle parts 0 to 255
      {"1.0.0.1", 1},         {"1.255.255.1", 1},     {"10.256.0.1", 0},
      {"1.0.256.1", 0},
      // last part: network and broadcast
      {"10.0.0.0", 0},        {"10.0.0.255", 0},      {"10.0.0.256", 0},
      // number of parts
      {"10.0.0", 0},          {"10.0.0.1.5", 0},      {"1.2.3.4.0", 0},
      {"", 0},                {".", 0},               {"....", 0},
      // runs of dots are one separator; dots at the ends make no part
      {"10..0.0.1", 1},       {".10.0.0.1.", 1},      {"1.2.3.4.....", 1},
      {"..1...2.3.4", 1},
      // leading zeros read as decimal; long numbers never wrap
      {"010.000.000.001", 1}, {"1.2.3.00000000001", 1}, {"1.2.3.99999999999", 0},
      {"99999999999.1.1.1", 0}, {"1.2.3.4294967297", 0}, {"1.2.3.18446744073709551617", 0},
      // only digits inside a part
      {"+10.0.0.1", 0},       {"-1.0.0.1", 0},        {"10.0.0.1 ", 0},
      {" 10.0.0.1", 0},       {"10. 0.0.1", 0},       {"10.0.0.1x", 0},
      {"10.0.0.0x1", 0},      {"10.0.0.\xB9", 0},     {"\xEF\xBC\x91.2.3.4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // IsValidIP takes a mutable char pointer, so each case is copied into a std::string whose
    // buffer is passed; the check after the call then shows the text comes back unchanged.
    std::string copy = c.text;
    EXPECT_EQ(COrvUtility::IsValidIP(copy.data()), c.valid);
    EXPECT_EQ(copy, c.text) << "the caller's text is not modified";
  }
  // A null pointer is expected to give 0.
  EXPECT_EQ(COrvUtility::IsValidIP(nullptr), 0);
}

TEST(ScanDottedQuadTest, ReadsLikeFormattedInput) {
  struct Case {
    const char* text;
    // The four values read, with 0 for every field the scan never reaches ("10.1" gives {10, 1, 0,
    // 0}); numbers beyond the int32_t range are expected to clamp to INT32_MAX or INT32_MIN, as
    // the last case shows.
    std::array<int32_t, 4> parts;
  } cases[] = {
      {"192.168.001.010", {192, 168, 1, 10}},
      {"10.1", {10, 1, 0, 0}},
      {" \t10.\n1.+2.-3", {10, 1, 2, -3}},  // blanks and a sign before each number
      {"10 .1.2.3", {10, 0, 0, 0}},          // the dot must follow the digits
      {"10.0.0.1xyz", {10, 0, 0, 1}},
      {"1.2.3.4.5", {1, 2, 3, 4}},
      {"1..2.3", {1, 0, 0, 0}},
      {"1.-.2.3", {1, 0, 0, 0}},
      {"abc", {0, 0, 0, 0}},
      {"4294967306.99999999999999999999.-4294967306.2147483648",
       {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(orv::utility::ScanDottedQuad(c.text), c.parts);
  }
  // The view is 8 units long and holds a NUL after "1.2"; the expected {1, 2, 0, 0} shows that
  // reading stops at the NUL instead of going on to ".3.4".
  EXPECT_EQ(orv::utility::ScanDottedQuad(std::string_view("1.2\0.3.4", 8)),
            (std::array<int32_t, 4>{1, 2, 0, 0}));
}

TEST(IsSameIpTest, ComparesTheFourReadValues) {
  struct Case {
    const char16_t* first;
    const char16_t* second;
    // 1 when both texts read to the same four values, even when the texts differ or neither is an
    // address.
    int same;
  } cases[] = {
      {u"192.168.001.010", u"192.168.1.10", 1},
      {u"10.0.0.1", u"10.0.0.2", 0},
      {u"10.1", u"10.1.0.0", 1},
      {u"abc", u"xyz", 1},
      {u"", u"0.0.0.0", 1},
      {u"10.0.0.1 and more", u"10.0.0.1", 1},
      {u"+10. 1.2.3", u"10.1.2.3", 1},
      {u"-1.0.0.0", u"255.0.0.0", 0},
      {u"\uFF11.2.3.4", u"0.0.0.0", 1},  // a full-width digit is no digit
  };
  for (const Case& c : cases) {
    // UTF-16 text cannot go into SCOPED_TRACE as it is, so the trace names the case by its index,
    // the pointer difference from the table's start.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(COrvUtility::IsSameIp(CString(c.first), CString(c.second)), c.same);
  }
}

// Reduces CompareIp's result to -1, 0 or 1, because only its sign is checked; Sign(-7) is 0 - 1 =
// -1.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareIpTest, OrdersByTheStoredBytes) {
  struct Case {
    const char16_t* first;
    const char16_t* second;
    int sign;
  } cases[] = {
      {u"10.0.0.2", u"10.0.0.10", -1},     {u"10.0.0.10", u"10.0.0.2", 1},
      {u"1.2.3.4", u"1.2.3.4", 0},         {u"9.255.255.255", u"10.0.0.0", -1},
      {u"256.0.0.0", u"1.0.0.0", -1},      // 00 01 00 00 before 01 00 00 00
      {u"-1.0.0.0", u"255.0.0.0", 1},      // FF FF FF FF after FF 00 00 00
      {u"junk", u"0.0.0.0", 0},            {u"0.0.0.1", u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Sign(COrvUtility::CompareIp(CString(c.first), CString(c.second))), c.sign);
  }
}

TEST(CompareIpTest, AgreesWithNumericOrderForValidAddresses) {
  // A fixed seed makes every run test the same 4000 pairs, so a failing round reproduces.
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> byte(0, 255);
  auto text = [](const std::array<int, 4>& parts) {
    CString t;
    t.Format(u"%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return t;
  };
  // The expected numeric order, with the first part in the top byte: {10, 0, 1, 10} gives
  // 0x0A00010A.
  auto value = [](const std::array<int, 4>& parts) {
    return (uint32_t(parts[0]) << 24) | (uint32_t(parts[1]) << 16) | (uint32_t(parts[2]) << 8) |
           uint32_t(parts[3]);
  };
  for (int i = 0; i < 4000; ++i) {
    std::array<int, 4> a, b;
    for (int& part : a) part = byte(random);
    b = a;
    // Share a random-length prefix, so that every position gets to decide.
    for (int p = byte(random) % 5; p < 4; ++p) b[static_cast<size_t>(p)] = byte(random);
    int expected = value(a) < value(b) ? -1 : value(a) > value(b) ? 1 : 0;
    // ASSERT stops at the first mismatch, so one fault does not report up to 4000 failures.
    ASSERT_EQ(Sign(COrvUtility::CompareIp(text(a), text(b))), expected)
        << "round " << i;
  }
}

TEST(ConvertIpTest, FormatsFromTheMostSignificantByte) {
  // The most significant byte is written first: 0xC0A80001 splits into C0, A8, 00 and 01, which is
  // 192.168.0.1.
  EXPECT_EQ(COrvUtility::ConvertIp(0xC0A80001u), u"192.168.0.1");
  EXPECT_EQ(COrvUtility::ConvertIp(0), u"0.0.0.0");
  EXPECT_EQ(COrvUtility::ConvertIp(0xFFFFFFFFu), u"255.255.255.255");
  EXPECT_EQ(COrvUtility::ConvertIp(0x0A00010Au), u"10.0.1.10");
}

}  // namespace
