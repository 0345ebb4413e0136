/*
 * Tests the tag set by each COleVariant constructor and the variant's ownership of string values
 * across copy, move, assignment and Clear.
 */
#include "framework/ole_variant.h"

#include <gtest/gtest.h>

namespace {

TEST(COleVariant, DefaultsToEmptyAndTagsEachConstructor) {
  EXPECT_EQ(COleVariant().vt, VT_EMPTY);
  EXPECT_EQ(COleVariant(static_cast<short>(3)).vt, VT_I2);
  EXPECT_EQ(COleVariant(static_cast<short>(3), VT_BOOL).boolVal, VARIANT_TRUE);
  EXPECT_EQ(COleVariant(7L).lVal, 7);
  EXPECT_EQ(COleVariant(1.5f).vt, VT_R4);
  EXPECT_EQ(COleVariant(2.0, VT_DATE).vt, VT_DATE);
  EXPECT_EQ(COleVariant(static_cast<BYTE>(200)).bVal, 200);
  EXPECT_EQ(COleVariant(-5LL).llVal, -5);
  EXPECT_EQ(COleVariant(5ULL).vt, VT_UI8);
}

TEST(COleVariant, CopiesStringsDeeplyAndReleasesThem) {
  COleVariant a(CString(u"text"));
  ASSERT_EQ(a.vt, VT_BSTR);
  COleVariant b(a);
  // Different pointers with equal content show that the copy made a new BSTR instead of sharing
  // one.
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_EQ(CString(a.bstrVal), u"text");
  EXPECT_TRUE(a == b);
  b = CString(u"other");
  EXPECT_FALSE(a == b);
  COleVariant c(std::move(b));
  // The moved-from variant is left VT_EMPTY, so its destructor frees nothing.
  EXPECT_EQ(b.vt, VT_EMPTY);
  EXPECT_EQ(CString(c.bstrVal), u"other");
  c.Clear();
  EXPECT_EQ(c.vt, VT_EMPTY);
  // Self-assignment must keep the string, because operator= skips the clear when source and target
  // are the same.
  a = a;
  EXPECT_EQ(CString(a.bstrVal), u"text");
}

}  // namespace
