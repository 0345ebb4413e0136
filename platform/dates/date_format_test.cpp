/*
 * Tests FormatTime through a helper that formats into a 256-unit buffer with a chosen capacity and
 * widens the result to a std::string. The sample goes through TmFromUdate, so the field offsets
 * are checked as well. The cases cover each conversion, small and out-of-range fields, and the
 * boundary where the terminator must fit.
 */
#include "platform/dates/date_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Format(const char16_t* format, const std::tm& t, size_t capacity = 256) {
  unsigned short out[256];
  size_t n = orv::platform::FormatTime(out, capacity, format, t);
  // FormatTime returns 0 when the text does not fit, so an empty string marks that result.
  return std::string(out, out + n);
}

std::tm Sample() {
  UDATE u{};
  // Order: year, month, day of week (4 is Thursday), day, hour, minute, second, milliseconds.
  u.st = {2024, 2, 4, 29, 13, 5, 9, 0};  // Thursday 2024-02-29 13:05:09
  u.wDayOfYear = 60;
  return orv::platform::TmFromUdate(u);
}

TEST(FormatTime, WritesEachConversion) {
  const std::tm t = Sample();
  EXPECT_EQ(t.tm_mon, 1);
  EXPECT_EQ(t.tm_year, 124);
  EXPECT_EQ(t.tm_yday, 59);
  const struct {
    const char16_t* format;
    const char* text;
  } cases[] = {
      {u"%Y-%m-%d %H:%M:%S", "2024-02-29 13:05:09"},
      {u"%y %C %j %w %u", "24 20 060 4 4"},
      {u"%I:%M %p|%e", "01:05 PM|29"},
      {u"%a %A %b %B %h", "Thu Thursday Feb February Feb"},
      {u"%F %T %R %D", "2024-02-29 13:05:09 13:05 02/29/24"},
      {u"%c", "Thu Feb 29 13:05:09 2024"},
      {u"100%% %q %", "100% %q %"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Format(c.format, t), c.text);
  }
}

TEST(FormatTime, PadsSmallYearsAndSurvivesFieldsOutOfRange) {
  std::tm t = Sample();
  t.tm_year = 100 - 1900;
  t.tm_mday = 1;
  t.tm_hour = 0;
  // Year 100 pads to 0100, hour 0 prints as 12 AM, and %e pads day 1 with a space.
  EXPECT_EQ(Format(u"%Y-%m-%d %I %p %e", t), "0100-02-01 12 AM  1");
  t.tm_wday = 9;
  t.tm_mon = -3;
  t.tm_sec = -1;
  // tm_mon -3 prints as -2 for %m, and each name outside its table prints as "?".
  EXPECT_EQ(Format(u"%a %b %B %S %m", t), "? ? ? -1 -2");
}

TEST(FormatTime, ReturnsZeroWhenTheTextAndTerminatorDoNotFit) {
  const std::tm t = Sample();
  // Four digits and the terminator need capacity 5; with capacity 4 the call returns 0.
  EXPECT_EQ(Format(u"%Y", t, 5), "2024");
  EXPECT_EQ(Format(u"%Y", t, 4), "");
  EXPECT_EQ(Format(u"", t, 0), "");
  unsigned short out[4];
  EXPECT_EQ(orv::platform::FormatTime(out, 4, nullptr, t), 0u);
}

}  // namespace
