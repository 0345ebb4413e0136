// One registry root's database: keys and typed values in SQLite, shared by every
// handle of the process that opens the same file. Internal to the registry
// component; the Reg* calls in registry.h are its only users.
//
// Schema: `keys(id, parent, name, fold, written)` with parent 0 for the root's
// own level, and `vals(id, key, name, fold, type, data, written)`. Names are
// stored as UTF-16LE blobs exactly as spelled; `fold` holds the upper-cased
// form that lookups compare. Value rows keep their id when rewritten, so
// ordering by id gives the order of first creation. `written` is a FILETIME
// count (100 ns units since 1601).
//
// Every method locks the store's mutex for the length of the call: one
// connection serves all threads, so calls on one store queue behind each other
// (calls on other stores do not wait for them). Busy databases are waited for
// (busy timeout) and the whole operation is retried a bounded number of times;
// what remains busy is reported as ERROR_TIMEOUT, never as success.
//
// Durability: a commit is in the write-ahead log; a passive checkpoint copies
// the log into the database file once it passes 4 MiB, and a truncating one
// runs when the store closes and at process exit, so that the database file
// alone then holds every acknowledged value (a copy of it is a full backup).
#ifndef ORV_PLATFORM_REGISTRY_REGISTRY_STORE_H_
#define ORV_PLATFORM_REGISTRY_REGISTRY_STORE_H_

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/win_types.h"

namespace orv::platform::registry {

// 16-bit name text without terminator.
using Units = std::vector<unsigned short>;

// A key name split into its levels, each as spelled and upper-cased.
struct KeyPath {
  std::vector<Units> names;
  std::vector<Units> folds;
};

struct KeyInfo {
  DWORD sub_keys = 0;
  DWORD max_sub_key_length = 0;  // units
  DWORD values = 0;
  DWORD max_value_name_length = 0;  // units
  DWORD max_value_length = 0;       // bytes
  uint64_t last_write = 0;          // FILETIME count
};

// One value of a key as a walk read it: its name and data lie in the batch's
// bytes.
struct EnumRow {
  int64_t id = 0;
  DWORD type = 0;
  size_t name_offset = 0;
  DWORD name_units = 0;
  size_t data_offset = 0;
  DWORD data_size = 0;
};

// Where a handle's walk through a key's values stands: rows[position] is the
// value it was last given (at `index`) and the rows after it were read ahead
// with it. Asking for the same index again gives that value again and the next
// index gives the next row, so a walk by increasing index costs one step per
// value. Read-ahead rows serve only while no write was made through the store
// since they were read (see registry.h for what a walk sees); any other index
// counts from the first value. Guarded by the store's mutex.
struct EnumCursor {
  int64_t key = -1;
  DWORD index = 0;
  size_t position = 0;
  std::vector<EnumRow> rows;
  std::vector<BYTE> bytes;
  uint64_t writes = 0;
};

// The id of the level above every top-level key of a store.
constexpr int64_t kRootKeyId = 0;

class Store {
 public:
  // Opens the database file `file` in `folder`, creating both when missing:
  // the folders with exactly `folder_mode`, the file with exactly `file_mode`.
  // Links in the folder's path are followed. Falls back to a read-only
  // connection when the file cannot be written. Returns null with *error set:
  // 2 when there is nothing to read; 5 when the store is refused: the file is
  // a link or not a regular file, belongs to another user than us or root, or
  // may be written by group or others, or the folder is another user's or may
  // be written by others without the sticky bit; ERROR_NOT_SUPPORTED (50) for
  // a store of a newer schema version (left untouched); ERROR_REGISTRY_CORRUPT
  // (1015) for a store that is damaged.
  static std::unique_ptr<Store> Open(const std::string& folder, const std::string& file,
                                     unsigned folder_mode, unsigned file_mode, LONG* error);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool writable() const { return writable_; }

  // Copies the write-ahead log into the database file and empties the log,
  // waiting only briefly for readers of other processes. The caller holds the
  // store (used by the destructor); CheckpointIfIdle skips a store in use.
  void Checkpoint();
  void CheckpointIfIdle();

  // The id of the existing key `path` below `parent`: 2 when a level is missing.
  LONG FindKey(int64_t parent, const KeyPath& path, int64_t* id);
  // Finds or creates every level of `path` below `parent` in one transaction;
  // *created tells whether the last level was new.
  LONG CreateKey(int64_t parent, const KeyPath& path, int64_t* id, bool* created);

