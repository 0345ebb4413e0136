// The SQLite side of the registry: opening a root's database, its schema, and
// the statements behind each Reg* call.
#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/core/error_codes.h"

namespace orv::platform::registry {
namespace {

static_assert(std::endian::native == std::endian::little,
              "names and numbers are stored as little-endian bytes");

constexpr int kBusyTimeoutMs = 2000;
constexpr int kAttempts = 6;
constexpr size_t kKeyCacheLimit = 4096;
constexpr int kSchemaVersion = 1;

constexpr const char* kSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)",
    "UPDATE keys SET written = ?2 WHERE id = ?1",
    "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2",
    ("INSERT INTO vals(key, name, fold, type, data, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data, "
     "written = excluded.written"),
    "DELETE FROM vals WHERE key = ?1 AND fold = ?2",
    "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    ("SELECT count(*), max(length(name)), max(length(data)), max(written) FROM vals "
     "WHERE key = ?1"),
    "SELECT count(*), max(length(name)) FROM keys WHERE parent = ?1",
    "SELECT written FROM keys WHERE id = ?1",
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name BLOB NOT NULL,"
    "  fold BLOB NOT NULL, written INTEGER NOT NULL, UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name BLOB NOT NULL,"
    "  fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    "  written INTEGER NOT NULL, UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_order ON vals(key);"
    "PRAGMA user_version = 1;";

// A non-null address for empty blobs: a null pointer would store SQL NULL.
constexpr unsigned char kEmpty = 0;

bool IsBusy(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

void Backoff(int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
}

// Copies a value's data, column `column` of `row`, out as the platform's value
// calls do: into `data` when it is given and large enough (ERROR_MORE_DATA
// when not), and its size into `data_size` when that is given.
LONG CopyData(sqlite3_stmt* row, int column, BYTE* data, DWORD* data_size) {
  DWORD size = static_cast<DWORD>(sqlite3_column_bytes(row, column));
  LONG result = ERROR_SUCCESS;
  if (data != nullptr) {
    if (size > *data_size) {
      result = ERROR_MORE_DATA;
    } else if (size > 0) {
      std::memcpy(data, sqlite3_column_blob(row, column), size);
    }
  }
  if (data_size != nullptr) *data_size = size;
  return result;
}

int BindUnits(sqlite3_stmt* statement, int index, const Units& units) {
  const void* bytes = units.empty() ? static_cast<const void*>(&kEmpty) : units.data();
  return sqlite3_bind_blob(statement, index, bytes, static_cast<int>(units.size() * 2),
                           SQLITE_STATIC);
}

// 100 ns units since 1601-01-01 UTC.
int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr int64_t kEpochDifference = 116444736000000000LL;
  return kEpochDifference + static_cast<int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
}

// Creates `folder` and the levels above it that are missing; only the levels
// created here get `mode`.
void MakeFolders(const std::string& folder, unsigned mode) {
  if (folder.empty()) return;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string level = folder.substr(0, slash);
    if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Brings a writable connection to WAL and the current schema. Returns an SQLite
// code.
int Initialise(sqlite3* db) {
  int rc = SQLITE_OK;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    rc = Exec(db, "PRAGMA journal_mode = WAL");
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA synchronous = NORMAL");
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA journal_size_limit = 1048576");
    if (rc == SQLITE_OK) {
      rc = Exec(db, "BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) {
        rc = Exec(db, kSchema);
        rc = rc == SQLITE_OK ? Exec(db, "COMMIT") : rc;
        if (rc != SQLITE_OK) Exec(db, "ROLLBACK");
      }
    }
    if (!IsBusy(rc)) return rc;
    Backoff(attempt);
  }
  return rc;
}

int SchemaVersion(sqlite3* db, int* version) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
      *version = sqlite3_column_int(statement, 0);
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  return rc;
}

}  // namespace

int64_t WriteTimeNow() { return Now(); }

LONG ErrorFromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_TIMEOUT;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
      return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

