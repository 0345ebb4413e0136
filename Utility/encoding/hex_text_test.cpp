/*
 * Checks hex formatting of bytes, compact and with a space after each byte, and the reading of hex
 * text in which every unit, even a non-digit, takes a digit position.
 */
#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"
#include "testing/cstring_printer.h"

namespace {

TEST(HexText, FormatsBytesCompactAndSpaced) {
  unsigned char bytes[] = {0x0A, 0x1B, 0xFF};
  EXPECT_EQ(COrvUtility::FormatString(bytes, 3), u"0A1BFF");
  EXPECT_EQ(COrvUtility::FormatStringLog(bytes, 3), u"0A 1B FF ");
  EXPECT_EQ(COrvUtility::FormatString(bytes, 0), u"");
  EXPECT_EQ(COrvUtility::FormatString(bytes, -1), u"");
  EXPECT_EQ(COrvUtility::FormatStringLog(nullptr, 3), u"");
}

// "100000001" has nine digits, so its leading 1 is shifted out of 32 bits and only 1 remains.
TEST(HexText, ReadsEveryUnitAsADigitPosition) {
  struct Case {
    const char16_t* text;
    DWORD value;
  } cases[] = {{u"1F", 31},         {u"1f", 31},  {u"0x1F", 31},        {u"1 2", 258},
               {u"1G", 16},         {u"", 0},     {u"FFFFFFFF", 4294967295u},
               {u"100000001", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.text));
    EXPECT_EQ(COrvUtility::ConvertHexStringToDecimalValue(CString(c.text)), c.value);
  }
}

}  // namespace
