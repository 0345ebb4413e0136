// The SQLite side of the registry: opening a root's database, its schema, and
// the statements behind each Reg* call.
#include "platform/registry/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/core/error_codes.h"
#include "platform/core/file_io.h"
#include "platform/core/last_error.h"

namespace orv::platform::registry {
namespace {

static_assert(std::endian::native == std::endian::little,
              "names and numbers are stored as little-endian bytes");

constexpr int kBusyTimeoutMs = 2000;
constexpr int kAttempts = 6;
constexpr size_t kKeyCacheLimit = 4096;
constexpr int kSchemaVersion = 1;
constexpr int kCheckpointWaitMs = 200;
// A walk reads this many values ahead at most, and stops reading ahead once
// their names and data pass this many bytes.
constexpr int kBatchRows = 128;
constexpr size_t kBatchBytes = 64 * 1024;

// WAL with NORMAL synchronous: a commit appends to the log without waiting
// for the disk; a checkpoint (which does) copies the log into the database.
// After a write transaction that leaves more than 1000 pages (4 MiB) in the
// log, SQLite runs a passive checkpoint: each checkpoint costs two syncs, so a
// smaller log makes a stream of writes several times slower. The size limit is
// above that size, so the log file is reused rather than cut and regrown at
// each checkpoint; it only trims a log that a large value or a long-lived
// reader made grow. Closing a store, and the end of the process, empty the
// log into the database file.
constexpr const char* kJournalSettings =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
    "PRAGMA wal_autocheckpoint = 1000; PRAGMA journal_size_limit = 8388608;";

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
    ("SELECT name, type, data, id FROM vals WHERE key = ?1 AND id >= ?2 "
     "AND (id > ?2 OR name IS NOT ?4) ORDER BY id LIMIT ?5 OFFSET ?3"),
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

// Appends the first `size` bytes of blob column `column` of `row` to `out`.
void Append(sqlite3_stmt* row, int column, size_t size, std::vector<BYTE>* out) {
  if (size == 0) return;
  const auto* begin = static_cast<const BYTE*>(sqlite3_column_blob(row, column));
  out->insert(out->end(), begin, begin + size);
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

// Creates `folder` and the levels above it that are missing; the levels
// created here get exactly `mode`, whatever the umask.
void MakeFolders(const std::string& folder, unsigned mode) {
  if (folder.empty()) return;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string level = folder.substr(0, slash);
    if (mkdir(level.c_str(), mode) == 0) {
      chmod(level.c_str(), mode);
    } else if (errno != EEXIST) {
      return;
    }
    if (slash == std::string::npos) return;
  }
}

// True when a file or folder with this status belongs to us or to root.
bool OwnedByUsOrRoot(const struct stat& status) {
  return status.st_uid == geteuid() || status.st_uid == 0;
}

// Checks the resolved store folder: ours or root's, and nobody else may write
// it unless the sticky bit keeps them from replacing our files (the rule ssh
// applies). Returns 0, 2 when it is missing, or 5.
LONG CheckFolder(const std::string& folder) {
  struct stat status{};
  if (stat(folder.c_str(), &status) != 0) return ERROR_FILE_NOT_FOUND;
  if (!S_ISDIR(status.st_mode) || !OwnedByUsOrRoot(status)) return ERROR_ACCESS_DENIED;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// Opens the store file itself for checking: a regular file, not a link, ours
// or root's, and writable by its owner alone. Creates it first with exactly
// `mode` when it is missing and the folder lets us. Returns the descriptor,
// or -1 with *error set (2 when there is no file, 5 when it is refused).
int OpenStoreFile(const std::string& path, unsigned mode, LONG* error) {
  // Created here rather than by SQLite so that it gets its mode whatever the
  // umask; SQLite gives the -wal and -shm files the mode of the database file.
  int created = OpenRegularFile(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (created >= 0) {
    fchmod(created, mode);
    close(created);
  }
  int fd = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) {
    DWORD last = GetLastError();
    *error = last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND
                                                                          : ERROR_ACCESS_DENIED;
    return -1;
  }
  struct stat status{};
  if (fstat(fd, &status) != 0 || !OwnedByUsOrRoot(status) ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

// The store's -wal and -shm files, where they exist, must pass the store
// file's own rules: in a shared sticky folder another user could otherwise
// make them first and feed values to us. Returns 0 or 5. Looks by path only:
// a descriptor of ours opened and closed on a file that SQLite has open would
// drop the locks SQLite holds on it in this process (POSIX record locks belong
// to the process), and another process could then truncate the shared-memory
// index under our connection.
LONG CheckCompanions(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm"}) {
    struct stat status{};
    if (lstat((path + suffix).c_str(), &status) != 0) {
      if (errno == ENOENT) continue;
      return ERROR_ACCESS_DENIED;
    }
    bool safe = S_ISREG(status.st_mode) && OwnedByUsOrRoot(status) &&
                (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!safe) return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

// A write-ahead log that is not empty must start with SQLite's magic number;
// SQLite itself would silently ignore anything else and serve the store
// without it. Returns 0, 5 for something that is not a regular file, or
// ERROR_REGISTRY_CORRUPT.
LONG CheckLog(const std::string& path) {
  int fd = OpenRegularFile(path + "-wal", O_RDONLY | O_NOFOLLOW, 0);
  if (fd < 0) {
    DWORD last = GetLastError();
    return last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS
                                                                        : ERROR_ACCESS_DENIED;
  }
  unsigned char magic[4] = {};
  ssize_t got = pread(fd, magic, sizeof magic, 0);
  close(fd);
  if (got == 0) return ERROR_SUCCESS;
  bool valid = got == 4 && magic[0] == 0x37 && magic[1] == 0x7F && magic[2] == 0x06 &&
               (magic[3] & 0xFE) == 0x82;
  return valid ? ERROR_SUCCESS : ERROR_REGISTRY_CORRUPT;
}

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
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

// Brings a writable connection whose store has a schema version no newer
// than ours to WAL and the current schema; *version gets the version found
// inside the transaction that would write it, so nothing is ever written to
// a newer store. Returns an SQLite code.
int Initialise(sqlite3* db, int* version) {
  int rc = SQLITE_OK;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    rc = Exec(db, kJournalSettings);
    if (rc == SQLITE_OK && *version == 0) {
      rc = Exec(db, "BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) {
        rc = SchemaVersion(db, version);
        if (rc == SQLITE_OK && *version == 0) {
          rc = Exec(db, kSchema);
          if (rc == SQLITE_OK) *version = kSchemaVersion;
        }
        rc = rc == SQLITE_OK ? Exec(db, "COMMIT") : rc;
        if (rc != SQLITE_OK) Exec(db, "ROLLBACK");
      }
    }
    if (!IsBusy(rc)) return rc;
    Backoff(attempt);
  }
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
  // Links in the folder's path are followed; the store file itself must not
  // be one.
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::string real_folder = resolved;
  free(resolved);
  if ((*error = CheckFolder(real_folder)) != ERROR_SUCCESS) return nullptr;
  std::string path = real_folder + "/" + file;
  int checked = OpenStoreFile(path, file_mode, error);
  if (checked < 0) return nullptr;
  // The descriptor is closed before SQLite opens the file: closing it later
  // would drop the locks SQLite takes on the file in this process.
  struct stat checked_status{};
  bool stated = fstat(checked, &checked_status) == 0;
  close(checked);
  if (!stated) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  if ((*error = CheckCompanions(path)) != ERROR_SUCCESS ||
      (*error = CheckLog(path)) != ERROR_SUCCESS) {
    return nullptr;
  }

  sqlite3* db = nullptr;
  bool writable = false;
  int version = 0;
  int rc = SQLITE_CANTOPEN;
  for (int flags : {SQLITE_OPEN_READWRITE, SQLITE_OPEN_READONLY}) {
    // Read what can be read when writing is refused: the store of another
    // owner, or one on a read-only file system.
    sqlite3_close_v2(db);
    db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                         nullptr);
    if (rc != SQLITE_OK) continue;
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Keep the -wal and -shm files when the last writer closes: a reader that
    // may not create files in the folder (the machine's store read by an
    // ordinary user) can open the store only while they exist.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // The version is checked before anything is written.
    rc = SchemaVersion(db, &version);
    if (rc != SQLITE_OK || version > kSchemaVersion) break;
    if (flags == SQLITE_OPEN_READONLY) break;
    if (sqlite3_db_readonly(db, "main") != 0) continue;
    rc = Initialise(db, &version);
    int primary = rc & 0xFF;
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN) {
      continue;
    }
    writable = rc == SQLITE_OK;
    break;
  }
  // SQLite must have opened the file that was checked, not one put in its
  // place, and the -wal and -shm files it made or found must be safe too.
  struct stat named{};
  bool same = lstat(path.c_str(), &named) == 0 && checked_status.st_dev == named.st_dev &&
              checked_status.st_ino == named.st_ino && CheckCompanions(path) == ERROR_SUCCESS;
  if (rc == SQLITE_OK && version != kSchemaVersion) {
    // A read-only file that was never initialised, or a newer layout.
    rc = version == 0 ? SQLITE_CANTOPEN : SQLITE_NOTADB;
  }
  if (rc != SQLITE_OK || !same) {
    sqlite3_close_v2(db);
    int primary = rc & 0xFF;
    *error = !same                      ? ERROR_ACCESS_DENIED
             : version > kSchemaVersion ? ERROR_NOT_SUPPORTED
             : primary == SQLITE_CANTOPEN ? ERROR_FILE_NOT_FOUND
             : primary == SQLITE_PERM     ? ERROR_ACCESS_DENIED
                                          : ErrorFromSqlite(rc);
    return nullptr;
  }
  *error = ERROR_SUCCESS;
  return std::unique_ptr<Store>(new Store(db, writable));
}

Store::~Store() {
  for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
  Checkpoint();
  sqlite3_close_v2(db_);
}

void Store::Checkpoint() {
  if (!writable_) return;
  // Waits only briefly for readers of other processes; what they still hold
  // is copied by a later checkpoint.
  sqlite3_busy_timeout(db_, kCheckpointWaitMs);
  sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

void Store::CheckpointIfIdle() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (lock.owns_lock()) Checkpoint();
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
  ++writes_;  // what walks read ahead may be out of date from here on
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

LONG Store::EnumValue(int64_t key, DWORD index, EnumCursor* cursor, unsigned short* name,
                      DWORD* name_length, DWORD* type, BYTE* data, DWORD* data_size) {
  std::lock_guard lock(mutex_);
  bool walking = cursor->key == key && !cursor->rows.empty() &&
                 (index == cursor->index || index == cursor->index + 1);
  bool fresh = walking && cursor->writes == writes_;
  if (fresh && index == cursor->index + 1 && cursor->position + 1 < cursor->rows.size()) {
    ++cursor->position;
    cursor->index = index;
  } else if (!fresh || index != cursor->index) {
    // Read a batch: after the value last given where the walk goes on (from
    // its row, leaving out a value of the same name there, so that a value
    // created in its row after it was removed is still seen), or from the
    // value last given when it is asked for again; by position otherwise.
    int64_t from = INT64_MIN;
    int64_t offset = index;
    bool step = false;
    std::vector<BYTE> passed;  // the name of the value last given
    if (walking) {
      const EnumRow& last = cursor->rows[cursor->position];
      from = last.id;
      offset = 0;
      step = index != cursor->index;
      const BYTE* name_bytes = cursor->bytes.data() + last.name_offset;
      if (step) passed.assign(name_bytes, name_bytes + last.name_units * 2);
    }
    std::vector<EnumRow> rows;
    std::vector<BYTE> bytes;
    LONG error = Read([&] {
      rows.clear();
      bytes.clear();
      int rc = SQLITE_OK;
      sqlite3_stmt* enumerate = Prepare(kEnumValue, &rc);
      if (enumerate == nullptr) return rc;
      sqlite3_bind_int64(enumerate, 1, key);
      sqlite3_bind_int64(enumerate, 2, from);
      sqlite3_bind_int64(enumerate, 3, offset);
      if (step) {
        sqlite3_bind_blob(enumerate, 4, passed.empty() ? &kEmpty : passed.data(),
                          static_cast<int>(passed.size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_null(enumerate, 4);
      }
      sqlite3_bind_int(enumerate, 5, kBatchRows);
      while (bytes.size() < kBatchBytes && (rc = sqlite3_step(enumerate)) == SQLITE_ROW) {
        EnumRow& row = rows.emplace_back();
        row.id = sqlite3_column_int64(enumerate, 3);
        row.type = static_cast<DWORD>(sqlite3_column_int64(enumerate, 1));
        row.name_offset = bytes.size();
        row.name_units = static_cast<DWORD>(sqlite3_column_bytes(enumerate, 0)) / 2;
        Append(enumerate, 0, row.name_units * 2, &bytes);
        row.data_offset = bytes.size();
        row.data_size = static_cast<DWORD>(sqlite3_column_bytes(enumerate, 2));
        Append(enumerate, 2, row.data_size, &bytes);
      }
      sqlite3_reset(enumerate);
      return rc == SQLITE_ROW ? SQLITE_OK : rc;
    });
    if (error != ERROR_SUCCESS) return error;
    if (rows.empty()) return ERROR_NO_MORE_ITEMS;
    cursor->key = key;
    cursor->index = index;
    cursor->position = 0;
    cursor->rows = std::move(rows);
    cursor->bytes = std::move(bytes);
    cursor->writes = writes_;
  }
  const EnumRow& row = cursor->rows[cursor->position];
  if (row.name_units >= *name_length) return ERROR_MORE_DATA;
  if (row.name_units > 0) {
    std::memcpy(name, cursor->bytes.data() + row.name_offset, row.name_units * 2);
  }
  name[row.name_units] = 0;
  *name_length = row.name_units;
  if (type != nullptr) *type = row.type;
  LONG result = ERROR_SUCCESS;
  if (data != nullptr) {
    if (row.data_size > *data_size) {
      result = ERROR_MORE_DATA;
    } else if (row.data_size > 0) {
      std::memcpy(data, cursor->bytes.data() + row.data_offset, row.data_size);
    }
  }
  if (data_size != nullptr) *data_size = row.data_size;
  return result;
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