std::unique_ptr<Store> Store::Open(const std::string& folder, const std::string& file,
                                   unsigned folder_mode, unsigned file_mode, LONG* error) {
  MakeFolders(folder, folder_mode);
  std::string path = folder + "/" + file;
  // Create the file ourselves, so that it gets its mode whatever the umask;
  // SQLite gives the -wal and -shm files the mode of the database file. The
  // mode of an existing file is left as its owner set it.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, file_mode);
  if (fd >= 0) {
    fchmod(fd, file_mode);
    close(fd);
  }

  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  bool writable = rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 0;
  if (writable) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Keep the -wal and -shm files when the last writer closes: a reader that
    // may not create files in the folder (the machine's store read by an
    // ordinary user) can open the store only while they exist.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    rc = Initialise(db);
    writable = rc == SQLITE_OK;
    if (!writable && (rc & 0xFF) != SQLITE_READONLY && (rc & 0xFF) != SQLITE_PERM &&
        (rc & 0xFF) != SQLITE_CANTOPEN) {
      sqlite3_close_v2(db);
      *error = ErrorFromSqlite(rc);
      return nullptr;
    }
  }
  if (!writable) {
    // Read what can be read: the store of another owner, or one on a read-only
    // file system.
    sqlite3_close_v2(db);
    db = nullptr;
    if (access(path.c_str(), F_OK) != 0) {
      *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      sqlite3_extended_result_codes(db, 1);
    }
  }
  int version = 0;
  if (rc == SQLITE_OK) rc = SchemaVersion(db, &version);
  if (rc == SQLITE_OK && version != kSchemaVersion) {
    // A read-only file that was never initialised, or a newer layout.
    rc = version == 0 ? SQLITE_CANTOPEN : SQLITE_NOTADB;
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    int primary = rc & 0xFF;
    *error = primary == SQLITE_CANTOPEN ? ERROR_FILE_NOT_FOUND
             : primary == SQLITE_PERM   ? ERROR_ACCESS_DENIED
                                        : ErrorFromSqlite(rc);
    return nullptr;
  }
  *error = ERROR_SUCCESS;
  return std::unique_ptr<Store>(new Store(db, writable));
}

Store::~Store() {
  for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

sqlite3_stmt* Store::Prepare(Statement which, int* rc) {
  sqlite3_stmt*& statement = statements_[which];
  if (statement == nullptr) {
    *rc = sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (*rc != SQLITE_OK) return nullptr;
  } else {
    sqlite3_reset(statement);
  }
  *rc = SQLITE_OK;
  return statement;
}

template <typename Body>
LONG Store::Read(Body body) {
  int rc = SQLITE_OK;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    rc = body();
    if (!IsBusy(rc)) break;
    Backoff(attempt);
  }
  return ErrorFromSqlite(rc);
}

template <typename Body>
LONG Store::Transaction(Body body) {
  if (!writable_) return ERROR_ACCESS_DENIED;
  int rc = SQLITE_OK;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    sqlite3_stmt* begin = Prepare(kBegin, &rc);
    if (begin != nullptr) rc = sqlite3_step(begin);
    if (rc == SQLITE_DONE) {
      rc = body();
      if (rc == SQLITE_OK || rc == SQLITE_DONE) {
        sqlite3_stmt* commit = Prepare(kCommit, &rc);
        if (commit != nullptr) rc = sqlite3_step(commit);
      }
      if (rc != SQLITE_DONE && sqlite3_get_autocommit(db_) == 0) {
        int ignored = SQLITE_OK;
        sqlite3_stmt* rollback = Prepare(kRollback, &ignored);
        if (rollback != nullptr) sqlite3_step(rollback);
      }
    }
    if (begin != nullptr) sqlite3_reset(begin);
    if (!IsBusy(rc)) break;
    Backoff(attempt);
  }
  for (Statement s : {kCommit, kRollback}) {
    if (statements_[s] != nullptr) sqlite3_reset(statements_[s]);
  }
  return ErrorFromSqlite(rc);
}

int Store::FindLevel(int64_t parent, const Units& fold, int64_t* id) {
  int rc = SQLITE_OK;
  sqlite3_stmt* find = Prepare(kFindKey, &rc);
  if (find == nullptr) return rc;
  sqlite3_bind_int64(find, 1, parent);
  BindUnits(find, 2, fold);
  rc = sqlite3_step(find);
  if (rc == SQLITE_ROW) {
    *id = sqlite3_column_int64(find, 0);
    rc = SQLITE_OK;
  }
  sqlite3_reset(find);
  return rc;
}

std::string Store::CacheKey(int64_t parent, const KeyPath& path) const {
  std::string key(reinterpret_cast<const char*>(&parent), sizeof parent);
  for (const Units& fold : path.folds) {
    key.append(reinterpret_cast<const char*>(fold.data()), fold.size() * 2);
    key.append(2, '\\');
  }
  return key;
}

bool Store::Known(int64_t parent, const KeyPath& path, std::string* cache_key, int64_t* id) {
  if (path.folds.empty()) {
    *id = parent;
    return true;
  }
  if (ChangedElsewhere()) key_cache_.clear();
  *cache_key = CacheKey(parent, path);
  auto known = key_cache_.find(*cache_key);
  if (known == key_cache_.end()) return false;
  *id = known->second;
  return true;
}

void Store::Remember(const std::string& cache_key, int64_t id) {
  if (key_cache_.size() >= kKeyCacheLimit) key_cache_.clear();
  key_cache_.emplace(cache_key, id);
}

