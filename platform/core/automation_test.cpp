/*
 * Tests that BSTRs keep their length, content and terminator, and that VARIANT copy and clear own
 * their strings.
 */
#include "platform/core/automation.h"

#include <gtest/gtest.h>

namespace {

TEST(Bstr, CarriesItsByteLengthAndTerminator) {
  const OLECHAR text[] = {'a', 0, 'b', 0};
  // The given length counts the embedded zero, so 3 units give 6 bytes and a terminator at index
  // 3.
  BSTR s = SysAllocStringLen(text, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[2], 'b');
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // Null is accepted by the length and free calls, and SysAllocString returns null for it.
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Variant, CopyDuplicatesStringsAndClearReleasesThem) {
  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  const OLECHAR text[] = {'x', 'y', 0};
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(text);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  EXPECT_EQ(b.vt, VT_BSTR);
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(SysStringLen(b.bstrVal), 2u);
  EXPECT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
