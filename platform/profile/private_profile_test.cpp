/*
 * Tests the three profile calls against files in a fresh temporary folder for each test. The
 * fixture writes raw bytes with Put, calls the API through the Read and Write helpers, which build
 * terminated 16-bit arguments, and checks the exact bytes left on disk with Get. Cases cover name
 * matching and fallbacks, lists and how they are cut, integer reading, creating, updating and
 * removing entries, and refusals with their last error. They also cover how a rewrite keeps mode,
 * owner, line ends and both symbolic and hard links. Tests that act as another user need root.
 */
#include "platform/profile/private_profile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/last_error.h"
#include "testing/temp_folder.h"

namespace {

// 16-bit, terminated text of ASCII or UTF-8 free text (tests use ASCII paths).
std::vector<unsigned short> W(std::u16string_view text) {
  // char16_t units are copied as they are, so any UTF-16 text can be passed.
  std::vector<unsigned short> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}
// One unit per byte; only for ASCII text such as the test paths.
std::vector<unsigned short> W(const std::string& ascii) {
  std::vector<unsigned short> out(ascii.begin(), ascii.end());
  out.push_back(0);
  return out;
}

class PrivateProfileTest : public ::testing::Test {
 protected:
  void Put(const std::string& path, const std::string& bytes) {
    orv::test_support::WriteBytes(path, bytes);
  }
  std::string Get(const std::string& path) { return orv::test_support::ReadBytes(path); }
  // The buffer is one unit larger than size and filled with 0xAAAA, so a missing terminator or a
  // unit written past the count shows up. The default fallback "#" tells a found empty value apart
  // from the fallback.
  std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* fallback = u"#",
                      DWORD size = 260) {
    std::vector<unsigned short> buffer(size + 1, 0xAAAA);
    DWORD n = GetPrivateProfileStringW(W(section).data(), W(key).data(), W(fallback).data(),
                                       buffer.data(), size, W(file_).data());
    EXPECT_EQ(buffer[n], 0);
    return std::u16string(buffer.begin(), buffer.begin() + n);
  }
  BOOL Write(const char16_t* section, const char16_t* key, const char16_t* value) {
    // The empty placeholders keep k and v alive for the call. A null key or value is passed on as
    // a null pointer.
    std::vector<unsigned short> s = W(section), k = W(key ? key : u""), v = W(value ? value : u"");
    return WritePrivateProfileStringW(s.data(), key ? k.data() : nullptr,
                                      value ? v.data() : nullptr, W(file_).data());
  }
  // Used to check that a rewrite leaves no temporary file in the folder.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
  }

  orv::test_support::TempFolder folder_{"profile"};
  // Members are initialised in declaration order. folder_ must come before dir_, which reads its
  // path, and dir_ before file_.
  const std::string dir_ = folder_.path();
  std::string file_ = dir_ + "/app.ini";
};

TEST_F(PrivateProfileTest, ReadsValuesWithTheirFallbacksAndCut) {
  std::string long_value(300, 'x');
  // Name's value is padded and quoted. It is trimmed and unquoted, and its UTF-8 bytes decode to
  // the single unit U+4E2D.
  Put(file_, "[Main]\nName = \"Motor \xE4\xB8\xAD\" \nLong259=" + long_value.substr(0, 259) +
                 "\nLong260=" + long_value.substr(0, 260) + "\n");
  // Section and key names match regardless of ASCII case.
  EXPECT_EQ(Read(u"main", u"NAME"), u"Motor \u4E2D");
  // 259 units plus the terminator fill the default size of 260 exactly. Long260 needs one unit
  // more, so it is cut to 259.
  EXPECT_EQ(Read(u"Main", u"Long259"), std::u16string(259, u'x'));
  EXPECT_EQ(Read(u"Main", u"Long260"), std::u16string(259, u'x'));
  EXPECT_EQ(Read(u"Main", u"Missing", u"dflt"), u"dflt");
  EXPECT_EQ(Read(u"Other", u"Name", u"dflt"), u"dflt");
  // A size of 4 keeps 3 units and the terminator.
  EXPECT_EQ(Read(u"Main", u"Name", u"", 4), u"Mot");

  std::vector<unsigned short> buffer(8, 0xAAAA);
  // A null default with a missing key copies the empty text and returns 0.
  EXPECT_EQ(GetPrivateProfileStringW(W(u"Main").data(), W(u"None").data(), nullptr, buffer.data(),
                                     8, W(file_).data()),
            0u);
  EXPECT_EQ(buffer[0], 0);
  // A null out returns 0 before any reading.
  EXPECT_EQ(GetPrivateProfileStringW(W(u"Main").data(), W(u"Name").data(), nullptr, nullptr, 8,
                                     W(file_).data()),
            0u);

  file_ = dir_ + "/absent.ini";
  EXPECT_EQ(Read(u"Main", u"Name", u"dflt"), u"dflt");
  EXPECT_NE(access(file_.c_str(), F_OK), 0) << "reading never creates the file";
}

