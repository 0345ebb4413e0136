/*
 * Tests VarDateFromStr on the forms ole_date.h lists: numeric dates and times with their serial
 * values, text rejected as a mismatch or an overflow, the two value-only flags, and random dates
 * written by FormatTime and read back. Helpers widen ASCII to 16-bit text and parse it with the
 * user-default locale.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/dates/date_format.h"
#include "platform/dates/ole_date.h"

namespace {

// Copies each byte into one 16-bit unit, so only ASCII text keeps its meaning.
std::u16string Wide(const char* text) {
  std::u16string out;
  while (*text != 0) out.push_back(static_cast<char16_t>(*text++));
  return out;
}

HRESULT Parse(const char* text, DATE* date, ULONG flags = 0) {
  std::u16string wide = Wide(text);
  return VarDateFromStr(reinterpret_cast<LPCOLESTR>(wide.c_str()), LOCALE_USER_DEFAULT, flags,
                        date);
}

constexpr double kSecond = 1.0 / 86400;

// Expected values count days from 1899-12-30. "2000-02-29 18:00" is day 36585 plus 18/24, giving
// 36585.75. "1899-12-29 06:00:00" is day -1 with 0.25 counted forward from its midnight, stored as
// -1.25.
TEST(VarDateFromStr, ReadsTheNumericForms) {
  const struct {
    const char* text;
    double date;
  } cases[] = {
      {"1899-12-30 00:00:00", 0.0},
      {"1899-12-30", 0.0},
      {"1900/01/01", 2.0},
      {"2000-2-29", 36585.0},
      {"2000-02-29 18:00", 36585.75},
      {"2000-02-29T18:00:00", 36585.75},
      {"  2000-02-29   06:00:00  ", 36585.25},
      {"1899-12-29 06:00:00", -1.25},
      {"0100-01-01 12:00:00", -657434.5},
      {"100-01-01", -657434.0},
      {"9999-12-31 23:59:59", 2958465.0 + 86399 * kSecond},
      {"12:00", 0.5},
      {"6:00:00", 0.25},
      {"12:00 AM", 0.0},
      {"12:30 pm", 0.5 + 1800 * kSecond},
      {"1:00:00PM", 13.0 / 24},
      {"2000-01-01 11:59:59 pm", 36526.0 + 86399 * kSecond},
      {"00:00:01.5", 1.5 * kSecond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DATE date = -99;
    ASSERT_EQ(Parse(c.text, &date), S_OK);
    // The tolerance of 1e-9 days (under 0.1 ms) absorbs fractions such as 13/24 that have no exact
    // double.
    EXPECT_NEAR(date, c.date, 1e-9);
  }
}

// A well-formed year below 100 or above 9999 gives overflow, but junk after such a year is still a
// mismatch. Every case must leave the sentinel -99 unwritten.
TEST(VarDateFromStr, ReportsMismatchAndOverflowWithoutWriting) {
  const struct {
    const char* text;
    HRESULT result;
  } cases[] = {
      {"", DISP_E_TYPEMISMATCH},
      {"x", DISP_E_TYPEMISMATCH},
      {"   ", DISP_E_TYPEMISMATCH},
      {"2023-02-29", DISP_E_TYPEMISMATCH},
      {"2024-13-01", DISP_E_TYPEMISMATCH},
      {"2024-00-10", DISP_E_TYPEMISMATCH},
      {"2024-01-32", DISP_E_TYPEMISMATCH},
      {"2024-01/01", DISP_E_TYPEMISMATCH},
      {"24-01-01", DISP_E_TYPEMISMATCH},
      {"2024-01-01 10", DISP_E_TYPEMISMATCH},
      {"2024-01-01T", DISP_E_TYPEMISMATCH},
      {"2024-01-01 10:00 extra", DISP_E_TYPEMISMATCH},
      {"24:00", DISP_E_TYPEMISMATCH},
      {"10:60", DISP_E_TYPEMISMATCH},
      {"10:00:60", DISP_E_TYPEMISMATCH},
      {"13:00 PM", DISP_E_TYPEMISMATCH},
      {"0:30 AM", DISP_E_TYPEMISMATCH},
      {"10:00:00.", DISP_E_TYPEMISMATCH},
      {"12.5", DISP_E_TYPEMISMATCH},
      {"0099-12-31", DISP_E_OVERFLOW},
      {"10000-01-01 00:00", DISP_E_OVERFLOW},
      {"0050-01-01 junk", DISP_E_TYPEMISMATCH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DATE date = -99;
    EXPECT_EQ(Parse(c.text, &date), c.result);
    EXPECT_EQ(date, -99);
  }
  DATE date;
  EXPECT_EQ(VarDateFromStr(nullptr, 0, 0, &date), E_INVALIDARG);
  EXPECT_EQ(VarDateFromStr(reinterpret_cast<LPCOLESTR>(u"12:00"), 0, 0, nullptr), E_INVALIDARG);
}

TEST(VarDateFromStr, FlagsKeepOnlyTheDateOrTheTime) {
  DATE date;
  // The date-only flag drops the 0.75 of a day. The time-only flag on day -1 keeps 0.25, read
  // forward from midnight, and moves it to day 0.
  ASSERT_EQ(Parse("2000-02-29 18:00", &date, VAR_DATEVALUEONLY), S_OK);
  EXPECT_EQ(date, 36585.0);
  ASSERT_EQ(Parse("1899-12-29 06:00", &date, VAR_TIMEVALUEONLY), S_OK);
  EXPECT_EQ(date, 0.25);
}

// The texts the variant layer writes read back to the same second.
TEST(VarDateFromStr, ReadsBackFormattedDates) {
  // A fixed seed keeps the samples the same on every run. Cases 0 and 1 pin the first day and the
  // last second of the range.
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> dates(-657434.0, 2958465.99);
  for (int i = 0; i < 5000; ++i) {
    double original = i == 0 ? -657434.0 : i == 1 ? 2958465.0 + 86399 * kSecond : dates(random);
    UDATE u;
    if (VarUdateFromDate(original, 0, &u) != S_OK) continue;
    unsigned short text[256];
    ASSERT_NE(
        orv::platform::FormatTime(text, 256, u"%Y-%m-%d %H:%M:%S", orv::platform::TmFromUdate(u)),
        0u);
    DATE parsed;
    ASSERT_EQ(VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &parsed), S_OK) << original;
    UDATE back;
    ASSERT_EQ(VarUdateFromDate(parsed, 0, &back), S_OK);
    // Comparing the whole UDATE, weekday and day of year included, checks that the printed text
    // parses back to the same second.
    ASSERT_EQ(std::memcmp(&back, &u, sizeof u), 0) << original;
  }
}

}  // namespace
