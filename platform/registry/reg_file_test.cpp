/*
 * Exercises ParseRegFile and WriteRegFile as a pair. A canonical version 5 text is parsed into
 * known values and must write back byte for byte. A looser spelling of the same text, in UTF-16
 * and in UTF-8 with a mark, must parse to the same document apart from how roots are spelled. A
 * REGEDIT4 file in the legacy code page, which these tests expect to be 936, round-trips including
 * hex(2) text, and text that page lacks is refused on write. Odd data must be written within 80
 * columns and read back unchanged, and each malformed input must fail with the expected line and
 * part of the reason.
 */
#include "platform/registry/reg_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/code_page.h"
#include "testing/test_text.h"

namespace {

using orv::platform::registry::ParseRegFile;
using orv::platform::registry::RegFileDocument;
using orv::platform::registry::RegFileError;
using orv::platform::registry::RegFileFormat;
using orv::platform::registry::RegFileValue;
using orv::platform::registry::WriteRegFile;

// A file in UTF-16LE with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
  // The FF FE mark is what makes ParseRegFile read the rest as UTF-16LE.
  return "\xFF\xFE" + orv::test_support::Utf16LeBytes(text);
}

// Bytes with no mark, the form in which REG_SZ and similar value data is stored in a document.
std::string Le(std::u16string_view text) {
  return orv::test_support::Utf16LeBytes(text);
}

// Every value kind, escapes, a wrapped hex line and both deletions, in the
// layout the writer produces.
constexpr char16_t kCanonical[] =
    u"Windows Registry Editor Version 5.00\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Orv]\r\n"
    u"@=\"default\"\r\n"
    u"\"Path\"=\"C:\\\\Suite\\\\bin \\\"quoted\\\" \u4E2D\u6587\"\r\n"
    u"\"Speed\"=dword:000004b0\r\n"
    u"\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
    u"  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27\r\n"
    u"\"Expand\"=hex(2):25,00,54,00,25,00,00,00\r\n"
    u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    u"\"Big\"=hex(b):08,07,06,05,04,03,02,01\r\n"
    u"\"Nothing\"=hex(0):\r\n"
    u"\"Odd\"=hex(5f):01\r\n"
    u"\"Empty\"=\"\"\r\n"
    u"\"Gone\"=-\r\n"
    u"\r\n"
    u"[HKEY_LOCAL_MACHINE\\Software\\Orv\\Sub]\r\n"
    u"\r\n"
    u"[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
    u"\r\n";

// Parsing fills every field of the expected values, and writing the parsed document must reproduce
// the exact input bytes, mark and CRLF line ends included.
TEST(RegFileTest, ReadsEveryKindAndWritesTheSameBytes) {
  std::string file = Utf16File(kCanonical);
  RegFileDocument document;
  RegFileError error;
  ASSERT_TRUE(ParseRegFile(file, &document, &error)) << error.line << ": " << error.reason;
  EXPECT_EQ(document.format, RegFileFormat::kVersion5);
  ASSERT_EQ(document.keys.size(), 3u);
  // The path keeps the root as spelled; keys[1] is the HKEY_LOCAL_MACHINE key, which has no
  // values.
  EXPECT_EQ(document.keys[0].path, u"HKEY_CURRENT_USER\\Software\\Orv");
  EXPECT_TRUE(document.keys[2].remove);
  EXPECT_EQ(document.keys[2].path, u"HKEY_CURRENT_USER\\Software\\Old");

  // Fields in order are name, remove, type and data; Blob's data is filled by the loop below.
  std::vector<RegFileValue> expected = {
      {u"", false, 1, Le(std::u16string(u"default") + u'\0')},
      {u"Path", false, 1, Le(std::u16string(u"C:\\Suite\\bin \"quoted\" \u4E2D\u6587") + u'\0')},
      {u"Speed", false, 4, std::string("\xb0\x04\x00\x00", 4)},
      {u"Blob", false, 3, {}},
      {u"Expand", false, 2, Le(std::u16string(u"%T%") + u'\0')},
      {u"Multi", false, 7, Le(std::u16string(u"a\0b\0\0", 5))},
      {u"Big", false, 11, "\x08\x07\x06\x05\x04\x03\x02\x01"},
      {u"Nothing", false, 0, ""},
      {u"Odd", false, 0x5f, "\x01"},
      {u"Empty", false, 1, std::string(2, '\0')},
      {u"Gone", true, 0, ""},
  };
  // Blob holds 40 bytes, 00 to 27; 22 sit on the first line because "\"Blob\"=hex:" is 11 columns
  // and 22 bytes of three columns each reach 77, the writer's wrap column.
  for (int i = 0; i < 40; ++i) expected[3].data.push_back(static_cast<char>(i));
  // dword:000004b0 is 1200 stored least significant byte first, hex(b) gives kind 11, and "Gone"
  // keeps type 0 and no data.
  EXPECT_EQ(document.keys[0].values, expected);

  std::string written;
  ASSERT_TRUE(WriteRegFile(document, &written, &error)) << error.reason;
  EXPECT_EQ(written, file);
}