TEST_F(PrivateProfileTest, ListsSectionsAndKeys) {
  // [A] appears twice. The section list repeats it, but key lookups use only the first [A], so k3
  // is never listed.
  Put(file_, "[A]\nk1=1\nk2=2\n[Bee]\n[A]\nk3=3\n");
  std::vector<unsigned short> buffer(64, 0xAAAA);
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer.data(), 64, W(file_).data());
  // n + 1 includes the closing terminator of the list.
  EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + n + 1),
            std::u16string(u"A\0Bee\0A\0\0", 9));
  n = GetPrivateProfileStringW(W(u"a").data(), nullptr, nullptr, buffer.data(), 64,
                               W(file_).data());
  EXPECT_EQ(std::u16string(buffer.begin(), buffer.begin() + n + 1),
            std::u16string(u"k1\0k2\0\0", 7));
  // Cut lists: the last name is cut and terminated twice; a name that ends
  // right at the end of the buffer leaves no room for the next one.
  struct Cut {
    DWORD size;
    DWORD result;
    std::u16string units;
  };
  // Traced through CopyList: at size 4, k1 needs 0+2+2 = 4 and fits, then k2 finds no room, giving
  // 2. At size 3, k1 itself needs 4, so one unit 'k' is kept, giving 1.
  const Cut cuts[] = {{6, 4, std::u16string(u"k1\0k\0\0", 6)},
                      {5, 3, std::u16string(u"k1\0\0\0", 5)},
                      {4, 2, std::u16string(u"k1\0\0", 4)},
                      {3, 1, std::u16string(u"k\0\0", 3)},
                      {2, 0, std::u16string(u"\0\0", 2)}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.size);
    // Exactly `size` units, so that AddressSanitizer sees any write past them.
    std::vector<unsigned short> exact(cut.size, 0xAAAA);
    n = GetPrivateProfileStringW(W(u"A").data(), nullptr, nullptr, exact.data(), cut.size,
                                 W(file_).data());
    EXPECT_EQ(n, cut.result);
    EXPECT_EQ(std::u16string(exact.begin(), exact.end()), cut.units);
  }
  // A missing section gives the empty list: two terminators and a result of 0.
  n = GetPrivateProfileStringW(W(u"Zed").data(), nullptr, nullptr, buffer.data(), 64,
                               W(file_).data());
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
}

TEST_F(PrivateProfileTest, ReadsIntegers) {
  Put(file_,
      "[N]\nplain=42\nneg= -17 \nquoted=\"8\"\ntail=12abc\nword=abc\nempty=\nplus=+5\n"
      "big=99999999999\nsmall=-99999999999\n");
  struct Case {
    const char16_t* key;
    int expected;
  };
  // "empty" and "missing" both give the default 7, while "word" gives 0. "big" and "small" clamp
  // to the 32-bit limits.
  const Case cases[] = {{u"plain", 42},       {u"neg", -17},
                        {u"quoted", 8},       {u"tail", 12},
                        {u"word", 0},         {u"empty", 7},
                        {u"plus", 5},         {u"missing", 7},
                        {u"big", 2147483647}, {u"small", -2147483647 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
    EXPECT_EQ(static_cast<int>(
                  GetPrivateProfileIntW(W(u"N").data(), W(c.key).data(), 7, W(file_).data())),
              c.expected);
  }
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(W(u"N").data(), W(u"plain").data(), 7,
                                                   W(dir_ + "/none.ini").data())),
            7);
}

TEST_F(PrivateProfileTest, WritesCreateUpdateAndRemove) {
  // The first write creates the file and the [Paths] section.
  ASSERT_TRUE(Write(u"Paths", u"Data", u"D:\\Data\\"));
  ASSERT_TRUE(Write(u"Paths", u"Name", u"\u4E2D\u6587"));
  ASSERT_TRUE(Write(u"General", u"Count", u"3"));
  // The names differ only in case, so this updates Data. The line keeps its stored spelling,
  // "Data".
  ASSERT_TRUE(Write(u"paths", u"DATA", u"E:\\"));
  // The new section is added at the end of the file, and a new key goes after the last line of its
  // section that is not blank.
  EXPECT_EQ(Get(file_), "[Paths]\nData=E:\\\nName=\xE4\xB8\xAD\xE6\x96\x87\n[General]\nCount=3\n");
  EXPECT_EQ(Read(u"Paths", u"Name"), u"\u4E2D\u6587");

  ASSERT_TRUE(Write(u"Paths", u"Name", nullptr));
  ASSERT_TRUE(Write(u"General", nullptr, nullptr));
  // Removing from a section that does not exist still succeeds.
  ASSERT_TRUE(Write(u"Nowhere", u"x", nullptr));
  EXPECT_EQ(Get(file_), "[Paths]\nData=E:\\\n");
  // The rewrites must not leave any temporary file next to app.ini.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"app.ini"}) << "no temporary file left";

  file_ = dir_ + "/gone.ini";
  EXPECT_TRUE(Write(u"A", u"k", nullptr));
  EXPECT_NE(access(file_.c_str(), F_OK), 0) << "removing from a missing file creates nothing";
}