  // RegQueryValueExW on the key `key`: see registry.h.
  LONG QueryValue(int64_t key, const Units& fold, DWORD* type, BYTE* data, DWORD* data_size);
  LONG SetValue(int64_t key, const Units& name, const Units& fold, DWORD type, const BYTE* data,
                DWORD data_size);
  LONG DeleteValue(int64_t key, const Units& fold);
  // RegEnumValueW: `name_capacity` counts units including the terminating zero.
  // `cursor` belongs to the handle doing the walk (see EnumCursor).
  LONG EnumValue(int64_t key, DWORD index, EnumCursor* cursor, unsigned short* name,
                 DWORD* name_length, DWORD* type, BYTE* data, DWORD* data_size);
  LONG QueryInfo(int64_t key, KeyInfo* info);

  // Runs `body` (returning an SQLite code) with the mutex held: in one write
  // transaction when `write`, else as a read; the whole body is retried while
  // the database is busy. A write forgets the cached key ids.
  LONG Batch(bool write, const std::function<int()>& body);

  // The steps of a batch (store_batch.cpp), for use inside Batch only. Each
  // returns an SQLite code.
  struct SubKey {
    int64_t id;
    Units name;
  };
  struct StoredValue {
    Units name;
    DWORD type;
    std::string data;
  };
  // The key `path` below `parent`, with each level's stored spelling appended
  // to *names when given; SQLITE_DONE when a level is missing.
  int BatchFindKey(int64_t parent, const KeyPath& path, int64_t* id, std::vector<Units>* names);
  int BatchCreateKey(int64_t parent, const KeyPath& path, int64_t* id);
  int BatchSetValue(int64_t key, const Units& name, const Units& fold, DWORD type,
                    const std::string& data);
  int BatchDeleteValue(int64_t key, const Units& fold);  // none to delete is no fault
  // Removes the values and sub-keys of `id`, and `id` itself unless `keep_key`;
  // appends the ids of the removed keys to *removed.
  int BatchDeleteTree(int64_t id, bool keep_key, std::vector<int64_t>* removed);
  int BatchSubKeys(int64_t id, std::vector<SubKey>* sub_keys);    // by upper-cased name
  int BatchValues(int64_t id, std::vector<StoredValue>* values);  // in the store's order

 private:
  enum Statement {
    kBegin,
    kCommit,
    kRollback,
    kFindKey,
    kInsertKey,
    kTouchKey,
    kQueryValue,
    kUpsertValue,
    kDeleteValue,
    kEnumValue,
    kInfoValues,
    kInfoSubKeys,
    kKeyWritten,
    kStatementCount
  };

  Store(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
  // The prepared statement, reset and ready for binding; null with *rc set on
  // failure. Statements are prepared once and kept for the connection's life.
  sqlite3_stmt* Prepare(Statement which, int* rc);
  // Runs `body` (returning an SQLite code) inside BEGIN IMMEDIATE ... COMMIT,
  // retrying the whole transaction while the database is busy.
  template <typename Body>
  LONG Transaction(Body body);
  // Runs a read (returning an SQLite code), retrying while busy.
  template <typename Body>
  LONG Read(Body body);
  // FindKey's lookup of one level; SQLITE_DONE when it is missing.
  int FindLevel(int64_t parent, const Units& fold, int64_t* id);
  std::string CacheKey(int64_t parent, const KeyPath& path) const;
  // With the mutex held: true with *id set when `path` below `parent` is the
  // parent itself or a key found before; otherwise false with *cache_key set.
  bool Known(int64_t parent, const KeyPath& path, std::string* cache_key, int64_t* id);
  void Remember(const std::string& cache_key, int64_t id);
  // True when another connection committed since the last look, so that keys
  // may have been removed and their ids reused (store_batch.cpp).
  bool ChangedElsewhere();

  // Statements of the batch steps, finalised when the store goes (the
  // connection, closed first, lingers until then).
  struct BatchStatements {
    enum Which {
      kFindSpelled,
      kSubTree,
      kDropValues,
      kDropKey,
      kSubKeys,
      kValues,
      kDataVersion,
      kHighestRemoved,
      kCount
    };
    sqlite3_stmt* list[kCount] = {};
    ~BatchStatements();
  };
  sqlite3_stmt* PrepareBatch(BatchStatements::Which which, int* rc);

  std::mutex mutex_;
  uint64_t writes_ = 0;  // write transactions begun on this connection
  sqlite3* db_;
  const bool writable_;
  sqlite3_stmt* statements_[kStatementCount] = {};
  // Dropped whenever keys may have been removed here or elsewhere.
  std::unordered_map<std::string, int64_t> key_cache_;
  int64_t data_version_ = -1;
  BatchStatements batch_;
};

// The write time the store records now: a FILETIME count.
int64_t WriteTimeNow();

// Maps an SQLite result code to the platform's error number.
LONG ErrorFromSqlite(int rc);

}  // namespace orv::platform::registry

#endif  // ORV_PLATFORM_REGISTRY_REGISTRY_STORE_H_