// Checks that loose spellings parse to the same document as the canonical text.
TEST(RegFileTest, AcceptsLooseFormsAsTheSameDocument) {
  RegFileDocument canonical;
  RegFileError error;
  ASSERT_TRUE(ParseRegFile(Utf16File(kCanonical), &canonical, &error));
  // LF line ends, comments, short root names, spaces around '=' and bytes,
  // upper-case digits, short dword, continuation lines with other indents, "" for @.
  std::u16string loose =
      u"Windows Registry Editor Version 5.00\n"
      u"; exported by hand\n"
      u"\n"
      u"[HKCU\\Software\\Orv]   \n"
      u"\"\" = \"default\"\n"
      u"\"Path\"=\"C:\\\\Suite\\\\bin \\\"quoted\\\" \u4E2D\u6587\"\n"
      u"  ; indented comment\n"
      u"\"Speed\"=DWORD:4B0\n"
      u"\"Blob\"=HEX:0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,\\\n"
      u"10,11,12,13 , 14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,\\\n"
      u"\t\t20,21,22,23,24,25,26,27\n"
      u"\"Expand\"=hex(2):25,00,54,00,25,00,00,00\n"
      u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      u"\"Big\"=hex(B):08,07,06,05,04,03,02,01\n"
      u"\"Nothing\"=hex(0):\n"
      u"\"Odd\"=hex(005F):01\n"
      u"\"Empty\"=\"\"\n"
      u"\"Gone\"=-\n"
      u"[hklm\\Software\\Orv\\Sub]\n"
      u"[-HKEY_CURRENT_USER\\Software\\Old]";
  RegFileDocument document;
  ASSERT_TRUE(ParseRegFile(Utf16File(loose), &document, &error)) << error.line << error.reason;
  ASSERT_EQ(document.keys.size(), canonical.keys.size());
  // Root names are not normalized, so the two differently spelled paths are aligned before the
  // whole documents are compared.
  EXPECT_EQ(document.keys[0].path, u"HKCU\\Software\\Orv");  // kept as spelled
  document.keys[0].path = canonical.keys[0].path;
  document.keys[1].path = canonical.keys[1].path;
  EXPECT_EQ(document, canonical);

  // The same text with a UTF-8 mark reads the same.
  std::string utf8;
  // Widens each char16_t to the unit type that WideToMultiByte takes.
  std::vector<unsigned short> units(loose.begin(), loose.end());
  ASSERT_TRUE(orv::platform::WideToMultiByte(CP_UTF8, units.data(), units.size(), utf8));
  RegFileDocument from_utf8;
  // With a UTF-8 mark, Decode uses code page 65001 instead of the legacy one.
  ASSERT_TRUE(ParseRegFile("\xEF\xBB\xBF" + utf8, &from_utf8, &error)) << error.reason;
  from_utf8.keys[0].path = canonical.keys[0].path;
  from_utf8.keys[1].path = canonical.keys[1].path;
  EXPECT_EQ(from_utf8, canonical);
}

