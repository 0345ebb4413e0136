/*
 * Checks the system message lookup and the last-component helper of COrvUtility.
 */
#include <gtest/gtest.h>

#include "Utility/OrvUtility.h"
#include "testing/cstring_printer.h"

namespace {

TEST(GetLastErrorText, TheSystemMessageWithItsLineBreakOrNothing) {
  // Messages keep their trailing CR LF.
  EXPECT_EQ(COrvUtility::GetLastErrorText(2),
            CString(u"The system cannot find the file specified.\r\n"));
  EXPECT_EQ(COrvUtility::GetLastErrorText(5), CString(u"Access is denied.\r\n"));
  // Insert markers stay as the message has them.
  EXPECT_EQ(COrvUtility::GetLastErrorText(193), CString(u"%1 is not a valid application.\r\n"));
  // When the lookup finds no message the result is empty; -1 reaches it as an unsigned value.
  for (int unknown : {7, 12345, -1}) {
    SCOPED_TRACE(unknown);
    EXPECT_TRUE(COrvUtility::GetLastErrorText(unknown).IsEmpty());
  }
}

TEST(FileNameOnly, TheTextAfterTheLastBackslash) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\a\\b.txt", u"b.txt"},  {u"b.txt", u"b.txt"}, {u"C:\\a\\", u""},
      {u"a/b/c.txt", u"a/b/c.txt"}, {u"", u""},           {u"\\\\server\\share", u"share"},
  };
  // Only a backslash splits the path: a trailing one gives empty text, and forward slashes stay in
  // the name.
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.path));
    EXPECT_EQ(COrvUtility::FileNameOnly(CString(c.path)), CString(c.name));
  }
}

}  // namespace
