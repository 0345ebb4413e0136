// The steps that imports, exports and subtree deletions run inside one
// Store::Batch: finding and creating keys with their spelling, writing and
// removing values, listing a key's sub-keys and values, removing a subtree.
#include <algorithm>
#include <cstring>

#include "platform/registry/registry_store.h"

namespace orv::platform::registry {
namespace {

// Statements indexed by BatchStatements::Which, so their order must follow that enum; the
// static_assert in PrepareBatch checks only the count. The first finds a child by its folded name
// and also returns its stored spelling; the second yields the given id and the ids of all keys
// below it.
constexpr const char* kBatchSql[] = {
    "SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2",
    ("WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
     "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) SELECT id FROM tree"),
    "DELETE FROM vals WHERE key = ?1",
    "DELETE FROM keys WHERE id = ?1",
    "SELECT id, name, fold FROM keys WHERE parent = ?1",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id",
    "PRAGMA data_version",
    // A row no lookup reaches (parent -1) that holds the highest removed id, so
    // that SQLite never hands a removed key's id to a new key: a handle or a
    // cached id of another process then finds nothing rather than a stranger.
    ("INSERT INTO keys(id, parent, name, fold, written) VALUES(?1, -1, x'', x'', 0) "
     "ON CONFLICT(parent, fold) DO UPDATE SET id = max(id, excluded.id)"),
};

// A byte for empty blobs to point at: sqlite3_bind_blob with a null pointer binds NULL, which
// would not compare equal to an empty name or fold.
constexpr unsigned char kEmpty = 0;

// Reads a blob column as 16-bit units; the byte count is halved, so an odd trailing byte is
// dropped, and an empty or NULL column gives empty units without touching the null blob pointer.
Units UnitsOf(sqlite3_stmt* row, int column) {
  Units units(static_cast<size_t>(sqlite3_column_bytes(row, column)) / 2);
  if (!units.empty()) std::memcpy(units.data(), sqlite3_column_blob(row, column), units.size() * 2);
  return units;
}

// SQLITE_STATIC makes SQLite use `bytes` in place, so the caller's buffer must stay alive until
// the statement is stepped and reset.
int BindBytes(sqlite3_stmt* statement, int index, const void* bytes, size_t size) {
  return sqlite3_bind_blob(statement, index, size > 0 ? bytes : &kEmpty, static_cast<int>(size),
                           SQLITE_STATIC);
}

// Steps `statement` to its end; SQLITE_DONE when every row went to `row`.
template <typename Row>
int EachRow(sqlite3_stmt* statement, Row row) {
  // The code returned is the step that ended the loop, not the reset's, so a failure during
  // stepping reaches the caller while the statement is still made reusable.
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
  sqlite3_reset(statement);
  return rc;
}

}  // namespace

// Finalizing a slot that was never prepared is a no-op, since sqlite3_finalize accepts null.
Store::BatchStatements::~BatchStatements() {
  for (sqlite3_stmt* statement : list) sqlite3_finalize(statement);
}

// Prepares each batch statement once per Store and keeps it in batch_.list; a cached statement is
// reset and its bindings cleared, so values bound by an earlier use never leak into this one. On a
// failed prepare the slot stays null and the next call tries again.
sqlite3_stmt* Store::PrepareBatch(BatchStatements::Which which, int* rc) {
  static_assert(std::size(kBatchSql) == BatchStatements::kCount);
  sqlite3_stmt*& statement = batch_.list[which];
  *rc = SQLITE_OK;
  if (statement != nullptr) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return statement;
  }
  *rc =
      sqlite3_prepare_v3(db_, kBatchSql[which], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return *rc == SQLITE_OK ? statement : nullptr;
}

bool Store::ChangedElsewhere() {
  int rc = SQLITE_OK;
  sqlite3_stmt* version = PrepareBatch(BatchStatements::kDataVersion, &rc);
  int64_t now = -1;
  if (version != nullptr && sqlite3_step(version) == SQLITE_ROW)
    now = sqlite3_column_int64(version, 0);
  if (version != nullptr) sqlite3_reset(version);
  bool changed = now < 0 || now != data_version_;
  data_version_ = now;
  return changed;
}

// Descends one level per fold from `parent`, leaving *id at the deepest key found. For a\b where b
// is missing, the result is SQLITE_DONE with *id at a and `names` holding a's stored spelling. A
// full match, or an empty path with *id equal to parent, gives SQLITE_OK.
int Store::BatchFindKey(int64_t parent, const KeyPath& path, int64_t* id,
                        std::vector<Units>* names) {
  int rc = SQLITE_OK;
  sqlite3_stmt* find = PrepareBatch(BatchStatements::kFindSpelled, &rc);
  if (find == nullptr) return rc;
  *id = parent;
  for (const Units& fold : path.folds) {
    // A statement that has been stepped must be reset before it can be bound again.
    sqlite3_reset(find);
    sqlite3_bind_int64(find, 1, *id);
    BindBytes(find, 2, fold.data(), fold.size() * 2);
    rc = sqlite3_step(find);
    if (rc != SQLITE_ROW) break;
    *id = sqlite3_column_int64(find, 0);
    if (names != nullptr) names->push_back(UnitsOf(find, 1));
    rc = SQLITE_OK;
  }
  sqlite3_reset(find);
  return rc;
}

// Goes by how FindLevel answers: SQLITE_OK means the level exists and *id moves to it; SQLITE_DONE
// means it is missing and is inserted under the current *id, with the spelling path.names[level],
// which must run parallel to path.folds. The new rowid then becomes the parent of the next level.
int Store::BatchCreateKey(int64_t parent, const KeyPath& path, int64_t* id) {
  *id = parent;
  int rc = SQLITE_OK;
  for (size_t level = 0; level < path.folds.size(); ++level) {
    rc = FindLevel(*id, path.folds[level], id);
    if (rc == SQLITE_OK) continue;
    if (rc != SQLITE_DONE) return rc;
    sqlite3_stmt* insert = Prepare(kInsertKey, &rc);
    if (insert == nullptr) return rc;
    sqlite3_bind_int64(insert, 1, *id);
    BindBytes(insert, 2, path.names[level].data(), path.names[level].size() * 2);
    BindBytes(insert, 3, path.folds[level].data(), path.folds[level].size() * 2);
    sqlite3_bind_int64(insert, 4, WriteTimeNow());
    rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) return rc;
    *id = sqlite3_last_insert_rowid(db_);
  }
  return SQLITE_OK;
}

