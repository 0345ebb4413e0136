/*
 * Keeps one string table per module, keyed by the module's base handle, and answers LoadStringW
 * from it. RegisterStringTable copies every text into a terminated WCHAR vector, builds the whole
 * table outside the lock, and then swaps it in under the exclusive lock. Lookups take the shared
 * lock only. Stored tables are never changed after they are stored; registering again replaces the
 * pointer to them.
 */
#include "platform/files/string_resource.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"

namespace {

using Table = std::map<UINT, std::vector<WCHAR>>;  // each text with its terminator

// Each module's table sits under its canonical handle; `mutex` guards the map only.
struct Registry {
  std::shared_mutex mutex;
  std::map<HMODULE, std::shared_ptr<const Table>> tables;
};

Registry& TheRegistry() {
  // It is never deleted, so calls made while other statics are destroyed at exit still find it.
  static Registry* registry = new Registry;  // lives until the process ends
  return *registry;
}

// The handle every form of `module` agrees on: the module's base.
HMODULE Canonical(HMODULE module) {
  if (module == nullptr) return GetModuleHandleW(nullptr);
  return orv::platform::ModuleBaseOf(module);
}

}  // namespace

namespace orv::platform {

bool RegisterStringTable(HMODULE module, const StringResource* table, size_t count) {
  HMODULE key = Canonical(module);
  if (key == nullptr) return false;
  auto copy = std::make_shared<Table>();
  // A null `table` or a `count` of 0 registers an empty table, which still replaces any earlier
  // one.
  for (size_t i = 0; i < count && table != nullptr; ++i) {
    std::vector<WCHAR> text;
    for (const char16_t* p = table[i].text; p != nullptr && *p != 0; ++p) {
      text.push_back(static_cast<WCHAR>(*p));
    }
    // A null or empty text becomes the terminator alone (size 1), and LoadStringW treats that as a
    // missing string.
    text.push_back(0);
    (*copy)[table[i].id] = std::move(text);
  }
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  // A later entry with the same id overwrote the earlier one above, through operator[].
  registry.tables[key] = std::move(copy);
  return true;
}

void UnregisterStringTable(HMODULE module) {
  HMODULE key = Canonical(module);
  Registry& registry = TheRegistry();
  std::unique_lock lock(registry.mutex);
  // Erasing a handle that has no table does nothing.
  registry.tables.erase(key);
}

}  // namespace orv::platform

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Clearing this first means the buffer holds the empty text on every failure below.
  if (size > 0) buffer[0] = 0;
  HMODULE key = Canonical(module);
  Registry& registry = TheRegistry();
  std::shared_lock lock(registry.mutex);
  auto found = key == nullptr ? registry.tables.end() : registry.tables.find(key);
  const std::vector<WCHAR>* text = nullptr;
  if (found != registry.tables.end()) {
    auto entry = found->second->find(id);
    // The `size() > 1` test rejects empty texts, e.g. u"" stored as {0}.
    if (entry != found->second->end() && entry->second.size() > 1) text = &entry->second;
  }
  if (text == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (size == 0) {
    const WCHAR* own = text->data();
    // Here `buffer` is the address of a `const WCHAR*` variable; memcpy stores the pointer's bytes
    // into it. The pointer points into the registered vector.
    std::memcpy(buffer, &own, sizeof own);  // `buffer` is the caller's pointer variable
    return static_cast<int>(text->size() - 1);
  }
  size_t length = text->size() - 1;
  // One unit is kept for the terminator: a length of 300 with size 260 copies 259; a length of 5
  // copies 5.
  size_t copied = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  for (size_t i = 0; i < copied; ++i) buffer[i] = static_cast<WCHAR>((*text)[i]);
  buffer[copied] = 0;
  return static_cast<int>(copied);
}
