// Tests of ReplaceEx: whole-token replacement and the white-space rules of
// segments before a delimiter and of the last segment.
#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"

namespace {

CString Replaced(const char16_t* text, const char16_t* delimiters, const char16_t* old_name,
                 const char16_t* new_name) {
  CString result(text);
  COrvUtility::ReplaceEx(result, CString(delimiters), CString(old_name), CString(new_name));
  return result;
}

struct Case {
  const char16_t* text;
  const char16_t* delimiters;
  const char16_t* old_name;
  const char16_t* new_name;
  const char16_t* expected;
};

void Walk(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    EXPECT_EQ(Replaced(c.text, c.delimiters, c.old_name, c.new_name), CString(c.expected));
  }
}

TEST(ReplaceExTest, ReplacesWholeTokensOnly) {
  const Case cases[] = {
      {u"A+B*A1", u"+-*/", u"A", u"X", u"X+B*A1"},
      {u"AA+A+a", u"+", u"A", u"X", u"AA+X+a"},
      {u"A++B", u"+", u"B", u"D", u"A++D"},
      {u"+A+", u"+", u"A", u"X", u"+X+"},
      {u"A+A+A", u"+", u"A", u"A+A", u"A+A+A+A+A+A"},  // the new name is not rescanned
      {u"Motor.Speed*2", u"*", u"Motor.Speed", u"Pump.Speed", u"Pump.Speed*2"},
      {u"a b+c", u"+", u"a b", u"x", u"x+c"},  // inner white space belongs to the core
      {u"A+B", u"+", u"", u"X", u"A+B"},       // an empty old name never matches
      {u"A+B", u"+", u"A", u"", u"+B"},
      {u"\u540D\u79F0+1", u"+", u"\u540D\u79F0", u"N", u"N+1"},
  };
  Walk(cases, std::size(cases));
}

TEST(ReplaceExTest, PadsBeforeADelimiterBecomeOneSpace) {
  const Case cases[] = {
      {u"A + B", u"+", u"B", u"Y", u"A + Y"},
      {u"x  =  y", u"=", u"y", u"Z", u"x = Z"},
      {u"A  +  B  ", u"+", u"Q", u"X", u"A +  B  "},
      {u"A  +  B  ", u"+", u"A", u"X", u"X +  B  "},
      {u"x\t+\ty", u"+", u"x", u"Q", u"Q +\ty"},
      {u"x\r\n\v\f+y", u"+", u"Q", u"Q", u"x +y"},
      // Non-ASCII white space (no-break space, ideographic space) counts as well.
      {u"\u00A0x\u3000+ y\u2003", u"+", u"y", u"Z", u" x + Z "},
      {u"\u00A0x\u3000+ y\u2003", u"+", u"Q", u"Z", u" x + y\u2003"},
  };
  Walk(cases, std::size(cases));
}

TEST(ReplaceExTest, WhiteSpaceOnlySegmentsVanish) {
  const Case cases[] = {
      {u"a, ,b", u",", u"Q", u"X", u"a,,b"}, {u"a,\t\t,b,  ", u",", u"Q", u"X", u"a,,b,"},
      {u"   ", u"+", u"A", u"X", u""},       {u" \t ", u"", u"A", u"X", u""},
      {u"", u"+", u"A", u"X", u""},          {u"", u"", u"", u"X", u""},
      {u"+", u"+", u"A", u"X", u"+"},        {u" + ", u"+", u"A", u"X", u"+"},
  };
  Walk(cases, std::size(cases));
}

TEST(ReplaceExTest, DelimiterSets) {
  const Case cases[] = {
      // Spaces that are delimiters are copied, never collapsed.
      {u"A + B", u"+ ", u"A", u"X", u"X + B"},
      {u"A  B", u" ", u"B", u"Y", u"A  Y"},
      // A tab next to a space delimiter still becomes a pad.
      {u"A\t B", u" ", u"A", u"X", u"X  B"},
      // No delimiters: the whole text is one segment.
      {u"  A  ", u"", u"A", u"X", u" X "},
      {u"A", u"", u"A", u"X", u"X"},
      {u"  B  ", u"", u"A", u"X", u"  B  "},
      // Delimiters at both ends and repeated; the order of the set does not matter.
      {u"(A)*(A)", u")(*", u"A", u"B", u"(B)*(B)"},
      {u"((A))", u"()", u"A", u"B", u"((B))"},
      {u",,A,,", u",", u"A", u"B", u",,B,,"},
  };
  Walk(cases, std::size(cases));
}

TEST(ReplaceExTest, ArgumentsMayShareOneString) {
  CString text(u"A+B");
  COrvUtility::ReplaceEx(text, CString(u"+"), text, CString(u"X"));  // old name is the text
  EXPECT_EQ(text, CString(u"A+B"));
  CString name(u"A");
  text = u"A + A";
  COrvUtility::ReplaceEx(text, CString(u"+"), name, name);
  EXPECT_EQ(text, CString(u"A + A"));
}

}  // namespace
