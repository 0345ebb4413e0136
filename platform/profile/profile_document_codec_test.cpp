/*
 * Checks the codec through ProfileDocument and on its own. Every file form is combined with every
 * line end, and the tests confirm that reading, an unedited round trip and a set of edits give
 * exactly the expected bytes. They also cover how the form is detected, how undecodable bytes
 * survive, and how characters the legacy page cannot hold, or holds only as look-alikes, are
 * refused. A fixture writes real files and edits them through the platform's profile calls. Every
 * test is skipped unless the legacy code page is 936.
 */
#include "platform/profile/profile_document_codec.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/code_page.h"
#include "platform/core/last_error.h"
#include "platform/profile/private_profile.h"
#include "platform/profile/profile_document.h"
#include "testing/temp_folder.h"

namespace orv::platform {
namespace {

using ::testing::ElementsAre;

// UTF-8 text in one of the forms a settings file comes in; `eol` replaces
// every LF of `text`.
std::string InForm(ProfileForm form, bool mark, std::string_view text, std::string_view eol) {
  // Line ends are swapped in before encoding, so CR and LF are encoded like any other character.
  std::string lines;
  for (char c : text) {
    if (c == '\n') {
      lines += eol;
    } else {
      lines += c;
    }
  }
  std::vector<unsigned short> wide;
  MultiByteToWide(CP_UTF8, lines.data(), lines.size(), wide);
  std::string out;
  switch (form) {
    case ProfileForm::kUtf8:
      return (mark ? "\xEF\xBB\xBF" : "") + lines;
    // The legacy form gets no mark, matching how the codec only tells a legacy file by its failing
    // UTF-8 validation.
    case ProfileForm::kLegacy:
      WideToMultiByte(936, wide.data(), wide.size(), out);
      return out;
    case ProfileForm::kUtf16Le:
    case ProfileForm::kUtf16Be: {
      const bool le = form == ProfileForm::kUtf16Le;
      out = le ? "\xFF\xFE" : "\xFE\xFF";
      for (unsigned short u : wide) {
        out += static_cast<char>(le ? u & 0xFF : u >> 8);
        out += static_cast<char>(le ? u >> 8 : u & 0xFF);
      }
      return out;
    }
  }
  return out;
}

struct Form {
  const char* name;
  ProfileForm form;
  bool mark;
};
constexpr Form kForms[] = {
    {"utf-8", ProfileForm::kUtf8, false},        {"utf-8 with mark", ProfileForm::kUtf8, true},
    {"utf-16le", ProfileForm::kUtf16Le, true},   {"utf-16be", ProfileForm::kUtf16Be, true},
    {"code page 936", ProfileForm::kLegacy, false},
};
constexpr const char* kLineEnds[] = {"\r\n", "\n", "\r"};

class ProfileCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The legacy cases expect 936 as the default legacy page, so they cannot run when another page
    // is in effect.
    if (ProfileCodec::LegacyCodePage() != 936) GTEST_SKIP() << "ORV_ACP names another code page";
  }
};

TEST_F(ProfileCodecTest, ReadsAndWritesEveryFormAndLineEnd) {
  const std::string before =
      "; 设置\n"
      "[通道]\n"
      "名称 = 电机€\n"
      "Count=7\n"
      "\n"
      "[Other]\n"
      "k=v";
  const std::string after =
      "; 设置\n"
      "[通道]\n"
      "名称=阀门\n"
      "Count=7\n"
      "新=值\n"
      "\n"
      "[Other]\n"
      "k=v\n"
      "[添加]\n"
      "x=1\n";
  for (const Form& f : kForms) {
    for (const char* eol : kLineEnds) {
      SCOPED_TRACE(std::string(f.name) + (eol[0] == '\n' ? " LF" : eol[1] ? " CR LF" : " CR"));
      ProfileDocument doc(InForm(f.form, f.mark, before, eol));
      EXPECT_EQ(doc.codec().form(), f.form);
      EXPECT_EQ(doc.codec().has_mark(), f.mark);
      // Spaces around "=" are trimmed, and the read is case-insensitive in both section and key.
      EXPECT_EQ(doc.FindValue("通道", "名称"), "电机€");
      EXPECT_EQ(doc.FindValue("通道", "count"), "7");
      EXPECT_EQ(doc.FindValue("Other", "k"), "v");
      EXPECT_THAT(doc.SectionNames(), ElementsAre("通道", "Other"));

      std::string unchanged;
      ASSERT_TRUE(doc.ToBytes(unchanged));
      // With no edits, every form and line end must round-trip byte for byte.
      EXPECT_EQ(unchanged, InForm(f.form, f.mark, before, eol));

      // Replacing the value rewrites the line as name=value and drops the spaces that were there.
      // The new key goes after Count, before the blank line, and the new section goes at the end.
      // "k=v" gains the file's line end first.
      EXPECT_TRUE(doc.SetValue("通道", "名称", "阀门"));
      EXPECT_TRUE(doc.SetValue("通道", "新", "值"));
      EXPECT_FALSE(doc.SetValue("Other", "k", "v"));  // already so
      EXPECT_TRUE(doc.SetValue("添加", "x", "1"));
      std::string bytes;
      ASSERT_TRUE(doc.ToBytes(bytes));
      EXPECT_EQ(bytes, InForm(f.form, f.mark, after, eol));
    }
  }
}

