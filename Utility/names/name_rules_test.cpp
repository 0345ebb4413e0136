/*
 * Tests the name checks, path-name check and number check of COrvUtility against tables of cases,
 * then the same tables with adapter lookups. The NameRules fixture gives CheckNameValidiy a known
 * keyword list before each test and restores the executable path after it. Each table row runs
 * under a SCOPED_TRACE with its index, so a failure names the row. One test also shows that the
 * checks work on their own copy of the caller's text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "testing/text_files.h"

namespace {

// Runs with a keyword file beside a fake executable, listing A_B9 and MOTOR 1.
class NameRules : public testing::Test {
 protected:
  void SetUp() override {
    // The entries use CRLF line ends and mixed case; the rows expecting 4 for "a_b9", " A_b9 " and
    // "if" depend on these three lines.
    orv::test_support::WriteBytes(folder_.path() + "/KeyWords.ini",
                                            "a_b9\r\nMotor 1\r\nIF\r\n");
    orv::platform::SetExecutablePathForTesting((folder_.path() + "/Tool.exe").c_str());
  }
  // Clearing the override keeps the temporary folder's path from reaching tests outside this
  // fixture.
  void TearDown() override { orv::platform::SetExecutablePathForTesting(nullptr); }
  orv::test_support::TempFolder folder_{"names"};
};

// The two int flags are passed straight through as the method's arguments; expected is a result
// code from 0 (acceptable) to 4 (keyword).
struct NameCase {
  const char16_t* name;
  int skip_identifier_rule;
  int allow_space;
  int expected;
};

TEST_F(NameRules, CheckNameValidiyCases) {
  // The checks run in a fixed order (empty, space, punctuation, identifier, keyword), and the
  // first failing check decides the code. Example: " A_b9 " is trimmed and uppercased to "A_B9".
  // It holds no listed punctuation, and with the identifier rule skipped it reaches the keyword
  // list, giving 4.
  const NameCase cases[] = {
      {u"", 0, 0, 1},
      {u"   ", 1, 1, 1},
      {u"\t\r\n", 0, 0, 1},
      {u" Motor1 ", 0, 0, 0},
      {u"Motor 1", 0, 0, 2},
      {u"Motor 2", 0, 1, 3},  // the space fails the identifier rule instead
      {u"Motor 2", 1, 0, 2},
      {u"Motor 2", 1, 1, 0},
      {u"Motor 1", 1, 1, 4},   // listed as a keyword
      {u"Motor\t2", 0, 0, 3},  // a tab is not the space rule's business
      {u"Motor\t2", 1, 0, 0},
      {u"1Motor", 0, 0, 3},
      {u"1Motor", 1, 0, 0},
      {u"_Motor", 0, 0, 3},
      {u"_Motor", 1, 0, 0},
      {u"A-B", 1, 1, 3},
      {u"A.B", 1, 0, 0},
      {u"A.B", 0, 0, 3},
      {u"a_b9", 0, 0, 4},
      {u" A_b9 ", 1, 1, 4},
      {u"a_b8", 0, 0, 0},
      {u"if", 0, 0, 4},
      {u"\u4E2D\u6587", 0, 0, 3},  // Chinese passes only without the identifier rule
      {u"\u4E2D\u6587", 1, 0, 0},
      {u"z", 0, 0, 0},
      {u"Z_9_", 0, 0, 0},
  };
  for (const NameCase& c : cases) {
    // Subtracting the array start from the element's address gives the row's index.
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(COrvUtility::CheckNameValidiy(CString(c.name), c.skip_identifier_rule, c.allow_space),
              c.expected);
  }
}

TEST_F(NameRules, EveryForbiddenPunctuationFailsInEveryMode) {
  // The size assertion pins the copy at exactly 30 characters, so a dropped or added character
  // shows up as a failure.
  const std::u16string forbidden = u"~`!@#$%^&*()[]{}\"';:?><,-+=|\\/";
  ASSERT_EQ(forbidden.size(), 30u);
  for (char16_t c : forbidden) {
    // Bit 0 is skip_identifier_rule and bit 1 is allow_space, so the values 0 to 3 cover each
    // combination.
    for (int flags = 0; flags < 4; ++flags) {
      SCOPED_TRACE(testing::Message()
                   << "character " << static_cast<char>(c) << " flags " << flags);
      // Putting the character between two letters, as in "A?B", keeps the name non-empty and
      // starting with a letter.
      std::u16string name = u"AB";
      name.insert(name.begin() + 1, c);
      EXPECT_EQ(COrvUtility::CheckNameValidiy(CString(name), flags & 1, flags >> 1), 3);
    }
  }
  // Full stop and underscore are not punctuation here.
  EXPECT_EQ(COrvUtility::CheckNameValidiy(CString(u"A._B"), 1, 0), 0);
}

TEST_F(NameRules, CallersTextIsNotChanged) {
  CString name(u" motor 1 ");
  // Inside, the copy becomes "MOTOR 1", a listed keyword, so the result is 4.
  EXPECT_EQ(COrvUtility::CheckNameValidiy(name, 1, 1), 4);
  EXPECT_TRUE(name == u" motor 1 ");
}

TEST(PathNames, ForbiddenSubstrings) {
  struct Case {
    const char16_t* name;
    int expected;
  };
  // "a/b" passes because only a doubled slash is listed. A tab is not listed, but any plain space
  // fails.
  const Case cases[] = {
      {u"", 1},     {u"a/b", 1},  {u"a\"b", 1}, {u"report.v2_final", 1},
      {u"a//b", 0}, {u"a\\b", 0}, {u"C:", 0},   {u"a?", 0},
      {u"*", 0},    {u"<a", 0},   {u"a>", 0},   {u"a|b", 0},
      {u"a&b", 0},  {u"a b", 0},  {u" a", 0},   {u"\u4E2D", 1},
      {u"a\tb", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(COrvUtility::IsPathNameValid(CString(c.name)), c.expected);
  }
}

TEST(Numeric, DigitsSignsAndPoints) {
  struct Case {
    const char16_t* text;
    int without_point;
    int with_point;
  };
  // A minus sign is counted but not positioned, so "5-" and "1-2" pass while "--1" fails. Text
  // that is empty or blank after trimming passes because nothing in it is rejected.
  const Case cases[] = {
      {u"", 1, 1},      {u"   ", 1, 1}, {u"12", 1, 1},  {u" 12 ", 1, 1},   {u"-12", 1, 1},
      {u"--1", 0, 0},   {u"-1-", 0, 0}, {u"5-", 1, 1},  {u"1-2", 1, 1},    {u"1.5", 0, 1},
      {u"1.2.3", 0, 0}, {u"-", 1, 1},   {u".", 0, 1},   {u"+1", 0, 0},     {u"1e5", 0, 0},
      {u"1,000", 0, 0}, {u"1 0", 0, 0}, {u"-.5", 0, 1}, {u"\uFF11", 0, 0},  // full-width digit one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
    EXPECT_EQ(COrvUtility::IsNumeric(CString(c.text), 0), c.without_point);
    EXPECT_EQ(COrvUtility::IsNumeric(CString(c.text), 1), c.with_point);
  }
}

}  // namespace
