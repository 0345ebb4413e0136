/*
 * Exercises the Reg* calls on the stores of a registry folder set up by RegistryFolderTest. The
 * checks cover creating and opening keys, missing keys and values, buffer capacities, names that
 * match regardless of case yet keep their spelling, enumeration order, the rights each handle
 * carries, handle closing, values surviving a new connection, one store file per root, the store's
 * file modes and name length limits. Values are written and read through the fixture's
 * WriteNumber, ReadNumber and ValueNames helpers, and CloseIdleRegistryStores forces the next call
 * to open the store again.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "testing/registry_fixture.h"

namespace {

using orv::test_support::ReadNumber;
using orv::test_support::RegistryFolderTest;
using orv::test_support::ValueNames;
using Wide = orv::test_support::W;
using orv::test_support::WriteNumber;

class RegistryTest : public RegistryFolderTest {
 protected:
  // Creates `path` below HKEY_CURRENT_USER with every right.
  HKEY Create(std::u16string_view path) {
    // EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros only work in functions
    // returning void; on failure the caller goes on with a null key.
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  LONG Open(std::u16string_view path, REGSAM sam, HKEY* key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path), 0, sam, key);
  }
};

TEST_F(RegistryTest, CreatesLevelsAndReportsDisposition) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // None of the four levels exists yet, so every level is created and the disposition reports the
  // last one as new.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(u"Software\\Orv\\Deep\\Level"), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_EQ(WriteNumber(key, Wide(u"n"), 7), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Every level is spelled in another case than at creation, so all of them match existing keys,
  // and the value written as "n" is found as "N".
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(u"software\\ORV\\deep\\LEVEL"), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(ReadNumber(key, Wide(u"N")), 7u);
  RegCloseKey(key);

  // Each level exists on its own, and opening relative to an open key works.
  HKEY parent = nullptr;
  ASSERT_EQ(Open(u"Software\\Orv", KEY_READ, &parent), ERROR_SUCCESS);
  HKEY child = nullptr;
  ASSERT_EQ(RegOpenKeyExW(parent, Wide(u"Deep\\Level"), 0, KEY_READ, &child), ERROR_SUCCESS);
  EXPECT_EQ(ReadNumber(child, Wide(u"n")), 7u);
  DWORD sub_keys = 0;
  DWORD longest = 0;
  // Only "Deep" lies directly below Orv, so the count is 1. The longest sub-key name is "Deep" at
  // 4 units, with no terminator counted.
  EXPECT_EQ(RegQueryInfoKeyW(parent, nullptr, nullptr, nullptr, &sub_keys, &longest, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 1u);
  EXPECT_EQ(longest, 4u);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  // The key starts non-null (its own address) so the check at the next line proves that a failed
  // open writes null.
  HKEY key = reinterpret_cast<HKEY>(&key);
  EXPECT_EQ(Open(u"Software\\Nowhere", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);

  key = Create(u"Software\\Orv");
  DWORD size = 4;
  BYTE data[4] = {};
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"absent"), nullptr, nullptr, data, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, Wide(u"absent")), ERROR_FILE_NOT_FOUND);
  unsigned short name[8];
  DWORD length = 8;
  // A key with no values ends the walk at index 0 straight away.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryCopiesOnlyWhatFits) {
  HKEY key = Create(u"Software\\Orv");
  const BYTE blob[] = {1, 0, 2, 0, 3};
  ASSERT_EQ(RegSetValueExW(key, Wide(u"Blob"), 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks only for the type and size: 5 bytes come back without any copy.
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"blob"), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 5u);

  BYTE small[4] = {9, 9, 9, 9};
  size = sizeof small;
  // 4 bytes of room against 5 bytes of data gives ERROR_MORE_DATA. The size is set to the 5 needed
  // and the buffer keeps its 9s.
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"Blob"), nullptr, &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(small[0], 9);  // nothing copied

  BYTE exact[5] = {};
  size = sizeof exact;
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"Blob"), nullptr, &type, exact, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(exact, blob, sizeof blob), 0);

  // Empty data and the default value (null and empty names are the same value).
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  // 4 bytes of room are offered, but the default value was written with no data, so the size comes
  // back as 0.
  size = 4;
  EXPECT_EQ(RegQueryValueExW(key, Wide(u""), nullptr, &type, exact, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Null data with a nonzero size is refused on write, and a data buffer with no size pointer is
  // refused on read.
  EXPECT_EQ(RegSetValueExW(key, Wide(u"x"), 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"Blob"), nullptr, &type, exact, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepSpelling) {
  HKEY key = Create(u"Software\\Orv");
  // The last case holds SQL text as a name. It must be stored and matched as plain text, and the
  // two spellings differ only in case.
  struct Case {
    std::u16string_view written;
    std::u16string_view read;
  } cases[] = {{u"Mixed", u"MIXED"},
               {u"straße", u"STRASSE"},
               {u"\u00e4rger", u"\u00c4RGER"},
               {u"'; DROP TABLE vals; --", u"'; drop table VALS; --"}};
  DWORD number = 1;
  for (const Case& c : cases) {
    ASSERT_EQ(WriteNumber(key, Wide(c.written), number), ERROR_SUCCESS);
    ++number;
  }
  // One unit at a time: ß has no single-unit upper case, so STRASSE is another name.
  const DWORD expected[] = {1, 0xFFFFFFFF, 3, 4};
  // Folding works one unit at a time, so "STRASSE" names no stored value and ReadNumber gives
  // 0xFFFFFFFF for it. The other three names match their written spellings.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadNumber(key, Wide(cases[i].read)), expected[i]);
  }
  // Rewriting under another spelling replaces the value and keeps the first spelling.
  ASSERT_EQ(WriteNumber(key, Wide(u"MIXED"), 10), ERROR_SUCCESS);
  EXPECT_EQ(ReadNumber(key, Wide(u"mixed")), 10u);
  auto names = ValueNames(key);
  // Still four names after the rewrite: it replaced a value rather than adding one, and the first
  // spelling stays.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], u"Mixed");
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesInCreationOrder) {
  HKEY key = Create(u"Software\\Order");
  // Creation order is Third, first, Second. Rewriting FIRST keeps its row and its place, while
  // deleting and rewriting Third makes a new row. The walk then gives first, Second, Third.
  for (auto name : {u"Third", u"first", u"Second"}) {
    ASSERT_EQ(WriteNumber(key, Wide(name), 1), ERROR_SUCCESS);
  }
  ASSERT_EQ(WriteNumber(key, Wide(u"FIRST"), 2), ERROR_SUCCESS);  // keeps its place
  ASSERT_EQ(RegDeleteValueW(key, Wide(u"third")), ERROR_SUCCESS);
  ASSERT_EQ(WriteNumber(key, Wide(u"Third"), 3), ERROR_SUCCESS);  // new: goes last
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"first", u"Second", u"Third"}));

  // Capacities: the name needs room for its terminator; data that do not fit
  // are not copied and their size is reported.
  unsigned short name[8];
  DWORD length = 5;  // "first" needs 6
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  length = 6;
  DWORD type = 0;
  BYTE data[2] = {};
  DWORD size = sizeof data;
  // The name now fits in 6 units, but the 4-byte DWORD does not fit in 2 bytes, so ERROR_MORE_DATA
  // comes back with the needed size of 4.
  EXPECT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  length = 6;
  DWORD value = 0;
  size = sizeof value;
  EXPECT_EQ(
      RegEnumValueW(key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
      ERROR_SUCCESS);
  // On success the length counts 5 units without the terminator, and the terminator sits at
  // name[5].
  EXPECT_EQ(length, 5u);
  EXPECT_EQ(name[5], 0);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 2u);

  DWORD values = 0;
  DWORD longest_name = 0;
  DWORD longest_data = 0;
  FILETIME written{};
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             &longest_name, &longest_data, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 3u);
  // The longest value name is "Second" at 6 units. The longest data is a DWORD's 4 bytes.
  EXPECT_EQ(longest_name, 6u);
  EXPECT_EQ(longest_data, 4u);
  EXPECT_GT(written.dwHighDateTime, 0x01D00000u);  // after 2015
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesCarryTheirAccessRights) {
  RegCloseKey(Create(u"Software\\Orv"));
  HKEY reader = nullptr;
  ASSERT_EQ(Open(u"Software\\Orv", KEY_READ, &reader), ERROR_SUCCESS);
  // A KEY_READ handle refuses writes, deletes and creating sub-keys, each with
  // ERROR_ACCESS_DENIED.
  EXPECT_EQ(WriteNumber(reader, Wide(u"n"), 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader, Wide(u"n")), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(reader, Wide(u"Child"), 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr),
      ERROR_ACCESS_DENIED);

  HKEY writer = nullptr;
  ASSERT_EQ(Open(u"Software\\Orv", KEY_WRITE, &writer), ERROR_SUCCESS);
  EXPECT_EQ(WriteNumber(writer, Wide(u"n"), 1), ERROR_SUCCESS);
  DWORD size = 0;
  // Rights do not combine: a KEY_WRITE handle cannot query, while the reader sees the value the
  // writer stored.
  EXPECT_EQ(RegQueryValueExW(writer, Wide(u"n"), nullptr, nullptr, nullptr, &size),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadNumber(reader, Wide(u"n")), 1u);

  // A key opened through a read-only handle may still be opened for writing.
  ASSERT_EQ(RegOpenKeyExW(reader, nullptr, 0, KEY_SET_VALUE, &child), ERROR_SUCCESS);
  // Both handles name the same key, so the value written through child is read back through
  // reader.
  EXPECT_EQ(WriteNumber(child, Wide(u"n"), 2), ERROR_SUCCESS);
  EXPECT_EQ(ReadNumber(reader, Wide(u"n")), 2u);
  RegCloseKey(child);
  RegCloseKey(writer);
  RegCloseKey(reader);
}

TEST_F(RegistryTest, CloseFreesOnlyOpenHandles) {
  HKEY key = Create(u"Software\\Orv");
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The first close frees the handle. Closing it again, or writing through it, gives
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WriteNumber(key, Wide(u"n"), 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  // Closing the predefined root handle reports success, unlike closing null.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  // This handle value was never given out, so opening below it gives ERROR_INVALID_HANDLE rather
  // than a lookup.
  HKEY other = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x80000004));
  EXPECT_EQ(RegOpenKeyExW(other, Wide(u"x"), 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ValuesSurviveANewConnection) {
  HKEY key = Create(u"Software\\Orv");
  // "hi" in UTF-16LE with its terminating zero: 6 bytes.
  const BYTE text[] = {'h', 0, 'i', 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, Wide(u"Text"), 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);
  // The handle is closed first so the store counts as idle and is closed. The reopen below then
  // reads through a fresh connection, with path and name spelled in other cases.
  orv::platform::CloseIdleRegistryStores();

  ASSERT_EQ(Open(u"SOFTWARE\\ORV", KEY_READ, &key), ERROR_SUCCESS);
  BYTE back[6] = {};
  DWORD size = sizeof back;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, Wide(u"text"), nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::memcmp(back, text, sizeof text), 0);
  RegCloseKey(key);
}

TEST_F(RegistryTest, RootsHaveTheirOwnStores) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(u"Software\\Orv"), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(WriteNumber(key, Wide(u"machine"), 1), ERROR_SUCCESS);
  RegCloseKey(key);
  // The key exists only in the local machine store, so the current user's root does not find it.
  EXPECT_EQ(Open(u"Software\\Orv", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/local_machine.db"));
}

// This test uses no fixture. ORV_REGISTRY_DIR is cleared so the user store lands under
// XDG_CONFIG_HOME, in an "orv" folder with the file "current_user.db".
TEST(RegistryLocation, UserStoreIsPrivate) {
  orv::test_support::TempFolder home("orv_registry_home");
  const std::string& pattern = home.path();
  unsetenv("ORV_REGISTRY_DIR");
  setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(u"Software"), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(WriteNumber(key, Wide(u"n"), 1), ERROR_SUCCESS);
  RegCloseKey(key);
  // The variable is cleared again and the store closed before its folder and file modes are
  // checked; the folder must be 0700 and the file 0600.
  unsetenv("XDG_CONFIG_HOME");
  orv::platform::CloseIdleRegistryStores();

  struct stat folder {};
  struct stat file {};
  ASSERT_EQ(stat((pattern + "/orv").c_str(), &folder), 0);
  ASSERT_EQ(stat((pattern + "/orv/current_user.db").c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
}

TEST_F(RegistryTest, RejectsOverlongNames) {
  HKEY key = nullptr;
  // A single key level of 256 units is refused.
  std::u16string long_level(256, u'k');
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(long_level), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_INVALID_PARAMETER);
  key = Create(u"Software");
  // A value name of 16384 units is refused and one of 16383 is accepted, which fixes where the
  // limit lies.
  EXPECT_EQ(WriteNumber(key, Wide(std::u16string(16384, u'v')), 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WriteNumber(key, Wide(std::u16string(16383, u'v')), 1), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
