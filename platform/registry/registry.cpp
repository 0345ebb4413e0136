// The Reg* calls: predefined roots and their stores, key handles, argument
// checks and access rights. The SQL lives in registry_store.cpp.
#include "platform/registry/registry.h"

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/char_class.h"
#include "platform/registry/registry_roots.h"
#include "platform/registry/registry_store.h"

namespace reg = orv::platform::registry;

namespace {

// The platform's limits on name lengths, in 16-bit units.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;

struct StoreEntry {
  // Held while the store is being opened, so that one thread opens it while
  // calls on other stores go on; `store` is set under both mutexes.
  std::mutex open_mutex;
  std::unique_ptr<reg::Store> store;
  int users = 0;  // open handles and calls in progress, under the state mutex
  reg::EnumCursor root_cursor;  // walks made on the predefined root itself
};

}  // namespace

// A key handle: the key's store and id and the rights it was opened with.
struct HKEY__ {
  StoreEntry* entry;
  int64_t id;
  REGSAM access;
  orv::platform::registry::EnumCursor cursor;
  bool deleted = false;  // its key was removed: every call but RegCloseKey answers 1018
};

namespace {

struct RegistryState {
  std::mutex mutex;
  std::map<std::string, StoreEntry> stores;  // by database path; nodes stay put
  std::unordered_set<HKEY> handles;
};

RegistryState* g_state = nullptr;

// A child made by fork must not use its parent's connections: around fork the
// state is locked, and the child drops (without closing) every store and handle
// it inherited, then opens its own stores on first use.
void LockForFork() {
  g_state->mutex.lock();
}
void UnlockAfterFork() {
  g_state->mutex.unlock();
}
void AbandonAfterFork() {
  // Entries (their connections, and the mutexes in them that another thread
  // of the parent may have held) are moved away whole and never destroyed.
  static auto* abandoned = new std::vector<std::map<std::string, StoreEntry>>;
  abandoned->push_back(std::move(g_state->stores));
  g_state->stores.clear();
  g_state->handles.clear();
  g_state->mutex.unlock();
}

// At exit, the stores' logs are copied into their database files, so that the
// files alone hold every value this process wrote. Stores in use by a thread
// still running are skipped rather than waited for.
void CheckpointAtExit() {
  std::unique_lock lock(g_state->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  for (auto& entry : g_state->stores) {
    if (entry.second.store != nullptr) entry.second.store->CheckpointIfIdle();
  }
}

RegistryState& State() {
  static RegistryState* state = [] {
    g_state = new RegistryState;  // outlives every static user
    pthread_atfork(LockForFork, UnlockAfterFork, AbandonAfterFork);
    std::atexit(CheckpointAtExit);
    return g_state;
  }();
  return *state;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return std::string();
}

struct RootLocation {
  std::string folder;
  const char* file;
  unsigned folder_mode;
  unsigned file_mode;
};

bool IsPredefinedRoot(HKEY key) {
  return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT ||
         key == HKEY_USERS;
}

// Where the database of a predefined root lives; false for any other handle.
bool LocateRoot(HKEY key, RootLocation* location) {
  bool user = false;
  if (key == HKEY_CURRENT_USER) {
    location->file = "current_user.db";
    user = true;
  } else if (key == HKEY_LOCAL_MACHINE) {
    location->file = "local_machine.db";
  } else if (key == HKEY_CLASSES_ROOT) {
    location->file = "classes_root.db";
  } else if (key == HKEY_USERS) {
    location->file = "users.db";
  } else {
    return false;
  }
  location->folder_mode = user ? 0700 : 0755;
  location->file_mode = user ? 0600 : 0644;
  if (const char* dir = std::getenv("ORV_REGISTRY_DIR"); dir != nullptr && dir[0] != '\0') {
    location->folder = dir;
  } else if (!user) {
    location->folder = "/var/lib/orv";
  } else if (const char* config = std::getenv("XDG_CONFIG_HOME");
             config != nullptr && config[0] == '/') {
    location->folder = std::string(config) + "/orv";
  } else {
    std::string home = HomeFolder();
    location->folder = home.empty() ? std::string() : home + "/.config/orv";
  }
  return true;
}

// The store and key a call works on, held in use for the call's length.
class Target {
 public:
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() {
    if (entry_ != nullptr) {
      std::lock_guard lock(State().mutex);
      --entry_->users;
    }
  }

  // Finds the store behind `key`, opening a root's store on first use. A root
  // whose store cannot be opened answers 5 to writes and 2 to reads.
  LONG Resolve(HKEY key, bool for_write) {
    RegistryState& state = State();
    RootLocation location;
    if (!LocateRoot(key, &location)) {
      std::lock_guard lock(state.mutex);
      if (key == nullptr || state.handles.count(key) == 0) return ERROR_INVALID_HANDLE;
      if (key->deleted) return ERROR_KEY_DELETED;
      entry_ = key->entry;
      id_ = key->id;
      access_ = key->access;
      cursor_ = &key->cursor;
      ++entry_->users;
      return ERROR_SUCCESS;
    }
    if (location.folder.empty()) return for_write ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    std::string path = location.folder + "/" + location.file;
    StoreEntry* entry = nullptr;
    {
      std::lock_guard lock(state.mutex);
      entry = &state.stores[path];
      ++entry->users;
      if (entry->store != nullptr) return Use(entry);
    }
    // Opening may wait for another process's lock on this store: only calls
    // on this store wait with it.
    LONG error = ERROR_SUCCESS;
    {
      std::lock_guard opening(entry->open_mutex);
      if (entry->store == nullptr) {
        std::unique_ptr<reg::Store> store = reg::Store::Open(
            location.folder, location.file, location.folder_mode, location.file_mode, &error);
        std::lock_guard lock(state.mutex);
        entry->store = std::move(store);
      }
    }
    std::lock_guard lock(state.mutex);
    if (entry->store != nullptr) return Use(entry);
    if (--entry->users == 0) state.stores.erase(path);
    return for_write && error == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : error;
  }

  // Resolve for a call that needs `right` on the handle: 5 when it lacks it.
  LONG ResolveFor(HKEY key, REGSAM right) {
    LONG error = Resolve(key, (right & kWriteRights) != 0);
    if (error != ERROR_SUCCESS) return error;
    return Allows(right) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }

  reg::Store& store() const { return *entry_->store; }
  int64_t id() const { return id_; }
  reg::EnumCursor* cursor() const { return cursor_; }
  bool Allows(REGSAM right) const { return (access_ & right) != 0; }

  // A new handle on `id` in the same store; the caller frees it with RegCloseKey.
  HKEY NewHandle(int64_t id, REGSAM access) const {
    HKEY handle = new HKEY__{entry_, id, access, {}};
    std::lock_guard lock(State().mutex);
    State().handles.insert(handle);
    ++entry_->users;
    return handle;
  }

 private:
  // Takes the predefined root of `entry`, already counted as a user.
  LONG Use(StoreEntry* entry) {
    entry_ = entry;
    id_ = reg::kRootKeyId;
    access_ = KEY_ALL_ACCESS;
    cursor_ = &entry->root_cursor;
    return ERROR_SUCCESS;
  }

  StoreEntry* entry_ = nullptr;
  int64_t id_ = 0;
  REGSAM access_ = 0;
  reg::EnumCursor* cursor_ = nullptr;
};

// Splits a key name at '\' (empty levels are skipped) and folds each level.
LONG ParseKeyPath(LPCWSTR text, reg::KeyPath* path) {
  if (text == nullptr) return ERROR_SUCCESS;
  reg::Units name;
  for (const unsigned short* unit = text;; ++unit) {
    if (*unit != '\\' && *unit != 0) {
      name.push_back(*unit);
      continue;
    }
    if (!name.empty()) {
      if (name.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      reg::Units fold(name.size());
      for (size_t i = 0; i < name.size(); ++i) fold[i] = orv::platform::ToUpperUnit(name[i]);
      path->names.push_back(std::move(name));
      path->folds.push_back(std::move(fold));
      name.clear();
    }
    if (*unit == 0) return ERROR_SUCCESS;
  }
}

// A value name as spelled and folded; null is the default value's empty name.
LONG ParseValueName(LPCWSTR text, reg::Units* name, reg::Units* fold) {
  if (text == nullptr) return ERROR_SUCCESS;
  size_t length = 0;
  while (text[length] != 0) {
    if (++length > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  }
  if (name != nullptr) name->assign(text, text + length);
  fold->resize(length);
  for (size_t i = 0; i < length; ++i) (*fold)[i] = orv::platform::ToUpperUnit(text[i]);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*options*/, REGSAM sam, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  bool for_write = (sam & kWriteRights) != 0;
  Target target;
  LONG error = target.Resolve(key, for_write);
  if (error != ERROR_SUCCESS) return error;
  if (for_write && !target.store().writable()) return ERROR_ACCESS_DENIED;
  reg::KeyPath path;
  if ((error = ParseKeyPath(sub_key, &path)) != ERROR_SUCCESS) return error;
  int64_t id = 0;
  if ((error = target.store().FindKey(target.id(), path, &id)) != ERROR_SUCCESS) return error;
  *result = target.NewHandle(id, sam);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD /*reserved*/, LPWSTR /*key_class*/,
                     DWORD /*options*/, REGSAM sam, LPSECURITY_ATTRIBUTES /*security*/,
                     PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target target;
  LONG error = target.Resolve(key, true);
  if (error != ERROR_SUCCESS) return error;
  bool writable = target.store().writable();
  if ((sam & kWriteRights) != 0 && !writable) return ERROR_ACCESS_DENIED;
  reg::KeyPath path;
  if ((error = ParseKeyPath(sub_key, &path)) != ERROR_SUCCESS) return error;
  int64_t id = 0;
  bool created = false;
  if (writable && target.Allows(KEY_CREATE_SUB_KEY)) {
    error = target.store().CreateKey(target.id(), path, &id, &created);
  } else {
    // Without the right to create, only an existing key may be opened.
    error = target.store().FindKey(target.id(), path, &id);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_ACCESS_DENIED;
  }
  if (error != ERROR_SUCCESS) return error;
  if (disposition != nullptr)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = target.NewHandle(id, sam);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data,
                      LPDWORD data_size) {
  if (data != nullptr && data_size == nullptr) return ERROR_INVALID_PARAMETER;
  Target target;
  LONG error = target.ResolveFor(key, KEY_QUERY_VALUE);
  if (error != ERROR_SUCCESS) return error;
  reg::Units fold;
  if ((error = ParseValueName(value_name, nullptr, &fold)) != ERROR_SUCCESS) return error;
  return target.store().QueryValue(target.id(), fold, type, data, data_size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR value_name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD data_size) {
  if ((data == nullptr && data_size > 0) || data_size > static_cast<DWORD>(INT_MAX)) {
    return ERROR_INVALID_PARAMETER;
  }
  Target target;
  LONG error = target.ResolveFor(key, KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return error;
  reg::Units name;
  reg::Units fold;
  if ((error = ParseValueName(value_name, &name, &fold)) != ERROR_SUCCESS) return error;
  return target.store().SetValue(target.id(), name, fold, type, data, data_size);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR key_class, LPDWORD class_length, LPDWORD /*reserved*/,
                      LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                      LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                      LPDWORD security_descriptor, PFILETIME last_write_time) {
  if (key_class != nullptr && class_length == nullptr) return ERROR_INVALID_PARAMETER;
  Target target;
  LONG error = target.ResolveFor(key, KEY_QUERY_VALUE);
  if (error != ERROR_SUCCESS) return error;
  reg::KeyInfo info;
  if ((error = target.store().QueryInfo(target.id(), &info)) != ERROR_SUCCESS) return error;
  if (key_class != nullptr) {
    if (*class_length == 0) return ERROR_MORE_DATA;
    key_class[0] = 0;
  }
  if (class_length != nullptr) *class_length = 0;
  if (sub_keys != nullptr) *sub_keys = info.sub_keys;
  if (max_sub_key_length != nullptr) *max_sub_key_length = info.max_sub_key_length;
  if (max_class_length != nullptr) *max_class_length = 0;
  if (values != nullptr) *values = info.values;
  if (max_value_name_length != nullptr) *max_value_name_length = info.max_value_name_length;
  if (max_value_length != nullptr) *max_value_length = info.max_value_length;
  if (security_descriptor != nullptr) *security_descriptor = 0;
  if (last_write_time != nullptr) {
    last_write_time->dwLowDateTime = static_cast<DWORD>(info.last_write);
    last_write_time->dwHighDateTime = static_cast<DWORD>(info.last_write >> 32);
  }
  return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_length, LPDWORD /*reserved*/,
                   LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (name == nullptr || name_length == nullptr || (data != nullptr && data_size == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  Target target;
  LONG error = target.ResolveFor(key, KEY_QUERY_VALUE);
  if (error != ERROR_SUCCESS) return error;
  return target.store().EnumValue(target.id(), index, target.cursor(), name, name_length, type,
                                  data, data_size);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR value_name) {
  Target target;
  LONG error = target.ResolveFor(key, KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return error;
  reg::Units fold;
  if ((error = ParseValueName(value_name, nullptr, &fold)) != ERROR_SUCCESS) return error;
  return target.store().DeleteValue(target.id(), fold);
}

LONG RegDeleteTreeW(HKEY key, LPCWSTR sub_key) {
  Target target;
  LONG error = target.ResolveFor(key, KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return error;
  reg::KeyPath path;
  if ((error = ParseKeyPath(sub_key, &path)) != ERROR_SUCCESS) return error;
  reg::Store& store = target.store();
  std::vector<int64_t> removed;
  bool missing = false;
  error = store.Batch(true, [&] {
    removed.clear();
    int64_t id = 0;
    int rc = store.BatchFindKey(target.id(), path, &id, nullptr);
    missing = rc == SQLITE_DONE;
    if (rc != SQLITE_OK) return missing ? SQLITE_OK : rc;
    return store.BatchDeleteTree(id, path.folds.empty(), &removed);
  });
  if (error == ERROR_SUCCESS) reg::MarkKeysDeleted(&store, removed);
  return error == ERROR_SUCCESS && missing ? ERROR_FILE_NOT_FOUND : error;
}

LONG RegCloseKey(HKEY key) {
  if (IsPredefinedRoot(key)) return ERROR_SUCCESS;
  RegistryState& state = State();
  {
    std::lock_guard lock(state.mutex);
    if (key == nullptr || state.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
    --key->entry->users;
  }
  delete key;
  return ERROR_SUCCESS;
}

namespace orv::platform::registry {

LONG WithRootStores(const std::vector<HKEY>& roots, bool for_write,
                    const std::function<LONG(const std::vector<Store*>&)>& body) {
  std::vector<std::unique_ptr<Target>> targets;
  std::vector<Store*> stores;
  for (HKEY root : roots) {
    if (!IsPredefinedRoot(root)) return ERROR_INVALID_HANDLE;
    targets.push_back(std::make_unique<Target>());
    LONG error = targets.back()->Resolve(root, for_write);
    if (error != ERROR_SUCCESS) return error;
    if (for_write && !targets.back()->store().writable()) return ERROR_ACCESS_DENIED;
    stores.push_back(&targets.back()->store());
  }
  return body(stores);
}

void MarkKeysDeleted(const Store* store, const std::vector<int64_t>& ids) {
  if (ids.empty()) return;
  std::unordered_set<int64_t> gone(ids.begin(), ids.end());
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  for (HKEY handle : state.handles) {
    if (handle->entry->store.get() == store && gone.count(handle->id) != 0) handle->deleted = true;
  }
}

}  // namespace orv::platform::registry

namespace orv::platform {

void CloseIdleRegistryStores() {
  RegistryState& state = State();
  // Closed after the state is unlocked: closing checkpoints, which may wait.
  std::map<std::string, StoreEntry> idle;
  {
    std::lock_guard lock(state.mutex);
    for (auto entry = state.stores.begin(); entry != state.stores.end();) {
      auto next = std::next(entry);
      if (entry->second.users == 0) idle.insert(state.stores.extract(entry));
      entry = next;
    }
  }
}

}  // namespace orv::platform