// Checks that a REGEDIT4 file in the legacy code page round-trips, including hex(2) text.
TEST(RegFileTest, Regedit4IsInTheLegacyCodePageInsideHexTextToo) {
  // 中文 in code page 936 is D6 D0 CE C4; hex(2) text is in the code page as well.
  std::string file =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\\xD6\xD0]\r\n"
      "\"Name\"=\"\xD6\xD0\xCE\xC4 \\\\ \xA4\xA1\"\r\n"
      "\"Expand\"=hex(2):25,54,25,d6,d0,00\r\n"
      "\"Euro\"=hex:80\r\n"
      "\r\n";
  RegFileDocument document;
  RegFileError error;
  ASSERT_TRUE(ParseRegFile(file, &document, &error)) << error.line << ": " << error.reason;
  EXPECT_EQ(document.format, RegFileFormat::kRegedit4);
  ASSERT_EQ(document.keys.size(), 1u);
  // The key name is decoded too, D6 D0 becoming U+4E2D.
  EXPECT_EQ(document.keys[0].path, u"HKEY_CURRENT_USER\\Software\\\u4E2D");
  ASSERT_EQ(document.keys[0].values.size(), 3u);
  EXPECT_EQ(document.keys[0].values[0].data, Le(std::u16string(u"\u4E2D\u6587 \\ \u3041") + u'\0'));
  // hex(2) bytes 25,54,25,d6,d0,00 are code page text "%T%" plus U+4E2D and a zero, stored as
  // UTF-16LE.
  EXPECT_EQ(document.keys[0].values[1].data, Le(std::u16string(u"%T%\u4E2D") + u'\0'));
  // hex: data is binary and is never converted, so 80 stays one byte.
  EXPECT_EQ(document.keys[0].values[2].data, "\x80");
  std::string written;
  ASSERT_TRUE(WriteRegFile(document, &written, &error)) << error.reason;
  // The writer encodes the REG_SZ text and the hex(2) text back into the code page, giving the
  // original bytes.
  EXPECT_EQ(written, file);

  // What the code page cannot hold is refused, never written as '?'.
  document.keys[0].values[0].data = Le(std::u16string(u"\u00E9\U0001F600") + u'\0');
  EXPECT_FALSE(WriteRegFile(document, &written, &error));
  EXPECT_NE(error.reason.find("936"), std::string::npos) << error.reason;
  // A version 5 file is written as UTF-16LE, so the same data can be written.
  document.format = RegFileFormat::kVersion5;
  EXPECT_TRUE(WriteRegFile(document, &written, &error));
}

// Each value here is data that no quoted or dword: form can hold byte for byte, so each must be
// written in hex form and read back the same.
TEST(RegFileTest, WritesOddDataInAFormThatReadsBackExactly) {
  RegFileDocument document;
  document.keys.push_back({u"HKEY_USERS\\X", false, {}});
  std::vector<RegFileValue>& values = document.keys[0].values;
  // This value has no zero terminator, so StringForm refuses it and it goes out as hex(1).
  values.push_back({u"NoTerminator", false, 1, Le(u"abc")});
  // A second zero inside the text also rules out the quoted form.
  values.push_back({u"InnerZero", false, 1, Le(std::u16string(u"a\0b\0", 4))});
  // CR and LF would split the quoted text, so this value is written as hex(1).
  values.push_back({u"LineBreak", false, 1, Le(std::u16string(u"a\r\nb") + u'\0')});
  // Three bytes cannot be UTF-16 units.
  values.push_back({u"OddSize", false, 1, "abc"});
  // Only exactly four bytes fit dword:, so this goes out as hex(4).
  values.push_back({u"ShortDword", false, 4, "\x01\x02"});
  values.push_back({u"BigEndian", false, 5, "\x01\x02\x03\x04"});
  // The largest kind, written as hex(ffffffff): with an empty byte list.
  values.push_back({u"Kind", false, 0xFFFFFFFF, ""});
  // A 302-unit name holding '"' and '\\' that must be escaped; its line is the only one allowed
  // past 80 columns.
  values.push_back({std::u16string(300, u'n') + u"\"\\", false, 3, std::string(100, '\xAB')});
  values.push_back({u"Long", false, 3, std::string(1000, '\x5A')});
  std::string written;
  RegFileError error;
  ASSERT_TRUE(WriteRegFile(document, &written, &error)) << error.reason;

  // Every line fits in 80 columns but the one that starts with the long name.
  std::u16string text;
  // Skips the 2-byte FF FE mark and rebuilds UTF-16 units from little-endian byte pairs.
  for (size_t i = 2; i + 1 < written.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(written[i]) |
                                         static_cast<unsigned char>(written[i + 1]) << 8));
  }
  size_t lines = 0;
  // Each line ending in CRLF is checked; lines counts them.
  for (size_t start = 0, end; (end = text.find(u"\r\n", start)) != std::u16string::npos;
       start = end + 2, ++lines) {
    std::u16string_view line(text.data() + start, end - start);
    if (line.substr(0, 4) == u"\"nnn") continue;
    EXPECT_LE(line.size(), 80u) << lines;
    // Continuation lines are indented by exactly two spaces, with data starting at the third
    // column.
    if (line.substr(0, 2) == u"  ") {
      EXPECT_NE(line[2], u' ');
    }
  }
  // "Long" alone needs 40 lines, since a continuation line holds 25 bytes: the two-space indent
  // plus 25 three-column bytes reaches 77.
  EXPECT_GT(lines, 20u);

  RegFileDocument back;
  ASSERT_TRUE(ParseRegFile(written, &back, &error)) << error.line << ": " << error.reason;
  EXPECT_EQ(back, document);

  // A name that holds a line break has no form in the file.
  document.keys[0].values.push_back({u"a\nb", false, 1, Le(std::u16string(1, u'\0'))});
  EXPECT_FALSE(WriteRegFile(document, &written, &error));
}

