// Tests of path text at the OS boundary: separators, and names that are not
// UTF-8 carried through lone surrogates and back.
#include "platform/core/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orv::platform::FromPosixPath;
using orv::platform::ToPosixPath;

std::vector<unsigned short> Units(std::u16string_view text) {
  return std::vector<unsigned short>(text.begin(), text.end());
}

// Each row: the bytes of a name, the 16-bit text it is reported as; the text
// must name the same bytes again.
TEST(PathText, EveryNameRoundTrips) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"/opt/suite/bin/tool", u"\\opt\\suite\\bin\\tool"},
      {"a\xC3\xA9z", u"a\u00E9z"},                          // valid UTF-8
      {"\xE4\xB8\xAD/\xF0\x9F\x98\x80", u"\u4E2D\\\U0001F600"},  // three and four bytes
      {"caf\xE9", u"caf\xDCE9"},                            // a Latin-1 byte
      {"\xFF\xFE", u"\xDCFF\xDCFE"},                        // never in UTF-8
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                        // overlong '/'
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},              // overlong, three bytes
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},              // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},    // above U+10FFFF
      {"\xE4\xB8" "a", u"\xDCE4\xDCB8" u"a"},               // cut short
      {"\x80x", u"\xDC80x"},                                // a lone continuation byte
      {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},              // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(FromPosixPath(c.bytes), Units(c.text));
    std::vector<unsigned short> text = Units(c.text);
    EXPECT_EQ(ToPosixPath(text.data(), text.size()), c.bytes);
  }
  // Every single byte, and every pair of bytes, comes back as it was.
  for (int a = 1; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string bytes{static_cast<char>(a)};
      if (b != 0) bytes.push_back(static_cast<char>(b));
      std::vector<unsigned short> text = FromPosixPath(bytes);
      std::string back = ToPosixPath(text.data(), text.size());
      for (char& ch : bytes) ch = ch == '\\' ? '/' : ch;  // '\' in text is a separator
      ASSERT_EQ(back, bytes) << a << " " << b;
    }
  }
}

// Lone surrogates that carry no byte name no file: the empty path.
TEST(PathText, SurrogatesThatCarryNoByteAreRefused) {
  for (std::u16string text : {std::u16string(u"a\xD800"), std::u16string(u"\xD800" u"b"),
                              std::u16string(u"\xDC7F"), std::u16string(u"\xDC00"),
                              std::u16string(u"\xDD00"), std::u16string(u"x\xDFFF")}) {
    SCOPED_TRACE(testing::PrintToString(Units(text)));
    std::vector<unsigned short> units = Units(text);
    EXPECT_EQ(ToPosixPath(units.data(), units.size()), "");
  }
}

}  // namespace
