/*
 * Tests that drive the registry API and the exchange functions through a fixture that gives each
 * test its own registry folder (`folder_`). Keys are made with `Create`, documents are parsed and
 * imported with `Import`, and keys are exported and serialized with `Export`, so each round trip
 * goes through the `.reg` parser and writer as well as the stores. The tests cover deleting a tree
 * and the handles left open on it, byte-exact round trips in both formats, imports refused before
 * any store changes, failing exports, and a key removed by another process.
 */
#include "platform/registry/reg_exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/registry/registry.h"
#include "testing/registry_fixture.h"

namespace {

using orv::platform::registry::ExportRegistryKey;
using orv::platform::registry::ImportRegistryDocument;
using orv::platform::registry::ParseRegFile;
using orv::platform::registry::RegFileDocument;
using orv::platform::registry::RegFileError;
using orv::platform::registry::RegFileFormat;
using orv::platform::registry::WriteRegFile;
using orv::test_support::ReadNumber;
using orv::test_support::RegistryFolderTest;
using orv::test_support::ValueNames;
using orv::test_support::WriteNumber;
using Wide = orv::test_support::W;

// A file in UTF-16LE with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
  // The two bytes are the UTF-16LE byte-order mark, which the parser uses to pick the encoding.
  return "\xFF\xFE" + orv::test_support::Utf16LeBytes(text);
}

