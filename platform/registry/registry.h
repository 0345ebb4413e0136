// The platform's registry calls, kept under their own names, on an embedded
// SQLite store: one database file per predefined root.
//
// Where the stores live: the folder named by ORV_REGISTRY_DIR when it is set,
// otherwise $XDG_CONFIG_HOME/orv (or ~/.config/orv) for HKEY_CURRENT_USER and
// /var/lib/orv for HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT and HKEY_USERS. The
// user's store is created with mode 0600 in a folder of mode 0700; the machine's
// stores with mode 0644 in a folder of mode 0755, so that everyone can read them.
//
// Keys are paths of names separated by '\'; key and value names compare without
// regard to letter case (the platform's upper-casing rule, one 16-bit unit at a
// time) and keep the spelling they were created with. Values are typed byte
// arrays stored exactly as given; they enumerate in the order they were first
// created, and rewriting a value keeps its place. Every write is one transaction.
//
// Results are the platform's error numbers: ERROR_FILE_NOT_FOUND (2) for a
// missing key or value, ERROR_ACCESS_DENIED (5) for a handle without the needed
// access right or a store that cannot be written, ERROR_INVALID_HANDLE (6) for a
// handle that is not open, ERROR_KEY_DELETED (1018) for a handle whose key was
// removed, ERROR_MORE_DATA (234) when a caller's buffer is too
// small, ERROR_NO_MORE_ITEMS (259) past the last value, ERROR_TIMEOUT (1460) when
// another process kept the store locked for longer than the wait allows.
//
// Thread-safe: every call may be made from any thread. A key handle may be used
// from several threads at once until RegCloseKey frees it. A child made by fork
// starts afresh: its parent's handles are not open in it, and it opens its own
// connections.
#ifndef ORV_PLATFORM_REGISTRY_REGISTRY_H_
#define ORV_PLATFORM_REGISTRY_REGISTRY_H_

#include "platform/core/error_codes.h"
#include "platform/core/win_types.h"

// The predefined roots, always open; RegCloseKey on them is accepted and ignored.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483647) - 1)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483647))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483646))))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_C(-2147483645))))

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define READ_CONTROL 0x00020000
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000
#define KEY_READ 0x20019
#define KEY_EXECUTE KEY_READ
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// Options and dispositions of RegCreateKeyExW.
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
typedef FILETIME* PFILETIME;

// Opens the existing key `sub_key` below `key` (null or empty: `key` itself,
// as a new handle) with the access rights `sam`, and stores the new handle in
// *result, which the caller frees with RegCloseKey. Fails with 2 when a level
// is missing, 5 when `sam` asks to write a store that cannot be written. On
// failure *result is set to null.
ORV_PLATFORM_API LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam,
                                    PHKEY result);

// Opens `sub_key` below `key`, first creating it and every missing level above
// it in one transaction. `key` needs KEY_CREATE_SUB_KEY when something must be
// created. Class, options and security are accepted and not kept (every key is
// non-volatile). *disposition, when asked for, tells whether the key was new.
ORV_PLATFORM_API LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class,
                                      DWORD options, REGSAM sam, LPSECURITY_ATTRIBUTES security,
                                      PHKEY result, LPDWORD disposition);

// Reads the value `value_name` (null or empty: the key's default value). With
// `data` null, stores the data size in *data_size (when given) and returns 0.
// Otherwise copies the data when they fit in *data_size bytes, or returns 234
// without copying; either way *data_size becomes the data's size. *type, when
// asked for, receives the value's type. Needs KEY_QUERY_VALUE.
ORV_PLATFORM_API LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type,
                                       LPBYTE data, LPDWORD data_size);

// Stores `data_size` bytes of `data` with `type` as the value `value_name`,
// replacing an earlier value of that name (which keeps its place in the
// enumeration and its spelling). Needs KEY_SET_VALUE.
ORV_PLATFORM_API LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type,
                                     const BYTE* data, DWORD data_size);

// Counts and longest sizes of the key; every output may be null. Name lengths
// are in 16-bit units without the terminating zero, the data size in bytes. The
// key has no class (empty) and no security descriptor (0 bytes); the last write
// time is that of the latest write to the key's values. Needs KEY_QUERY_VALUE.
ORV_PLATFORM_API LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_length,
                                       LPDWORD reserved, LPDWORD sub_keys,
                                       LPDWORD max_sub_key_length, LPDWORD max_class_length,
                                       LPDWORD values, LPDWORD max_value_name_length,
                                       LPDWORD max_value_length, LPDWORD security_descriptor,
                                       PFILETIME last_write_time);

// The value at `index` (0-based, creation order). *name_length holds the
// capacity of `name` in units including the terminating zero; on success it
// becomes the name's length without it. Returns 259 past the last value, 234
// when the name (not copied) or the data (name copied, data not) do not fit;
// *data_size then holds the data's size. Needs KEY_QUERY_VALUE.
//
// A walk by increasing index through one handle costs one step per value: the
// handle remembers the value it was last given and reads up to 128 values (64
// KiB) ahead of it. Asking for the next index gives the value that follows the
// last one given in creation order; asking for the same index again gives that
// value again. When the key changes between two calls, the walk never repeats
// a value and never skips one that exists throughout; values created during
// the walk are seen at its end, and a rewritten value keeps its place. A change
// made through this process (any handle) is seen at the next call. A change by
// another process is seen once the walk passes the values it had read ahead:
// until then a value that process removed or rewrote may still be given as it
// was when it was read. Any other index counts from the first value of the key
// as it is now.
ORV_PLATFORM_API LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length,
                                    LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size);

// Removes the value `value_name`; 2 when there is none. Needs KEY_SET_VALUE.
ORV_PLATFORM_API LONG RegDeleteValueW(HKEY key, LPCWSTR value_name);

// Removes the key `sub_key` below `key` with all its sub-keys and values, in one
// transaction; with `sub_key` null or empty, removes the values and sub-keys of
// `key` and keeps `key` itself. 2 when `sub_key` is missing. Needs
// KEY_SET_VALUE. Open handles of this process on a removed key answer
// ERROR_KEY_DELETED (1018) from then on; RegCloseKey still frees them.
ORV_PLATFORM_API LONG RegDeleteTreeW(HKEY key, LPCWSTR sub_key);

// Frees a handle from RegOpenKeyExW or RegCreateKeyExW; 6 for anything else.
ORV_PLATFORM_API LONG RegCloseKey(HKEY key);

namespace orv::platform {

// Closes the connections of stores that no open handle uses, so that a test can
// remove its folder or point ORV_REGISTRY_DIR elsewhere. Thread-safe.
ORV_PLATFORM_API void CloseIdleRegistryStores();

}  // namespace orv::platform

#endif  // ORV_PLATFORM_REGISTRY_REGISTRY_H_