TEST_F(ProfileCodecTest, TellsTheFormFromTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    ProfileForm form;
  };
  const Case cases[] = {
      {"empty", "", ProfileForm::kUtf8},
      {"ascii", "[a]\nb=c\n", ProfileForm::kUtf8},
      {"valid utf-8", "k=\xE7\x94\xB5\n", ProfileForm::kUtf8},
      {"utf-8 mark before bad bytes", "\xEF\xBB\xBFk=\xB5\xE7\n", ProfileForm::kUtf8},
      {"gbk bytes", "k=\xB5\xE7\xBB\xFA\n", ProfileForm::kLegacy},
      {"overlong utf-8", "k=\xC0\xAF\n", ProfileForm::kLegacy},
      {"utf-8 surrogate", "k=\xED\xA0\x80\n", ProfileForm::kLegacy},
      {"cut utf-8 at the end", "k=\xE7\x94", ProfileForm::kLegacy},
      {"utf-16le mark", std::string("\xFF\xFEk\0", 4), ProfileForm::kUtf16Le},
      {"utf-16be mark", std::string("\xFE\xFF\0k", 4), ProfileForm::kUtf16Be},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // bytes is copied into the codec, and the default legacy page applies, which SetUp fixed at
    // 936.
    ProfileCodec codec(c.bytes, text);
    EXPECT_EQ(codec.form(), c.form);
    EXPECT_EQ(codec.code_page(), c.form == ProfileForm::kLegacy ? 936u : CP_UTF8);
  }
}

TEST_F(ProfileCodecTest, UndecodableLinesKeepTheirBytesUnlessEdited) {
  // A stray lead byte in a comment, and an odd last byte in UTF-16.
  const std::string legacy = "; \x81\r\n[A]\r\nk=\xB5\xE7\r\n";
  // The comment line holds a byte that does not decode, but only the k line is edited, so the
  // comment comes back byte for byte.
  ProfileDocument doc(legacy);
  ASSERT_EQ(doc.codec().form(), ProfileForm::kLegacy);
  EXPECT_TRUE(doc.SetValue("A", "k", "v"));
  std::string bytes;
  ASSERT_TRUE(doc.ToBytes(bytes));
  EXPECT_EQ(bytes, "; \x81\r\n[A]\r\nk=v\r\n");

  const std::string odd("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x01", 15);
  ProfileDocument wide(odd);
  EXPECT_TRUE(wide.SetValue("A", "j", "2"));
  ASSERT_TRUE(wide.ToBytes(bytes));
  // Only the mark and "[A]\n" (10 bytes) are compared. The new key is added after the last line,
  // which held the odd byte, so that line gains a line end and is encoded anew.
  EXPECT_EQ(bytes.substr(0, 10), odd.substr(0, 10));  // mark and "[A]\n" as they were
}

TEST_F(ProfileCodecTest, RefusesWhatTheLegacyCodePageCannotHold) {
  ProfileDocument doc("[A]\r\nk=\xB5\xE7\r\n");
  for (const char* value : {"\xF0\x9F\x98\x80", "?\xE0\xB8\x81"}) {  // an emoji; Thai
    SCOPED_TRACE(value);
    // Each value is tried on a copy, so both start from the same unedited document.
    ProfileDocument copy = doc;
    EXPECT_TRUE(copy.SetValue("A", "k", value));
    std::string bytes = "untouched";
    // Failure must leave the caller's string untouched.
    EXPECT_FALSE(copy.ToBytes(bytes));
    EXPECT_EQ(bytes, "untouched");
  }
  ProfileDocument wide(InForm(ProfileForm::kUtf16Le, true, "[A]\n", "\r\n"));
  // UTF-16 can hold any character, so the value the legacy page refused is written here.
  EXPECT_TRUE(wide.SetValue("A", "k", "\xF0\x9F\x98\x80"));
  std::string bytes;
  EXPECT_TRUE(wide.ToBytes(bytes));
  EXPECT_EQ(bytes, InForm(ProfileForm::kUtf16Le, true, "[A]\nk=\xF0\x9F\x98\x80\n", "\r\n"));
}