// Success is SQLITE_DONE, the step's own code, unlike BatchCreateKey, which returns SQLITE_OK.
// Names and folds are bound as two bytes per unit, data as raw bytes.
int Store::BatchSetValue(int64_t key, const Units& name, const Units& fold, DWORD type,
                         const std::string& data) {
  int rc = SQLITE_OK;
  sqlite3_stmt* upsert = Prepare(kUpsertValue, &rc);
  if (upsert == nullptr) return rc;
  sqlite3_bind_int64(upsert, 1, key);
  BindBytes(upsert, 2, name.data(), name.size() * 2);
  BindBytes(upsert, 3, fold.data(), fold.size() * 2);
  sqlite3_bind_int64(upsert, 4, type);
  BindBytes(upsert, 5, data.data(), data.size());
  sqlite3_bind_int64(upsert, 6, WriteTimeNow());
  rc = sqlite3_step(upsert);
  sqlite3_reset(upsert);
  return rc;
}

// Removing a value that does not exist also gives SQLITE_DONE, since the DELETE simply matches no
// row.
int Store::BatchDeleteValue(int64_t key, const Units& fold) {
  int rc = SQLITE_OK;
  sqlite3_stmt* erase = Prepare(kDeleteValue, &rc);
  if (erase == nullptr) return rc;
  sqlite3_bind_int64(erase, 1, key);
  BindBytes(erase, 2, fold.data(), fold.size() * 2);
  rc = sqlite3_step(erase);
  sqlite3_reset(erase);
  return rc;
}

