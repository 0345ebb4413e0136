// Registry values: a number or a text under a named value, every value of a key
// as texts, and removal of the value whose text matches. Each call opens the key,
// does its one job and closes the key; the platform's status codes are passed
// back unchanged.
#include <cstring>

#include "Utility/OrvUtility.h"
#include "platform/core/memory.h"
#include "platform/registry/registry.h"

namespace {

// Capacity for a single text value: 124 units, so at most 123 characters and
// their terminating zero.
constexpr DWORD kTextCapacityBytes = 249;
// Capacity for value names while enumerating, in units with the terminator.
constexpr DWORD kNameCapacity = 249;

// The number of units of `size` bytes of UTF-16 data before the first zero
// unit.
int TextLength(const BYTE* data, DWORD size) {
  int units = static_cast<int>(size / 2);
  int length = 0;
  while (length < units && (data[length * 2] | data[length * 2 + 1]) != 0) ++length;
  return length;
}

// Sets `text` to `size` bytes of UTF-16 data, up to the first zero unit.
void SetText(CString& text, const BYTE* data, DWORD size) {
  int length = TextLength(data, size);
  unsigned short* out = text.GetBufferSetLength(length);
  if (length > 0) std::memcpy(out, data, static_cast<size_t>(length) * 2);
  text.ReleaseBuffer(length);
}

// Text of `size` bytes of UTF-16 data, up to the first zero unit.
CString TextOfData(const BYTE* data, DWORD size) {
  CString text;
  SetText(text, data, size);
  return text;
}

// True when `size` bytes of UTF-16 data, up to the first zero unit, spell
// `text`.
bool DataIsText(const BYTE* data, DWORD size, const CString& text) {
  int length = TextLength(data, size);
  return length == text.GetLength() &&
         (length == 0 || std::memcmp(data, text.GetString(), static_cast<size_t>(length) * 2) == 0);
}

// Walks the values of an open key in the platform's order, handing each one's
// name and data (bytes and size) to `visit` until it returns true. Returns the status of the
// key query or of the last enumeration step (0 when every value was visited or
// `visit` stopped the walk); 0 also when the buffer cannot be allocated.
template <typename Visit>
LONG WalkValues(HKEY key, Visit visit) {
  DWORD count = 0;
  DWORD longest = 0;
  LONG status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                 nullptr, &longest, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return status;
  HANDLE heap = GetProcessHeap();
  BYTE* data = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, longest));
  if (data == nullptr) return ERROR_SUCCESS;
  for (DWORD index = 0; index < count; ++index) {
    unsigned short name[kNameCapacity];
    DWORD name_length = kNameCapacity;
    DWORD type = 0;
    DWORD size = longest;
    status = RegEnumValueW(key, index, name, &name_length, nullptr, &type, data, &size);
    if (status != ERROR_SUCCESS) break;
    bool stop = false;
    try {
      stop = visit(name, data, size);
    } catch (...) {
      HeapFree(heap, 0, data);
      throw;
    }
    if (stop) break;
  }
  HeapFree(heap, 0, data);
  return status;
}

}  // namespace

LONG COrvUtility::ReadKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                          DWORD& value) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(hKey, subKey, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  DWORD size = sizeof value;
  status =
      RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) value = 0xFFFFFFFF;
  return status;
}

LONG COrvUtility::WriteKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                           DWORD value) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(hKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                   static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  status = RegSetValueExW(key, valueName, 0, REG_DWORD, bytes, sizeof bytes);
  RegCloseKey(key);
  return status;
}

LONG COrvUtility::ReadKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                          CString& text) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(hKey, subKey, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) {
    text.Empty();
    return status;
  }
  BYTE data[kTextCapacityBytes] = {};
  DWORD size = sizeof data;
  status = RegQueryValueExW(key, valueName, nullptr, nullptr, data, &size);
  RegCloseKey(key);
  text = status == ERROR_SUCCESS ? TextOfData(data, size) : CString();
  return status;
}

LONG COrvUtility::WriteKey(HKEY hKey, const unsigned short* subKey, const unsigned short* valueName,
                           const CString& text) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(hKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The string's units and its terminating zero.
  DWORD size = static_cast<DWORD>(text.GetLength() + 1) * 2;
  status = RegSetValueExW(key, valueName, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.GetString()), size);
  RegCloseKey(key);
  return status;
}

LONG COrvUtility::ReadKey(HKEY hKey, const unsigned short* subKey,
                          const unsigned short* /*valueName*/, CStringList& texts) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(hKey, subKey, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  LONG walked = ERROR_SUCCESS;
  try {
    walked = WalkValues(key, [&texts](const unsigned short*, const BYTE* data, DWORD size) {
      texts.AddHead(CString());
      SetText(texts.GetHead(), data, size);
      return false;
    });
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
  RegCloseKey(key);
  // A failed key query is reported; an enumeration that stops early is not.
  return walked == ERROR_SUCCESS || walked == ERROR_MORE_DATA || walked == ERROR_NO_MORE_ITEMS
             ? ERROR_SUCCESS
             : walked;
}

LONG COrvUtility::DeleteKeyValue(HKEY hKey, const unsigned short* subKey,
                                 const unsigned short* /*valueName*/, const CString& text) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(hKey, subKey, 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) return status;
  LONG deleted = ERROR_SUCCESS;
  try {
    status = WalkValues(key, [&](const unsigned short* name, const BYTE* data, DWORD size) {
      if (!DataIsText(data, size, text)) return false;
      deleted = RegDeleteValueW(key, name);
      return true;
    });
  } catch (...) {
    RegCloseKey(key);
    throw;
  }
  RegCloseKey(key);
  // A value that another caller removed first is as good as deleted; any other
  // failure of the deletion is reported rather than hidden behind success.
  if (status == ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) status = deleted;
  return status;
}