TEST_F(ProfileCodecTest, RefusesCharactersThatWouldReadBackAsOthers) {
  // Code page 932 stores U+F86F as the bytes of U+2116 (numero sign).
  std::string text;
  ProfileCodec codec("k=\x82\xA0\r\n", text, 932);  // "k=あ"
  ASSERT_EQ(codec.form(), ProfileForm::kLegacy);
  EXPECT_EQ(text, "k=\xE3\x81\x82\r\n");
  std::string bytes;
  // This text differs from what was decoded, so the k line is encoded anew through the code page.
  EXPECT_TRUE(codec.Encode("k=\xE2\x84\x96\r\n", bytes));  // U+2116 itself
  EXPECT_EQ(bytes, "k=\x87\x82\r\n");
  EXPECT_FALSE(codec.Encode("k=\xEF\xA1\xAF\r\n", bytes));  // U+F86F
  // The refused call leaves bytes as the first Encode left it.
  EXPECT_EQ(bytes, "k=\x87\x82\r\n");
}

// Files as the desktop platform leaves them, written by hand, through the
// platform calls: one changed key changes only its bytes.
class ProfileFileEncodingTest : public ProfileCodecTest {
 protected:
  // Builds a null-terminated UTF-16 buffer for the wide platform calls.
  std::vector<unsigned short> W(std::u16string_view text) {
    std::vector<unsigned short> out(text.begin(), text.end());
    out.push_back(0);
    return out;
  }
  BOOL Write(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    return WritePrivateProfileStringW(W(section).data(), W(key).data(), W(value).data(),
                                      W(path16_).data());
  }
  std::u16string Read(std::u16string_view section, std::u16string_view key) {
    unsigned short out[64];
    // "#" is the default returned for a missing key, and n is the number of characters copied out.
    DWORD n = GetPrivateProfileStringW(W(section).data(), W(key).data(), W(u"#").data(), out, 64,
                                       W(path16_).data());
    return std::u16string(out, out + n);
  }
  void Use(const std::string& bytes) {
    path_ = folder_.path() + "/Settings.ini";
    path16_.assign(path_.begin(), path_.end());
    orv::test_support::WriteBytes(path_, bytes);
  }
  std::string Bytes() { return orv::test_support::ReadBytes(path_); }

  orv::test_support::TempFolder folder_{"profile_codec"};
  std::string path_;
  std::u16string path16_;
};

TEST_F(ProfileFileEncodingTest, Utf16FileWithMarkRoundTrips) {
  // "[Main]\r\nName=电机\r\nPort=1\r\n" in UTF-16LE with its mark.
  const std::string file(
      "\xFF\xFE[\0M\0a\0i\0n\0]\0\r\0\n\0N\0a\0m\0e\0=\0\x35\x75\x3A\x67\r\0\n\0"
      "P\0o\0r\0t\0=\0" "1\0\r\0\n\0",
      52);
  Use(file);
  EXPECT_EQ(Read(u"Main", u"Name"), u"电机");
  ASSERT_TRUE(Write(u"Main", u"Port", u"2"));
  std::string expected = file;
  // The '1' of "Port=1" sits at byte 46: the 2-byte mark, then "[Main]\r\n" (16 bytes) and
  // "Name=电机\r\n" (18 bytes), then "Port=" (10 bytes).
  expected[46] = '2';
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(ProfileFileEncodingTest, CodePage936FileRoundTrips) {
  // "[通道]", "名称=电机", "单位=€", "Port=1" in code page 936, CR LF.
  const std::string file =
      "[\xCD\xA8\xB5\xC0]\r\n"
      "\xC3\xFB\xB3\xC6=\xB5\xE7\xBB\xFA\r\n"
      "\xB5\xA5\xCE\xBB=\x80\r\n"
      "Port=1\r\n";
  Use(file);
  EXPECT_EQ(Read(u"通道", u"名称"), u"电机");
  EXPECT_EQ(Read(u"通道", u"单位"), u"€");
  ASSERT_TRUE(Write(u"通道", u"Port", u"2"));
  std::string expected = file;
  // The file ends "1\r\n", so size - 3 is the '1' of "Port=1".
  expected[expected.size() - 3] = '2';
  EXPECT_EQ(Bytes(), expected);

  // A value the code page cannot hold is refused and leaves the file alone.
  SetLastError(ERROR_SUCCESS);
  // An emoji value and a Thai section name both fail with ERROR_NO_UNICODE_TRANSLATION. The file
  // keeps the bytes from the previous write.
  EXPECT_FALSE(Write(u"通道", u"Port", u"😀"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_FALSE(Write(u"ก", u"k", u"v"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(Bytes(), expected);
}

TEST_F(ProfileFileEncodingTest, CrOnlyFileIsReadAndKeepsItsLineEnd) {
  Use("[A]\rk=1\rj=2\r");
  EXPECT_EQ(Read(u"A", u"j"), u"2");
  ASSERT_TRUE(Write(u"A", u"k", u"3"));
  ASSERT_TRUE(Write(u"A", u"n", u"4"));
  // The new key n takes the file's own CR line end.
  EXPECT_EQ(Bytes(), "[A]\rk=3\rj=2\rn=4\r");
}

}  // namespace
}  // namespace orv::platform