TEST_F(PrivateProfileTest, RefusesWhatCannotBeWritten) {
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string file;
    DWORD error;
  };
  const Case cases[] = {
      {"line break in value", u"S", u"k", u"a\n[Evil]\nx=1", file_, ERROR_INVALID_PARAMETER},
      {"bracket in section", u"S]x", u"k", u"v", file_, ERROR_INVALID_PARAMETER},
      {"equals in key", u"S", u"a=b", u"v", file_, ERROR_INVALID_PARAMETER},
      {"key that reads as a section", u"S", u"[T]", u"v", file_, ERROR_INVALID_PARAMETER},
      {"missing folder", u"S", u"k", u"v", dir_ + "/no/such.ini", ERROR_PATH_NOT_FOUND},
      {"folder as file", u"S", u"k", u"v", dir_, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the last error first means a stale value cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(W(c.section).data(), W(c.key).data(), W(c.value).data(),
                                            W(c.file).data()));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(
      WritePrivateProfileStringW(nullptr, W(u"k").data(), W(u"v").data(), W(file_).data()));
  EXPECT_FALSE(WritePrivateProfileStringW(W(u"S").data(), W(u"k").data(), W(u"v").data(), nullptr));
  // Neither refused call created the file.
  EXPECT_NE(access(file_.c_str(), F_OK), 0);

  Put(file_, "[S]\nk=old\n");
  // A read-only file is refused, and its text stays as it was.
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  EXPECT_FALSE(Write(u"S", u"k", u"new"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Get(file_), "[S]\nk=old\n");
}

TEST_F(PrivateProfileTest, KeepsModeOwnerLinksAndSymbolicLinks) {
  // CRLF line ends in the file are kept by the rewrite.
  Put(file_, "[S]\r\nk=1\r\n");
  ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(file_.c_str(), 4321, 8765), 0);
  }
  ASSERT_TRUE(Write(u"S", u"k", u"2"));
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
  }
  EXPECT_EQ(Get(file_), "[S]\r\nk=2\r\n");

  // A settings path that is a symbolic link: the target changes, the link stays.
  std::string target = dir_ + "/real.ini";
  Put(target, "[S]\nk=1\n");
  std::string link_path = dir_ + "/link.ini";
  // A relative target resolves from the link's own folder.
  ASSERT_EQ(symlink("real.ini", link_path.c_str()), 0);
  file_ = link_path;
  ASSERT_TRUE(Write(u"S", u"k", u"linked"));
  struct stat lst {};
  ASSERT_EQ(lstat(link_path.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  EXPECT_EQ(Get(target), "[S]\nk=linked\n");

  // A dangling link: its target is created.
  std::string dangling = dir_ + "/dangling.ini";
  ASSERT_EQ(symlink("made.ini", dangling.c_str()), 0);
  file_ = dangling;
  ASSERT_TRUE(Write(u"S", u"k", u"new"));
  EXPECT_EQ(Get(dir_ + "/made.ini"), "[S]\nk=new\n");
  ASSERT_EQ(lstat(dangling.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  // A file with a second hard link: both names see the new text.
  std::string second = dir_ + "/second.ini";
  // Both names are links to one file, so the new text can only show under second if that same file
  // was rewritten, not replaced under one name.
  ASSERT_EQ(link(target.c_str(), second.c_str()), 0);
  file_ = target;
  ASSERT_TRUE(Write(u"S", u"k", u"both"));
  EXPECT_EQ(Get(second), "[S]\nk=both\n");
}

TEST_F(PrivateProfileTest, WriterThatCannotKeepTheOwnerRewritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // A file owned by root and writable by everyone, in a folder everyone may
  // write, written by an unprivileged user: the file must stay root's.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  Put(file_, "[S]\nk=1\n");
  ASSERT_EQ(chmod(file_.c_str(), 0666), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, because after setuid the process could no longer change it. Exit
    // code 2 means dropping rights failed; 1 means the write failed.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(Write(u"S", u"k", u"2") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  // The unprivileged writer could not have created a root-owned file, so owner, mode and the lone
  // folder entry show the file was rewritten in place.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(Get(file_), "[S]\nk=2\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"app.ini"});
}

}  // namespace