LONG Store::FindKey(int64_t parent, const KeyPath& path, int64_t* id) {
  std::lock_guard lock(mutex_);
  std::string cache_key;
  if (Known(parent, path, &cache_key, id)) return ERROR_SUCCESS;
  int64_t found = parent;
  bool missing = false;
  LONG error = Read([&] {
    found = parent;
    for (const Units& fold : path.folds) {
      int rc = FindLevel(found, fold, &found);
      missing = rc == SQLITE_DONE;
      if (rc != SQLITE_OK) return missing ? SQLITE_OK : rc;
    }
    return SQLITE_OK;
  });
  if (error != ERROR_SUCCESS) return error;
  if (missing) return ERROR_FILE_NOT_FOUND;
  Remember(cache_key, found);
  *id = found;
  return ERROR_SUCCESS;
}

LONG Store::CreateKey(int64_t parent, const KeyPath& path, int64_t* id, bool* created) {
  *created = false;
  std::lock_guard lock(mutex_);
  std::string cache_key;
  if (Known(parent, path, &cache_key, id)) return ERROR_SUCCESS;
  int64_t current = parent;
  LONG error = Transaction([&] {
    current = parent;
    *created = false;
    int64_t now = Now();
    for (size_t level = 0; level < path.folds.size(); ++level) {
      int rc = FindLevel(current, path.folds[level], &current);
      if (rc == SQLITE_OK) continue;
      if (rc != SQLITE_DONE) return rc;
      sqlite3_stmt* insert = Prepare(kInsertKey, &rc);
      if (insert == nullptr) return rc;
      sqlite3_bind_int64(insert, 1, current);
      BindUnits(insert, 2, path.names[level]);
      BindUnits(insert, 3, path.folds[level]);
      sqlite3_bind_int64(insert, 4, now);
      rc = sqlite3_step(insert);
      sqlite3_reset(insert);
      if (rc != SQLITE_DONE) return rc;
      current = sqlite3_last_insert_rowid(db_);
      *created = level + 1 == path.folds.size();
    }
    return SQLITE_OK;
  });
  if (error != ERROR_SUCCESS) return error;
  Remember(cache_key, current);
  *id = current;
  return ERROR_SUCCESS;
}

LONG Store::QueryValue(int64_t key, const Units& fold, DWORD* type, BYTE* data, DWORD* data_size) {
  std::lock_guard lock(mutex_);
  LONG result = ERROR_SUCCESS;
  LONG error = Read([&] {
    int rc = SQLITE_OK;
    sqlite3_stmt* query = Prepare(kQueryValue, &rc);
    if (query == nullptr) return rc;
    sqlite3_bind_int64(query, 1, key);
    BindUnits(query, 2, fold);
    rc = sqlite3_step(query);
    result = rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
    if (rc != SQLITE_ROW) return rc;
    if (type != nullptr) *type = static_cast<DWORD>(sqlite3_column_int64(query, 0));
    result = CopyData(query, 1, data, data_size);
    return SQLITE_OK;
  });
  if (statements_[kQueryValue] != nullptr) sqlite3_reset(statements_[kQueryValue]);
  return error != ERROR_SUCCESS ? error : result;
}

LONG Store::SetValue(int64_t key, const Units& name, const Units& fold, DWORD type,
                     const BYTE* data, DWORD data_size) {
  std::lock_guard lock(mutex_);
  return Transaction([&] {
    int rc = SQLITE_OK;
    sqlite3_stmt* upsert = Prepare(kUpsertValue, &rc);
    if (upsert == nullptr) return rc;
    sqlite3_bind_int64(upsert, 1, key);
    BindUnits(upsert, 2, name);
    BindUnits(upsert, 3, fold);
    sqlite3_bind_int64(upsert, 4, type);
    sqlite3_bind_blob(upsert, 5, data_size > 0 ? static_cast<const void*>(data) : &kEmpty,
                      static_cast<int>(data_size), SQLITE_STATIC);
    sqlite3_bind_int64(upsert, 6, Now());
    rc = sqlite3_step(upsert);
    sqlite3_reset(upsert);
    return rc;
  });
}

LONG Store::DeleteValue(int64_t key, const Units& fold) {
  std::lock_guard lock(mutex_);
  bool deleted = false;
  LONG error = Transaction([&] {
    int rc = SQLITE_OK;
    sqlite3_stmt* erase = Prepare(kDeleteValue, &rc);
    if (erase == nullptr) return rc;
    sqlite3_bind_int64(erase, 1, key);
    BindUnits(erase, 2, fold);
    rc = sqlite3_step(erase);
    sqlite3_reset(erase);
    deleted = rc == SQLITE_DONE && sqlite3_changes(db_) > 0;
    if (!deleted || key == kRootKeyId) return rc;
    sqlite3_stmt* touch = Prepare(kTouchKey, &rc);
    if (touch == nullptr) return rc;
    sqlite3_bind_int64(touch, 1, key);
    sqlite3_bind_int64(touch, 2, Now());
    rc = sqlite3_step(touch);
    sqlite3_reset(touch);
    return rc;
  });
  if (error == ERROR_SUCCESS && !deleted) return ERROR_FILE_NOT_FOUND;
  return error;
}