class RegExchangeTest : public RegistryFolderTest {
 protected:
  // Returns nullptr on failure, which is recorded through EXPECT_EQ rather than aborting the test.
  HKEY Create(HKEY root, std::u16string_view path) {
    HKEY key = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(root, Wide(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    return key;
  }
  bool Exists(HKEY root, std::u16string_view path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, Wide(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Parses and imports `text` (the body after the Version 5 header).
  LONG Import(std::u16string_view body) {
    RegFileDocument document;
    RegFileError error;
    // The Version 5 header and its blank line, so that `body` holds only keys.
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
    text += body;
    EXPECT_TRUE(ParseRegFile(Utf16File(text), &document, &error)) << error.reason;
    return ImportRegistryDocument(document);
  }
  // Any failure to export or to write is recorded, and the bytes may then be empty.
  std::string Export(std::u16string_view path, RegFileFormat format = RegFileFormat::kVersion5) {
    RegFileDocument document;
    EXPECT_EQ(ExportRegistryKey(path, format, &document), ERROR_SUCCESS);
    std::string bytes;
    RegFileError error;
    EXPECT_TRUE(WriteRegFile(document, &bytes, &error)) << error.reason;
    return bytes;
  }
};

TEST_F(RegExchangeTest, DeletingATreeRemovesItAndItsHandlesAnswerKeyDeleted) {
  HKEY top = Create(HKEY_CURRENT_USER, u"Software\\Orv");
  HKEY deep = Create(HKEY_CURRENT_USER, u"Software\\Orv\\A\\B");
  HKEY sibling = Create(HKEY_CURRENT_USER, u"Software\\Other");
  ASSERT_EQ(WriteNumber(deep, Wide(u"n"), 1), ERROR_SUCCESS);
  ASSERT_EQ(WriteNumber(sibling, Wide(u"n"), 2), ERROR_SUCCESS);
  // The path is matched regardless of letter case.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, Wide(u"software\\ORV")), ERROR_SUCCESS);

  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Orv"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Orv\\A\\B"));
  EXPECT_EQ(ReadNumber(sibling, Wide(u"n")), 2u);
  // Writes and reads through handles on the removed keys both answer ERROR_KEY_DELETED, yet
  // closing those handles still succeeds.
  for (HKEY gone : {top, deep}) {
    DWORD value = 1;
    EXPECT_EQ(WriteNumber(gone, Wide(u"n"), 3), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(gone, Wide(u"n"), nullptr, nullptr, nullptr, &value),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(gone), ERROR_SUCCESS);
  }
  // The tree is gone, so a second deletion finds nothing.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, Wide(u"Software\\Orv")), ERROR_FILE_NOT_FOUND);

  // A key made again at the same path (its id may be reused) is a new, empty key.
  HKEY again = Create(HKEY_CURRENT_USER, u"Software\\Orv\\A\\B");
  // The value written to the old key is not visible through the new one.
  EXPECT_EQ(ReadNumber(again, Wide(u"n")), 0xFFFFFFFFu);
  EXPECT_EQ(WriteNumber(again, Wide(u"n"), 4), ERROR_SUCCESS);
  RegCloseKey(again);

  // With no sub-key: the key's contents go, the key and its handle stay.
  EXPECT_EQ(RegDeleteTreeW(sibling, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(ValueNames(sibling).empty());
  EXPECT_EQ(WriteNumber(sibling, Wide(u"m"), 5), ERROR_SUCCESS);
  RegCloseKey(sibling);
}

TEST_F(RegExchangeTest, ImportThenExportGivesBackTheFile) {
  std::u16string body =
      u"[HKEY_CURRENT_USER\\Software\\Orv]\r\n"
      u"@=\"default\"\r\n"
      u"\"Path\"=\"C:\\\\Suite \\\"x\\\"\"\r\n"
      u"\"Speed\"=dword:000004b0\r\n"
      u"\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
      u"  16,17\r\n"
      u"\"Expand\"=hex(2):25,00,54,00,25,00,00,00\r\n"
      u"\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      u"\"Big\"=hex(b):08,07,06,05,04,03,02,01\r\n"
      u"\"Nothing\"=hex(0):\r\n"
      u"\"Odd\"=hex(5f):01\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Orv\\alpha]\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Orv\\Beta]\r\n"
      u"\"\u4E2D\"=\"\u6587\"\r\n"
      u"\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Orv\\Beta\\Deep]\r\n"
      u"\"n\"=dword:00000001\r\n"
      u"\r\n";
  ASSERT_EQ(Import(body), ERROR_SUCCESS);
  // The path given in other letter cases still exports byte for byte as imported. This shows that
  // the long root name and stored spelling are written, that "alpha" sorts before "Beta", and that
  // each key is followed by its subtree.
  EXPECT_EQ(Export(u"hkcu\\SOFTWARE\\orv"),
            Utf16File(u"Windows Registry Editor Version 5.00\r\n\r\n" + body));

  // Values keep the store's order: a rewrite keeps its place, a new one goes last.
  ASSERT_EQ(Import(u"[HKCU\\Software\\Orv\\Beta\\Deep]\r\n\"z\"=dword:00000002\r\n"
                   u"\"N\"=dword:00000003\r\n"),
            ERROR_SUCCESS);
  HKEY deep = Create(HKEY_CURRENT_USER, u"Software\\Orv\\Beta\\Deep");
  // "N" matched the existing "n" and rewrote it in place, keeping the spelling "n". The new "z"
  // was added last.
  EXPECT_EQ(ValueNames(deep), (std::vector<std::u16string>{u"n", u"z"}));
  EXPECT_EQ(ReadNumber(deep, Wide(u"n")), 3u);

  // Deletions: a value, a subtree; deleting what is missing is no fault.
  ASSERT_EQ(Import(u"[HKCU\\Software\\Orv\\Beta\\Deep]\r\n\"z\"=-\r\n\"missing\"=-\r\n"
                   u"[-HKCU\\Software\\Orv\\Beta]\r\n[-HKCU\\Software\\Nowhere]\r\n"),
            ERROR_SUCCESS);
  // The held handle on the removed key no longer reads the value.
  EXPECT_EQ(ReadNumber(deep, Wide(u"n")), 0xFFFFFFFFu);
  EXPECT_EQ(WriteNumber(deep, Wide(u"n"), 1), ERROR_KEY_DELETED);
  RegCloseKey(deep);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Orv\\Beta"));
  // Only the Beta subtree was removed; its sibling remains.
  EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Orv\\alpha"));
}

TEST_F(RegExchangeTest, ExportThenImportGivesBackKeysNamesKindsAndBytes) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Suite");
  // The cases include odd and unterminated string data, a short DWORD, an empty binary value and
  // an unknown kind, and all must come back unchanged.
  struct Value {
    std::u16string name;
    DWORD type;
    std::string data;
  } values[] = {{u"", REG_SZ, std::string("d\0\0\0", 4)},
                {u"odd", REG_SZ, "abc"},
                {u"zero inside", REG_SZ, std::string("a\0\0\0b\0\0\0", 8)},
                {u"short dword", REG_DWORD, "\x01\x02"},
                {u"be", REG_DWORD_BIG_ENDIAN, "\x01\x02\x03\x04"},
                {u"link", REG_LINK, std::string("a\0", 2)},
                {u"empty", REG_BINARY, ""},
                {u"odd kind", 0x12345678, "\xFF"},
                {u"quote\" and \\", REG_QWORD, std::string(8, '\x7F')}};
  for (const Value& v : values) {
    ASSERT_EQ(
        RegSetValueExW(key, Wide(v.name), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                       static_cast<DWORD>(v.data.size())),
        ERROR_SUCCESS);
  }
  RegCloseKey(key);
  for (RegFileFormat format : {RegFileFormat::kVersion5, RegFileFormat::kRegedit4}) {
    std::string file = Export(u"HKEY_LOCAL_MACHINE\\Software", format);
    // The tree is removed between export and import, so the import rebuilds it from nothing.
    ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(u"Software")), ERROR_SUCCESS);
    RegFileDocument document;
    RegFileError error;
    ASSERT_TRUE(ParseRegFile(file, &document, &error)) << error.line << ": " << error.reason;
    ASSERT_EQ(ImportRegistryDocument(document), ERROR_SUCCESS);
    key = Create(HKEY_LOCAL_MACHINE, u"Software\\Suite");
    // Enumerating by index also checks that the values come back in the order they were set.
    for (DWORD index = 0; index < std::size(values); ++index) {
      const Value& v = values[index];
      SCOPED_TRACE(std::string(v.name.begin(), v.name.end()));
      unsigned short name[64];
      DWORD name_length = 64;
      DWORD type = 0;
      BYTE data[64];
      DWORD size = sizeof data;
      ASSERT_EQ(RegEnumValueW(key, index, name, &name_length, nullptr, &type, data, &size),
                ERROR_SUCCESS);
      EXPECT_EQ(std::u16string(name, name + name_length), v.name);
      EXPECT_EQ(type, v.type);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), v.data);
    }
    RegCloseKey(key);
  }
}

