/*
 * Checks ReadSaturatedDecimal against a table of inputs: plain and signed numbers, values just
 * inside and just past the 32-bit limits, digit runs far longer than any int32, and inputs with no
 * digit after an optional sign.
 */
#include "platform/core/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecimalTest, ReadsSignAndDigitsAndSaturates) {
  struct Case {
    const char* text;
    int32_t value;
    size_t used;
  } cases[] = {
      {"0", 0, 1},
      {"42abc", 42, 2},
      {"+7", 7, 2},
      {"-2147483648", INT32_MIN, 11},
      {"2147483647", INT32_MAX, 10},
      {"2147483648", INT32_MAX, 10},
      {"-2147483649", INT32_MIN, 11},
      {"99999999999999999999999999", INT32_MAX, 26},
      {"-99999999999999999999999999", INT32_MIN, 27},
      {"", 0, 0},
      {"-", 0, 0},
      {"+x", 0, 0},
      {" 5", 0, 0},  // white space is the caller's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The count starts at 99 so each empty case proves the reader writes 0, rather than leaving
    // the value alone.
    size_t used = 99;
    EXPECT_EQ(orv::platform::ReadSaturatedDecimal(c.text, &used), c.value);
    EXPECT_EQ(used, c.used);
  }
}

}  // namespace