LONG Store::EnumValue(int64_t key, DWORD index, unsigned short* name, DWORD* name_length,
                      DWORD* type, BYTE* data, DWORD* data_size) {
  std::lock_guard lock(mutex_);
  LONG result = ERROR_SUCCESS;
  LONG error = Read([&] {
    result = ERROR_SUCCESS;
    int rc = SQLITE_OK;
    sqlite3_stmt* enumerate = Prepare(kEnumValue, &rc);
    if (enumerate == nullptr) return rc;
    sqlite3_bind_int64(enumerate, 1, key);
    sqlite3_bind_int64(enumerate, 2, index);
    rc = sqlite3_step(enumerate);
    if (rc == SQLITE_DONE) {
      result = ERROR_NO_MORE_ITEMS;
      return SQLITE_OK;
    }
    if (rc != SQLITE_ROW) return rc;
    DWORD units = static_cast<DWORD>(sqlite3_column_bytes(enumerate, 0)) / 2;
    if (units >= *name_length) {
      result = ERROR_MORE_DATA;
      return SQLITE_OK;
    }
    if (units > 0) std::memcpy(name, sqlite3_column_blob(enumerate, 0), units * 2);
    name[units] = 0;
    *name_length = units;
    if (type != nullptr) *type = static_cast<DWORD>(sqlite3_column_int64(enumerate, 1));
    result = CopyData(enumerate, 2, data, data_size);
    return SQLITE_OK;
  });
  if (statements_[kEnumValue] != nullptr) sqlite3_reset(statements_[kEnumValue]);
  return error != ERROR_SUCCESS ? error : result;
}

LONG Store::QueryInfo(int64_t key, KeyInfo* info) {
  std::lock_guard lock(mutex_);
  LONG error = Read([&] {
    *info = KeyInfo();
    int rc = SQLITE_OK;
    sqlite3_stmt* values = Prepare(kInfoValues, &rc);
    if (values == nullptr) return rc;
    sqlite3_bind_int64(values, 1, key);
    rc = sqlite3_step(values);
    if (rc == SQLITE_ROW) {
      info->values = static_cast<DWORD>(sqlite3_column_int64(values, 0));
      info->max_value_name_length = static_cast<DWORD>(sqlite3_column_int64(values, 1) / 2);
      info->max_value_length = static_cast<DWORD>(sqlite3_column_int64(values, 2));
      info->last_write = static_cast<uint64_t>(sqlite3_column_int64(values, 3));
      rc = SQLITE_OK;
    }
    sqlite3_reset(values);
    if (rc != SQLITE_OK) return rc;
    sqlite3_stmt* sub_keys = Prepare(kInfoSubKeys, &rc);
    if (sub_keys == nullptr) return rc;
    sqlite3_bind_int64(sub_keys, 1, key);
    rc = sqlite3_step(sub_keys);
    if (rc == SQLITE_ROW) {
      info->sub_keys = static_cast<DWORD>(sqlite3_column_int64(sub_keys, 0));
      info->max_sub_key_length = static_cast<DWORD>(sqlite3_column_int64(sub_keys, 1) / 2);
      rc = SQLITE_OK;
    }
    sqlite3_reset(sub_keys);
    if (rc != SQLITE_OK || key == kRootKeyId) return rc;
    sqlite3_stmt* written = Prepare(kKeyWritten, &rc);
    if (written == nullptr) return rc;
    sqlite3_bind_int64(written, 1, key);
    rc = sqlite3_step(written);
    if (rc == SQLITE_ROW) {
      info->last_write =
          std::max(info->last_write, static_cast<uint64_t>(sqlite3_column_int64(written, 0)));
      rc = SQLITE_OK;
    }
    sqlite3_reset(written);
    return rc;
  });
  return error;
}

LONG Store::Batch(bool write, const std::function<int()>& body) {
  std::lock_guard lock(mutex_);
  if (!write) {
    return Read([&] {  // one snapshot for every statement of the body
      int rc = Exec(db_, "BEGIN");
      if (rc != SQLITE_OK) return rc;
      rc = body();
      if (Exec(db_, "COMMIT") != SQLITE_OK) Exec(db_, "ROLLBACK");
      return rc;
    });
  }
  key_cache_.clear();
  return Transaction(body);
}

}  // namespace orv::platform::registry