TEST_F(RegExchangeTest, ARefusedImportChangesNothing) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Orv");
  ASSERT_EQ(WriteNumber(key, Wide(u"n"), 1), ERROR_SUCCESS);
  RegCloseKey(key);
  // A document built by a program can hold what no file can: refused before any store changes.
  RegFileDocument document;
  // This value alone would be accepted; the next key's empty level must refuse the whole document.
  document.keys.push_back({u"HKCU\\Software\\Orv", false, {{u"n", false, REG_DWORD, "2222"}}});
  document.keys.push_back({u"HKLM\\Software\\\\Empty", false, {}});
  EXPECT_EQ(ImportRegistryDocument(document), ERROR_INVALID_PARAMETER);
  // The existing key is opened again to read its value.
  key = Create(HKEY_CURRENT_USER, u"Software\\Orv");
  // The value is still 1, not the 2222 the refused document held.
  EXPECT_EQ(ReadNumber(key, Wide(u"n")), 1u);

  // A store that cannot be opened for writing refuses the whole file, the other
  // root included: a folder stands where the machine's database should be.
  ASSERT_EQ(mkdir((folder_ + "/local_machine.db").c_str(), 0700), 0);
  // Only failure is checked, since the exact error depends on how the store fails to open.
  EXPECT_NE(Import(u"[HKCU\\Software\\Orv]\r\n\"n\"=dword:2\r\n[HKLM\\Software]\r\n\"m\"=-\r\n"),
            ERROR_SUCCESS);
  // The HKCU change, listed first in the file, was not applied either.
  EXPECT_EQ(ReadNumber(key, Wide(u"n")), 1u);
  RegCloseKey(key);
}

TEST_F(RegExchangeTest, ExportOfAMissingKeyOrUnknownRootFails) {
  RegFileDocument document;
  EXPECT_EQ(ExportRegistryKey(u"HKCU\\Nothing", RegFileFormat::kVersion5, &document),
            ERROR_FILE_NOT_FOUND);
  // HKEY_PERFORMANCE_DATA is not one of the four roots RegFileRoot knows.
  EXPECT_EQ(ExportRegistryKey(u"HKEY_PERFORMANCE_DATA", RegFileFormat::kVersion5, &document),
            ERROR_INVALID_PARAMETER);
  // Neither failure leaves keys in the document.
  EXPECT_TRUE(document.keys.empty());
}

}  // namespace

namespace {

// Another process removes a key and makes a new one; this process still holds a
// handle on the old key and has its id cached. Neither may reach the new key.
TEST_F(RegExchangeTest, AKeyRemovedElsewhereIsNotMistakenForANewOne) {
  HKEY held = Create(HKEY_CURRENT_USER, u"Software\\Old");
  // Opening the path by name before the fork makes this process look it up once.
  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(u"Software\\Old"), 0, KEY_READ, &again),
            ERROR_SUCCESS);
  RegCloseKey(again);
  pid_t child = fork();
  if (child == 0) {
    bool ok = RegDeleteTreeW(HKEY_CURRENT_USER, Wide(u"Software\\Old")) == ERROR_SUCCESS;
    HKEY fresh = nullptr;
    ok = ok && RegCreateKeyExW(HKEY_CURRENT_USER, Wide(u"Software\\New"), 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &fresh, nullptr) == ERROR_SUCCESS;
    ok = ok && WriteNumber(fresh, Wide(u"n"), 7) == ERROR_SUCCESS;
    // _exit ends the child without running the test framework's exit-time code in a second
    // process.
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The held handle does not reach the new key or the 7 written there.
  EXPECT_EQ(ReadNumber(held, Wide(u"n")), 0xFFFFFFFFu);
  RegCloseKey(held);
  // Opening by name again fails, so the path is not answered from anything this process held
  // before the fork.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(u"Software\\Old"), 0, KEY_READ, &again),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Old\\Sub"));
}

}  // namespace
