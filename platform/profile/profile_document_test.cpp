/*
 * Checks ProfileDocument's parsing and editing on UTF-8 text. It covers name matching, trimming
 * and quoting, which of several duplicates wins, edits that must leave every other byte alone, how
 * new lines pick their line end, lookups after a move, edits that report no change, and the rules
 * for storable names and values.
 */
#include "platform/profile/profile_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv::platform {
namespace {

using ::testing::ElementsAre;

TEST(ProfileDocumentTest, FindsValuesByTheProfileRules) {
  // The mark is skipped, and "orphan" sits before any section. The file mixes LF and CR LF. The
  // header "\t[ Paths ]  trailing" names "Paths", and "[Open" without ']' still opens a section.
  const ProfileDocument doc(
      "\xEF\xBB\xBF"
      "orphan=outside\n"
      "[General]\r\n"
      "  Count =  42  \r\n"
      "Quoted=\"  padded  \"\n"
      "Single='x'\n"
      "Mismatched=\"x'\n"
      "OneQuote=\"\n"
      "Empty=\n"
      "Bare\n"
      "; Hidden=comment\n"
      "Eq=a=b\n"
      "count=second\n"
      "\t[ Paths ]  trailing\n"
      "Data=D:\\Data\\\n"
      "[general]\n"
      "Later=ignored\n"
      "[Open\n"
      "k=v");
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // null: missing
  };
  const Case cases[] = {
      {"General", "Count", "42"},     {"GENERAL", "count", "42"},  // first key wins
      {" General ", " Count ", "42"}, {"General", "Quoted", "  padded  "},
      {"General", "Single", "x"},     {"General", "Mismatched", "\"x'"},
      {"General", "OneQuote", "\""},  {"General", "Empty", ""},
      {"General", "Bare", ""},        {"General", "; Hidden", nullptr},
      {"General", "Eq", "a=b"},       {"Paths", "Data", "D:\\Data\\"},
      {"General", "Later", nullptr},  // only the first [General] counts
      {"General", "orphan", nullptr}, {"Open", "k", "v"},
      {"Missing", "Count", nullptr},  {"Paths", "Count", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    std::optional<std::string_view> value = doc.FindValue(c.section, c.key);
    if (c.value == nullptr) {
      EXPECT_FALSE(value.has_value());
    } else {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, c.value);
    }
  }
  // SectionNames lists the second [general] even though lookups only use the first.
  EXPECT_THAT(doc.SectionNames(), ElementsAre("General", "Paths", "general", "Open"));
  // Any case of the name matches the first [General]. The comment line is not listed, and both
  // Count and count appear.
  EXPECT_THAT(*doc.KeyNames("general"), ElementsAre("Count", "Quoted", "Single", "Mismatched",
                                                    "OneQuote", "Empty", "Bare", "Eq", "count"));
  EXPECT_FALSE(doc.KeyNames("nowhere").has_value());
}

TEST(ProfileDocumentTest, EditsTouchOnlyTheirLines) {
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;    // null: delete the section
    const char* value;  // null: delete the key
    const char* after;
  };
  const Case cases[] = {
      {"new file", "", "S", "k", "v", "[S]\nk=v\n"},
      {"new section after text without line end", "; note", "S", "k", "v", "; note\n[S]\nk=v\n"},
      {"crlf file", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"replace keeps name and line end", "[A]\r\n  KEY = old ; c\r\nz=2\r\n", "a", "key", "new",
       "[A]\r\nKEY=new\r\nz=2\r\n"},
      {"new key after last line of its section", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "v",
       "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
      {"new key at end without line end", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n"},
      {"new key in empty last section", "[A]", "A", "k", "v", "[A]\nk=v\n"},
      {"first of duplicate keys", "[A]\nk=1\nk=2\n", "A", "K", "3", "[A]\nk=3\nk=2\n"},
      {"first of duplicate sections", "[A]\nk=1\n[A]\nj=2\n", "A", "j", "3",
       "[A]\nk=1\nj=3\n[A]\nj=2\n"},
      {"delete key", "[A]\nk=1\nj=2\n", "A", "K", nullptr, "[A]\nj=2\n"},
      {"delete section", "x\n[A]\nk=1\n; c\n[B]\nj=2\n", "a", nullptr, nullptr, "x\n[B]\nj=2\n"},
      {"delete last section", "[B]\nj=2\n[A]\nk=1", "A", nullptr, nullptr, "[B]\nj=2\n"},
      {"bom kept", "\xEF\xBB\xBF[A]\n", "A", "k", "v", "\xEF\xBB\xBF[A]\nk=v\n"},
      {"cr file", "[A]\rx=1\r", "A", "k", "v", "[A]\rx=1\rk=v\r"},
      {"cr ends lines", "[A]\rk=1\r[B]\rk=2", "B", "k", "3", "[A]\rk=1\r[B]\rk=3"},
      {"first line end decides", "[A]\nx=1\r\n", "B", "k", "v", "[A]\nx=1\r\n[B]\nk=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileDocument doc(c.before);
    bool changed = c.key == nullptr     ? doc.DeleteSection(c.section)
                   : c.value == nullptr ? doc.DeleteKey(c.section, c.key)
                                        : doc.SetValue(c.section, c.key, c.value);
    EXPECT_TRUE(changed);
    std::string bytes;
    ASSERT_TRUE(doc.ToBytes(bytes));
    EXPECT_EQ(bytes, c.after);
  }
}

TEST(ProfileDocumentTest, MovedShortDocumentStillFindsValues) {
  // Spans store offsets rather than pointers, so lookups still work after the in-place storage has
  // moved.
  ProfileDocument original("[P]\nData=\\\n");  // short enough for in-place string storage
  ProfileDocument moved(std::move(original));
  ProfileDocument assigned("");
  assigned = std::move(moved);
  EXPECT_EQ(assigned.FindValue("P", "Data"), "\\");
}

TEST(ProfileDocumentTest, EditsThatChangeNothingReportSo) {
  ProfileDocument doc("[A]\r\nk=v\r\n");
  // Setting the same value under a key name that differs only in case changes nothing.
  EXPECT_FALSE(doc.SetValue("A", "K", "v"));
  EXPECT_FALSE(doc.DeleteKey("A", "missing"));
  EXPECT_FALSE(doc.DeleteKey("B", "k"));
  EXPECT_FALSE(doc.DeleteSection("B"));
  EXPECT_EQ(doc.text(), "[A]\r\nk=v\r\n");
}

TEST(ProfileDocumentTest, RefusesNamesAndValuesThatWouldNotReadBack) {
  EXPECT_TRUE(ProfileDocument::IsStorableSection("Main Section"));
  EXPECT_FALSE(ProfileDocument::IsStorableSection("a]b"));
  EXPECT_FALSE(ProfileDocument::IsStorableSection("a\nb"));
  EXPECT_TRUE(ProfileDocument::IsStorableKey("Path;1"));
  EXPECT_FALSE(ProfileDocument::IsStorableKey("a=b"));
  // The key is trimmed before the check, so a leading '[' after a space is still refused.
  EXPECT_FALSE(ProfileDocument::IsStorableKey(" [x"));
  EXPECT_FALSE(ProfileDocument::IsStorableKey(";x"));
  EXPECT_FALSE(ProfileDocument::IsStorableKey("a\rb"));
  // '=', ';' and '[' are allowed inside a value. Only a line break could split it.
  EXPECT_TRUE(ProfileDocument::IsStorableValue("a=b;[c]"));
  EXPECT_FALSE(ProfileDocument::IsStorableValue("a\n[Other]\nk=v"));
}

}  // namespace
}  // namespace orv::platform
