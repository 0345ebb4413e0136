// The `.reg` text format that administrators use to move registry keys between
// machines: a document of keys and typed values, read from and written to bytes.
// Pure: nothing here touches a store (reg_exchange.h does).
//
// Two flavours. "Windows Registry Editor Version 5.00" files are UTF-16LE with a
// byte-order mark and CR LF line ends. "REGEDIT4" files are in the legacy code
// page (ORV_ACP when it names a code page other than UTF-8, else 936); in them
// the text inside hex(2) and hex(7) data is in that code page too, and is
// converted to and from the UTF-16 the store keeps.
//
// Lines: `[ROOT\Key]` opens a key, `[-ROOT\Key]` deletes a key with its subtree;
// `"name"=...` or `@=...` (the default value) sets a value, `"name"=-` deletes
// it. Data: `"text"` (escapes `\\` and `\"`), `dword:1a2b3c4d`, `hex:01,02`
// (binary) and `hex(N):...` for any other kind N (hex). A line ending in `\`
// continues on the next, whose leading blanks are dropped; blank lines and lines
// starting with `;` are skipped. Roots: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT, HKEY_USERS and the short forms HKCU, HKLM, HKCR, HKU.
#ifndef ORV_PLATFORM_REGISTRY_REG_FILE_H_
#define ORV_PLATFORM_REGISTRY_REG_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform::registry {

enum class RegFileFormat { kVersion5, kRegedit4 };

struct RegFileValue {
  std::u16string name;  // empty: the default value
  bool remove = false;  // "name"=-
  DWORD type = 0;
  std::string data;  // the bytes as the store keeps them (text as UTF-16LE)
  bool operator==(const RegFileValue& other) const {
    return name == other.name && remove == other.remove && type == other.type &&
           data == other.data;
  }
};

struct RegFileKey {
  std::u16string path;  // the root's name and the key's levels, as spelled
  bool remove = false;  // [-ROOT\Key]
  std::vector<RegFileValue> values;
  bool operator==(const RegFileKey& other) const {
    return path == other.path && remove == other.remove && values == other.values;
  }
};

struct RegFileDocument {
  RegFileFormat format = RegFileFormat::kVersion5;
  std::vector<RegFileKey> keys;
  bool operator==(const RegFileDocument& other) const {
    return format == other.format && keys == other.keys;
  }
};

// Why a file was refused: the 1-based line where the fault is (0 when it is not
// tied to a line) and the reason in English.
struct RegFileError {
  size_t line = 0;
  std::string reason;
};

// Reads a whole `.reg` file. The encoding comes from its start: a UTF-16LE mark,
// a UTF-8 mark, else the legacy code page. Returns false with *error set (and
// *document unspecified) for a file that is not well formed; nothing is kept
// from it then. Touches no shared state.
ORV_PLATFORM_API bool ParseRegFile(std::string_view bytes, RegFileDocument* document,
                                   RegFileError* error);

// Writes `document` as its format wants it, replacing *bytes. Hex data is
// wrapped at 80 columns with a trailing `\` and two leading blanks. A string
// value whose data is not one terminated text line is written as hex(1).
// Returns false with *error set (line 0) when a name holds a line break or, for
// REGEDIT4, a text cannot be written in the legacy code page.
ORV_PLATFORM_API bool WriteRegFile(const RegFileDocument& document, std::string* bytes,
                                   RegFileError* error);

// The legacy code page of REGEDIT4 files.
ORV_PLATFORM_API UINT RegFileLegacyCodePage();

// The predefined root that a key path of a document starts with: 0 to 3 for
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS (long or
// short name, any letter case), -1 for anything else. *rest receives the
// levels after the root without the separating `\` (empty for the root).
ORV_PLATFORM_API int RegFileRoot(std::u16string_view path, std::u16string_view* rest);

// The long name of root `index` (as RegFileRoot numbers them).
ORV_PLATFORM_API const char16_t* RegFileRootName(int index);

}  // namespace orv::platform::registry

#endif  // ORV_PLATFORM_REGISTRY_REG_FILE_H_