TEST(RegFileTest, RefusesMalformedFilesWithTheLine) {
  const std::u16string v5 = u"Windows Registry Editor Version 5.00\r\n";
  struct Case {
    std::string bytes;
    size_t line;
    const char* reason;  // a part of the reason
  } cases[] = {
      {"", 1, "empty"},
      {Utf16File(u"Windows Registry Editor Version 4.00\r\n"), 1, "first line"},
      {Utf16File(u"\r\n" + v5), 1, "first line"},
      {Utf16File(v5 + u"\"a\"=\"b\"\r\n"), 2, "before any key"},
      {Utf16File(v5 + u"\r\n[HKCU\\A\r\n"), 3, "']'"},
      {Utf16File(v5 + u"[HKEY_CURRENT_CONFIG\\A]\r\n"), 2, "HKEY_CURRENT_USER"},
      {Utf16File(v5 + u"[HKCU\\A\\\\B]\r\n"), 2, "empty"},
      {Utf16File(v5 + u"[HKCU\\" + std::u16string(256, u'k') + u"]\r\n"), 2, "255"},
      {Utf16File(v5 + u"[-HKCU]\r\n"), 2, "root"},
      {Utf16File(v5 + u"[-HKCU\\A]\r\n\"a\"=\"b\"\r\n"), 3, "deleted"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"\"b\"\r\n"), 3, "'='"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a=\"b\"\r\n"), 3, "'='"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=\"b\r\n"), 3, "closing"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=\"b\\n\"\r\n"), 3, "escape"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=\"b\" x\r\n"), 3, "follows"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=dword:123456789\r\n"), 3, "dword"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=dword:\r\n"), 3, "dword"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=dword:-1\r\n"), 3, "dword"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex:0g\r\n"), 3, "hex"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex:100\r\n"), 3, "hex"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex:01,,02\r\n"), 3, "hex"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex:01,\r\n"), 3, "hex"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex(1ffffffff):01\r\n"), 3, "kind"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=hex(2:01\r\n"), 3, "kind"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=quad:01\r\n"), 3, "unknown value data"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\r\n\"a\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n"), 4, "hex"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"" + std::u16string(16384, u'n') + u"\"=-\r\n"), 3, "16383"},
      {Utf16File(v5 + u"[HKCU\\A]\r\nkey=value\r\n"), 3, "not a key"},
      {Utf16File(v5 + u"[HKCU\\A]\r\n\"a\"=-").substr(0, 2 + (v5.size() + 14) * 2 - 1), 3, "half"},
      {"REGEDIT4\r\n\r\n[HKCU\\A]\r\n\"a\"=\"\x81 x\"\r\n", 4, "code page 936"},
      {"REGEDIT4\r\n[HKCU\\A]\r\n\"a\"=hex(2):d6,00\r\n", 3, "code page 936"},
      {"\xEF\xBB\xBFREGEDIT4\r\n[HKCU\\A]\r\n\"a\"=\"\xC3\"\r\n", 3, "code page 65001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SCOPED_TRACE(c.line);
    RegFileDocument document;
    RegFileError error;
    // Every case must fail, whether in Decode or in the Parser.
    EXPECT_FALSE(ParseRegFile(c.bytes, &document, &error));
    EXPECT_EQ(error.line, c.line) << error.reason;
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
  }
}

}  // namespace
