// Registry values beside the bare SQLite statements that do the same work: a
// prepared SELECT of one value, and a single-row upsert in its own transaction,
// both on a database with the registry's journal (WAL) and synchronous (NORMAL)
// settings, in the same temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/registry/registry.h"

namespace {

std::string g_folder;

const unsigned short kSubKey[] = {'S', 'o', 'f',  't', 'w', 'a', 'r', 'e', '\\', 'O',
                                  'r', 'v', '\\', 'B', 'e', 'n', 'c', 'h', 0};
const unsigned short kValueName[] = {'N', 'u', 'm', 'b', 'e', 'r', 0};

// The peer: one table shaped like the registry's values, one connection.
class BareStore {
 public:
  BareStore() {
    sqlite3_open((g_folder + "/bare.db").c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE IF NOT EXISTS vals(key INTEGER NOT NULL, name TEXT NOT NULL,"
                 " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, name));"
                 "INSERT OR REPLACE INTO vals VALUES(1, 'NUMBER', 4, x'2A000000');",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "SELECT data FROM vals WHERE key = ?1 AND name = ?2", -1, &select_,
                       nullptr);
    sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr);
    sqlite3_prepare_v2(db_,
                       "INSERT INTO vals VALUES(?1, ?2, 4, ?3) ON CONFLICT(key, name) "
                       "DO UPDATE SET type = excluded.type, data = excluded.data",
                       -1, &upsert_, nullptr);
    sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr);
  }
  ~BareStore() {
    for (sqlite3_stmt* s : {select_, begin_, upsert_, commit_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  DWORD Select() {
    sqlite3_bind_int64(select_, 1, 1);
    sqlite3_bind_text(select_, 2, "NUMBER", 6, SQLITE_STATIC);
    DWORD value = 0xFFFFFFFF;
    if (sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_bytes(select_, 0) == 4) {
      std::memcpy(&value, sqlite3_column_blob(select_, 0), 4);
    }
    sqlite3_reset(select_);
    return value;
  }

  bool Upsert(DWORD value) {
    sqlite3_step(begin_);
    sqlite3_reset(begin_);
    sqlite3_bind_int64(upsert_, 1, 1);
    sqlite3_bind_text(upsert_, 2, "NUMBER", 6, SQLITE_STATIC);
    sqlite3_bind_blob(upsert_, 3, &value, 4, SQLITE_STATIC);
    bool ok = sqlite3_step(upsert_) == SQLITE_DONE;
    sqlite3_reset(upsert_);
    ok = sqlite3_step(commit_) == SQLITE_DONE && ok;
    sqlite3_reset(commit_);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

void BM_ReadKeyNumber(benchmark::State& state) {
  COrvUtility::WriteKey(HKEY_CURRENT_USER, kSubKey, kValueName, DWORD{42});
  DWORD value = 0;
  for (auto _ : state) {
    if (COrvUtility::ReadKey(HKEY_CURRENT_USER, kSubKey, kValueName, value) != ERROR_SUCCESS) {
      state.SkipWithError("ReadKey failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadKeyNumber);

void BM_BareSelect(benchmark::State& state) {
  BareStore store;
  for (auto _ : state) benchmark::DoNotOptimize(store.Select());
}
BENCHMARK(BM_BareSelect);

void BM_WriteKeyNumber(benchmark::State& state) {
  DWORD value = 0;
  for (auto _ : state) {
    if (COrvUtility::WriteKey(HKEY_CURRENT_USER, kSubKey, kValueName, value++) != ERROR_SUCCESS) {
      state.SkipWithError("WriteKey failed");
      break;
    }
  }
}
BENCHMARK(BM_WriteKeyNumber);

void BM_BareUpsert(benchmark::State& state) {
  BareStore store;
  DWORD value = 0;
  for (auto _ : state) {
    if (!store.Upsert(value++)) {
      state.SkipWithError("upsert failed");
      break;
    }
  }
}
BENCHMARK(BM_BareUpsert);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orv_registry_bench_XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  g_folder = pattern;
  setenv("ORV_REGISTRY_DIR", g_folder.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orv::platform::CloseIdleRegistryStores();
  std::filesystem::remove_all(g_folder);
  return 0;
}
