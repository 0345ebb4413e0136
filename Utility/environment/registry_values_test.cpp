/*
 * Exercises the COrvUtility registry calls under HKEY_CURRENT_USER, whose values this fixture
 * keeps in a store file inside folder_. Number and text reads are checked for case-blind names,
 * foreign types and sizes beyond their buffers, and for what each does to its output on a missing
 * key or value. The list read and the deletion both walk a key's values in enumeration order, so
 * their tests run together. The list comes out reversed, ahead of what it already held, and
 * deletion removes only the first value whose text matches.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/registry/registry.h"
#include "testing/registry_fixture.h"

namespace {

using orv::test_support::RegistryFolderTest;
using Wide = orv::test_support::W;

const Wide kKey(u"Software\\Orv\\Values");

class RegistryValuesTest : public RegistryFolderTest {
 protected:
  // Stores raw bytes under `name` of kKey.
  void SetRaw(std::u16string_view name, DWORD type, const void* data, DWORD size) {
    // Goes past COrvUtility so tests can store types and bytes its writers never produce, such as
    // REG_BINARY data or a REG_SZ with a zero inside.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, Wide(name), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void WriteText(std::u16string_view name, std::u16string_view text) {
    ASSERT_EQ(COrvUtility::WriteKey(HKEY_CURRENT_USER, kKey, Wide(name), CString(text)),
              ERROR_SUCCESS);
  }
  // The list read into a list that already holds "old", as plain strings.
  std::vector<std::u16string> ReadList(LONG* status) {
    CStringList list;
    // Seeded with "old" so the tests see that the list read adds at the head and never clears what
    // the list held.
    list.AddTail(CString(u"old"));
    *status = COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, nullptr, list);
    std::vector<std::u16string> texts;
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
      const CString& text = list.GetNext(at);
      texts.emplace_back(text.GetString(), text.GetString() + text.GetLength());
    }
    return texts;
  }
};

TEST_F(RegistryValuesTest, NumberRoundTripAndFailures) {
  const Wide deep(u"Software\\Orv\\A\\B\\C");
  ASSERT_EQ(COrvUtility::WriteKey(HKEY_CURRENT_USER, deep, Wide(u"Count"), 0xDEADBEEF),
            ERROR_SUCCESS);
  DWORD value = 0;
  // Key path and value name differ from the written ones only in case and still match.
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, Wide(u"SOFTWARE\\orv\\a\\b\\c"), Wide(u"COUNT"),
                                 value),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 0xDEADBEEFu);

  // Missing value: 0xFFFFFFFF. Missing key: left as it was.
  value = 5;
  // A failed value query sets the number to 0xFFFFFFFF, while a key that does not open returns
  // before the number is touched.
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, deep, Wide(u"Absent"), value),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  value = 5;
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, Wide(u"Software\\None"), Wide(u"Count"), value),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(value, 5u);
}

TEST_F(RegistryValuesTest, NumberReadsAnyTypeByteForByte) {
  WriteText(u"Long", u"xy");  // 6 bytes: too many
  WriteText(u"Short", u"x");  // 'x', 0: 4 bytes
  const BYTE two[] = {0x01, 0x02};
  SetRaw(u"Two", REG_BINARY, two, sizeof two);
  // Long: x, y and the zero unit make 6 bytes, over the 4-byte buffer, so the query fails with
  // ERROR_MORE_DATA and the number becomes 0xFFFFFFFF. Short: bytes 0x78, 0, 0, 0 read
  // little-endian give 0x78. Two: only the two low bytes change, so 0xAABBCCDD becomes 0xAABB0201.
  struct Case {
    const char16_t* name;
    DWORD before;
    LONG status;
    DWORD after;
  } cases[] = {{u"Long", 7, ERROR_MORE_DATA, 0xFFFFFFFF},
               {u"Short", 7, ERROR_SUCCESS, 0x78},
               {u"Two", 0xAABBCCDD, ERROR_SUCCESS, 0xAABB0201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + 4));
    DWORD value = c.before;
    EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(c.name), value), c.status);
    EXPECT_EQ(value, c.after);
  }
}

// The text read uses a 249-byte buffer: 123 characters and the zero unit take 248 bytes and fit,
// while 124 characters need 250, fail with ERROR_MORE_DATA and empty the text.
TEST_F(RegistryValuesTest, TextHoldsAtMost123Characters) {
  struct Case {
    size_t length;
    LONG status;
    bool reads_back;
  } cases[] = {{0, ERROR_SUCCESS, true},
               {1, ERROR_SUCCESS, true},
               {123, ERROR_SUCCESS, true},
               {124, ERROR_MORE_DATA, false},
               {400, ERROR_MORE_DATA, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Both bytes of this unit are nonzero, so each unit must be copied whole and none is taken for
    // a terminator.
    std::u16string written(c.length, u'\u4e2d');
    WriteText(u"Text", written);
    CString text(u"previous");
    EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"text"), text), c.status);
    EXPECT_EQ(text, CString(c.reads_back ? written : std::u16string()));
  }

  CString text(u"previous");
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, Wide(u"Software\\None"), Wide(u"Text"), text),
            ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(text.IsEmpty());
  text = u"previous";
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"Absent"), text),
            ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(text.IsEmpty());

  // Any type reads as UTF-16 up to the first zero unit.
  ASSERT_EQ(COrvUtility::WriteKey(HKEY_CURRENT_USER, kKey, Wide(u"Number"), DWORD{0x00410042}),
            ERROR_SUCCESS);
  // The number is stored as bytes 0x42, 0, 0x41, 0; read as UTF-16 units 0x0042 and 0x0041 they
  // give "BA", and with no zero unit the read stops at the fourth byte.
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"Number"), text), ERROR_SUCCESS);
  EXPECT_EQ(text, CString(u"BA"));
  const char16_t cut[] = u"ab\0cd";
  SetRaw(u"Cut", REG_SZ, cut, sizeof cut);
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"Cut"), text), ERROR_SUCCESS);
  EXPECT_EQ(text, CString(u"ab"));
}

TEST_F(RegistryValuesTest, ListPutsValuesAtTheFrontInReverseOrder) {
  LONG status = -1;
  EXPECT_EQ(ReadList(&status), std::vector<std::u16string>{u"old"});  // missing key
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);

  WriteText(u"First", u"a");
  WriteText(u"Second", u"b");
  WriteText(u"Third", u"c");
  // The walk still meets a, b and c in that order, and adding each at the head reverses them.
  WriteText(u"FIRST", u"a");  // rewriting keeps the place
  EXPECT_EQ(ReadList(&status), (std::vector<std::u16string>{u"c", u"b", u"a", u"old"}));
  EXPECT_EQ(status, ERROR_SUCCESS);

  // The text comparison is byte for byte, so "B" matches nothing, and a walk without a match still
  // reports success.
  ASSERT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"B")),
            ERROR_SUCCESS);  // compared with case
  ASSERT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"b")),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadList(&status), (std::vector<std::u16string>{u"c", u"a", u"old"}));
  EXPECT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"b")),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadList(&status), (std::vector<std::u16string>{u"c", u"a", u"old"}));

  // Only the first match goes.
  WriteText(u"Again", u"a");
  // "First" comes before "Again" in the walk, and the walk stops at the first match.
  ASSERT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"a")),
            ERROR_SUCCESS);
  CString text;
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"First"), text),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"Again"), text), ERROR_SUCCESS);
}

TEST_F(RegistryValuesTest, EmptyKey) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  LONG status = -1;
  EXPECT_EQ(ReadList(&status), std::vector<std::u16string>{u"old"});
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"a")),
            ERROR_SUCCESS);
}

TEST_F(RegistryValuesTest, NamesLongerThan248CharactersStopTheWalk) {
  WriteText(u"First", u"a");
  WriteText(std::u16string(248, u'n'), u"b");  // fits with its terminator
  // Names are enumerated into 249 units: the 249-character name fails with ERROR_MORE_DATA and
  // ends the walk there, so "Last" is never seen.
  WriteText(std::u16string(249, u'N'), u"c");
  WriteText(u"Last", u"d");
  LONG status = -1;
  EXPECT_EQ(ReadList(&status), (std::vector<std::u16string>{u"b", u"a", u"old"}));
  EXPECT_EQ(status, ERROR_SUCCESS);
  // The deletion never reaches "d" and returns the enumeration failure as it stands.
  EXPECT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"d")),
            ERROR_MORE_DATA);
  EXPECT_EQ(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"b")),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadList(&status), (std::vector<std::u16string>{u"a", u"old"}));
}

TEST_F(RegistryValuesTest, ReadOnlyParentCannotCreateKeys) {
  HKEY reader = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ, nullptr, &reader, nullptr),
      ERROR_SUCCESS);
  EXPECT_EQ(COrvUtility::WriteKey(reader, Wide(u"Sub"), Wide(u"n"), DWORD{1}), ERROR_ACCESS_DENIED);
  // With no subkey the call opens the parent itself, and the test expects this write to succeed.
  EXPECT_EQ(COrvUtility::WriteKey(reader, nullptr, Wide(u"n"), CString(u"t")), ERROR_SUCCESS);
  DWORD value = 0;
  EXPECT_EQ(COrvUtility::ReadKey(reader, nullptr, Wide(u"n"), value), ERROR_SUCCESS);
  RegCloseKey(reader);
}

TEST_F(RegistryValuesTest, FailedDeletionIsReported) {
  WriteText(u"Kept", u"a");
  // A trigger that refuses deletions makes the store fail the way a broken
  // disk would.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/current_user.db").c_str(), &db), SQLITE_OK);
  // The trigger aborts every delete on the store's vals table, so the value is found but its
  // removal fails with a status other than ERROR_FILE_NOT_FOUND, which DeleteKeyValue passes back.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER keep BEFORE DELETE ON vals BEGIN "
                         "SELECT RAISE(ABORT, 'kept'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_NE(COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, kKey, nullptr, CString(u"a")),
            ERROR_SUCCESS);
  CString text;
  EXPECT_EQ(COrvUtility::ReadKey(HKEY_CURRENT_USER, kKey, Wide(u"Kept"), text), ERROR_SUCCESS);
}

}  // namespace
