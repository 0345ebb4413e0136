// Export of a key's subtree to a `.reg` document and import of a document, on
// the stores of the predefined roots, each side in one store batch.
#include "platform/registry/reg_exchange.h"

#include <climits>
#include <string>
#include <vector>

#include "platform/core/char_class.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_roots.h"
#include "platform/registry/registry_store.h"

namespace orv::platform::registry {
namespace {

// Levels longer than this are refused by SplitPath, so neither export nor import reaches a store
// with them.
constexpr size_t kMaxKeyNameLength = 255;
// Import refuses a document when any value name is longer than this.
constexpr size_t kMaxValueNameLength = 16383;
// Indexed by the number RegFileRoot returns, so the order must stay HKCU, HKLM, HKCR, HKU,
// matching the root-name table in reg_file.cpp.
const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS};

// The upper-cased form of each name that the store is given with the name for its lookups and
// removals.
Units Fold(const Units& name) {
  Units fold(name.size());
  for (size_t i = 0; i < name.size(); ++i) fold[i] = ToUpperUnit(name[i]);
  return fold;
}

// A document key path: its root (-1 for none) and its levels; false for an
// empty or overlong level.
bool SplitPath(std::u16string_view path, int* root, KeyPath* levels) {
  // The part after the root and its `\`; it stays empty for a bare root.
  std::u16string_view rest;
  *root = RegFileRoot(path, &rest);
  // Here *root is -1, so callers must not index kRoots with it after a false return.
  if (*root < 0) return false;
  // A bare root such as "HKCU" leaves `levels` empty, meaning the root key itself. "HKCU\" goes on
  // to the loop and is refused for its empty level.
  if (path.find(u'\\') == std::u16string_view::npos) return true;
  for (size_t start = 0;;) {
    size_t end = rest.find(u'\\', start);
    // When `end` is npos, `end - start` wraps, and substr clamps it to the rest of the path.
    std::u16string_view level = rest.substr(start, end - start);
    if (level.empty() || level.size() > kMaxKeyNameLength) return false;
    // Levels are appended, so the caller must pass an empty KeyPath.
    levels->names.emplace_back(level.begin(), level.end());
    levels->folds.push_back(Fold(levels->names.back()));
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

std::u16string Text(const Units& units) {
  return std::u16string(units.begin(), units.end());
}

// Walks `id` and its subtree into `document`, depth first, with a list of keys
// still to visit rather than recursion, so that no nesting depth can exhaust
// the stack; `path` is the key's document path.
int ExportTree(Store& store, int64_t id, const std::u16string& path, bool sub_keys_too,
               RegFileDocument* document) {
  // A stack of (key id, document path) pairs; the back is visited next.
  std::vector<std::pair<int64_t, std::u16string>> pending = {{id, path}};
  while (!pending.empty()) {
    auto [key_id, key_path] = std::move(pending.back());
    pending.pop_back();
    std::vector<Store::StoredValue> values;
    int rc = store.BatchValues(key_id, &values);
    // Any status other than SQLITE_DONE stops the walk. The keys already added stay in `document`,
    // and ExportRegistryKey clears them.
    if (rc != SQLITE_DONE) return rc;
    RegFileKey key;
    key.path = key_path;
    for (Store::StoredValue& value : values) {
      // Every exported value has its remove flag false, and its bytes are moved out of `values`.
      key.values.push_back({Text(value.name), false, value.type, std::move(value.data)});
    }
    document->keys.push_back(std::move(key));
    // Without sub-keys only the starting key is written. Nothing is pushed, so the loop ends.
    if (!sub_keys_too && key_id == id) continue;
    std::vector<Store::SubKey> sub_keys;
    if ((rc = store.BatchSubKeys(key_id, &sub_keys)) != SQLITE_DONE) return rc;
    // Pushed in reverse so the first sub-key is popped first, and siblings come out in the order
    // BatchSubKeys lists them, each followed by its own subtree.
    for (auto sub_key = sub_keys.rbegin(); sub_key != sub_keys.rend(); ++sub_key) {
      pending.emplace_back(sub_key->id, key_path + u'\\' + Text(sub_key->name));
    }
  }
  return SQLITE_DONE;
}

// One key of a document, ready for its root's store.
struct Step {
  // Points into the document being imported, which must outlive the steps.
  const RegFileKey* key;
  KeyPath levels;
};

int Apply(Store& store, const std::vector<Step>& steps, std::vector<int64_t>* removed) {
  // Each call starts with an empty list of ids removed by this batch.
  removed->clear();
  for (const Step& step : steps) {
    int64_t id = kRootKeyId;
    int rc;
    if (step.key->remove) {
      // SQLITE_DONE means the key is missing, and removing it is skipped without fault. SQLITE_OK
      // means it was found, with its id in `id`.
      rc = store.BatchFindKey(kRootKeyId, step.levels, &id, nullptr);
      if (rc == SQLITE_DONE) continue;
      if (rc != SQLITE_OK || (rc = store.BatchDeleteTree(id, false, removed)) != SQLITE_DONE) {
        return rc;
      }
      continue;
    }
    // Creates any missing levels and leaves the key's id in `id`.
    if ((rc = store.BatchCreateKey(kRootKeyId, step.levels, &id)) != SQLITE_OK) return rc;
    for (const RegFileValue& value : step.key->values) {
      Units name(value.name.begin(), value.name.end());
      Units fold = Fold(name);
      rc = value.remove ? store.BatchDeleteValue(id, fold)
                        : store.BatchSetValue(id, name, fold, value.type, value.data);
      if (rc != SQLITE_DONE) return rc;
    }
  }
  return SQLITE_DONE;
}

}  // namespace

LONG ExportRegistryKey(std::u16string_view path, RegFileFormat format, RegFileDocument* document,
                       bool sub_keys) {
  *document = RegFileDocument();
  document->format = format;
  int root = -1;
  KeyPath levels;
  // This check runs before `root` is used to index kRoots.
  if (!SplitPath(path, &root, &levels)) return ERROR_INVALID_PARAMETER;
  bool missing = false;
  LONG error = WithRootStores({kRoots[root]}, false, [&](const std::vector<Store*>& stores) {
    Store& store = *stores[0];
    return store.Batch(false, [&] {
      document->keys.clear();
      std::vector<Units> names;
      int64_t id = kRootKeyId;
      // `names` receives the stored spelling of each level for the exported path.
      int rc = store.BatchFindKey(kRootKeyId, levels, &id, &names);
      missing = rc == SQLITE_DONE;
      // A missing key still ends the read batch with SQLITE_OK. The `missing` flag turns it into
      // ERROR_FILE_NOT_FOUND afterwards.
      if (rc != SQLITE_OK) return missing ? SQLITE_OK : rc;
      // For example, "hkcu\SOFTWARE\orv" is written as "HKEY_CURRENT_USER\Software\Orv" when the
      // store spells the levels that way.
      std::u16string spelled = RegFileRootName(root);
      for (const Units& name : names) spelled += u'\\' + Text(name);
      return ExportTree(store, id, spelled, sub_keys, document);
    });
  });
  if (error == ERROR_SUCCESS && missing) error = ERROR_FILE_NOT_FOUND;
  // On any failure no partial document is returned.
  if (error != ERROR_SUCCESS) document->keys.clear();
  return error;
}

LONG ImportRegistryDocument(const RegFileDocument& document) {
  // Check everything and group the keys by root before touching any store.
  std::vector<std::vector<Step>> by_root(4);
  for (const RegFileKey& key : document.keys) {
    int root = -1;
    Step step{&key, {}};
    // The return here comes before `root` can be -1 when used as an index.
    if (!SplitPath(key.path, &root, &step.levels)) return ERROR_INVALID_PARAMETER;
    // A removal of a bare root is refused.
    if (key.remove && step.levels.folds.empty()) return ERROR_INVALID_PARAMETER;
    for (const RegFileValue& value : key.values) {
      // Data longer than INT_MAX bytes is refused here, before any store is opened.
      if (value.name.size() > kMaxValueNameLength || value.data.size() > INT_MAX) {
        return ERROR_INVALID_PARAMETER;
      }
    }
    by_root[root].push_back(std::move(step));
  }
  std::vector<HKEY> roots;
  std::vector<const std::vector<Step>*> work;
  // `roots` and `work` run in parallel, so `stores[i]` is used with `work[i]`.
  for (int root = 0; root < 4; ++root) {
    if (by_root[root].empty()) continue;
    roots.push_back(kRoots[root]);
    work.push_back(&by_root[root]);
  }
  // A document with no keys succeeds without opening any store.
  if (roots.empty()) return ERROR_SUCCESS;
  return WithRootStores(roots, true, [&](const std::vector<Store*>& stores) {
    for (size_t i = 0; i < stores.size(); ++i) {
      std::vector<int64_t> removed;
      // Each root is its own transaction. If a later root's batch fails, the roots already
      // committed keep their changes.
      LONG error = stores[i]->Batch(true, [&] { return Apply(*stores[i], *work[i], &removed); });
      if (error != ERROR_SUCCESS) return error;
      // Only after a successful commit are open handles on removed keys marked, so that they
      // answer ERROR_KEY_DELETED.
      MarkKeysDeleted(stores[i], removed);
    }
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

}  // namespace orv::platform::registry