// Collects the subtree's ids before deleting anything, so the recursive query is not stepped over
// rows being removed. Every key's values are dropped, and with keep_key the key `id` itself stays.
// The ids of removed keys go to `removed`, and the highest is recorded; for example removing 12,
// 15 and 13 marks 15. Success is SQLITE_DONE.
int Store::BatchDeleteTree(int64_t id, bool keep_key, std::vector<int64_t>* removed) {
  int rc = SQLITE_OK;
  sqlite3_stmt* tree = PrepareBatch(BatchStatements::kSubTree, &rc);
  if (tree == nullptr) return rc;
  sqlite3_bind_int64(tree, 1, id);
  std::vector<int64_t> ids;
  rc = EachRow(tree, [&](sqlite3_stmt* row) { ids.push_back(sqlite3_column_int64(row, 0)); });
  if (rc != SQLITE_DONE) return rc;
  int64_t highest = kRootKeyId;
  for (int64_t key : ids) {
    sqlite3_stmt* values = PrepareBatch(BatchStatements::kDropValues, &rc);
    if (values == nullptr) return rc;
    sqlite3_bind_int64(values, 1, key);
    // Runs the DELETE to completion; no rows come back.
    if ((rc = EachRow(values, [](sqlite3_stmt*) {})) != SQLITE_DONE) return rc;
    if (keep_key && key == id) continue;
    sqlite3_stmt* drop = PrepareBatch(BatchStatements::kDropKey, &rc);
    if (drop == nullptr) return rc;
    sqlite3_bind_int64(drop, 1, key);
    if ((rc = EachRow(drop, [](sqlite3_stmt*) {})) != SQLITE_DONE) return rc;
    removed->push_back(key);
    highest = std::max(highest, key);
  }
  // Nothing was removed, for example keep_key on a key with no sub-keys, so there is no id to
  // record.
  if (highest == kRootKeyId) return SQLITE_DONE;
  sqlite3_stmt* mark = PrepareBatch(BatchStatements::kHighestRemoved, &rc);
  if (mark == nullptr) return rc;
  sqlite3_bind_int64(mark, 1, highest);
  // The marker row is the only one with parent -1 and an empty fold, so a later removal conflicts
  // with it and can only raise its id.
  return EachRow(mark, [](sqlite3_stmt*) {});
}

// Orders sub-keys by their folded names, compared unit by unit, whatever order the rows come in.
// The sort and the append also run after a failed step, so the caller may receive a partial list
// along with the error code.
int Store::BatchSubKeys(int64_t id, std::vector<SubKey>* sub_keys) {
  int rc = SQLITE_OK;
  sqlite3_stmt* list = PrepareBatch(BatchStatements::kSubKeys, &rc);
  if (list == nullptr) return rc;
  sqlite3_bind_int64(list, 1, id);
  std::vector<std::pair<Units, SubKey>> found;
  rc = EachRow(list, [&](sqlite3_stmt* row) {
    found.push_back({UnitsOf(row, 2), SubKey{sqlite3_column_int64(row, 0), UnitsOf(row, 1)}});
  });
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : found) sub_keys->push_back(std::move(entry.second));
  return rc;
}

// Values come in ascending row id. A NULL data column gives a null pointer, which is taken as
// empty data.
int Store::BatchValues(int64_t id, std::vector<StoredValue>* values) {
  int rc = SQLITE_OK;
  sqlite3_stmt* list = PrepareBatch(BatchStatements::kValues, &rc);
  if (list == nullptr) return rc;
  sqlite3_bind_int64(list, 1, id);
  return EachRow(list, [&](sqlite3_stmt* row) {
    const void* data = sqlite3_column_blob(row, 2);
    int size = sqlite3_column_bytes(row, 2);
    values->push_back({UnitsOf(row, 0), static_cast<DWORD>(sqlite3_column_int64(row, 1)),
                       std::string(static_cast<const char*>(data), data ? size : 0)});
  });
}

}  // namespace orv::platform::registry
