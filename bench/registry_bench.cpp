// Registry values beside the bare SQLite statements that do the same work, at
// 100, 1,000 and 10,000 values in one key:
// - ReadKey's list form beside one `SELECT ... ORDER BY id` of the key's rows,
//   copied out as texts;
// - DeleteKeyValue of the key's last value beside one `DELETE` by name;
// - WriteKey of every value of a fresh key, one by one, beside a single-row
//   upsert in its own transaction;
// - reading one number beside a prepared SELECT of one value.
// The peer's table has the registry's shape (names and their folded forms,
// type, data, write time, the same unique constraint and index) and its
// database the registry's journal settings (kPeerJournal), in the same
// temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "bench/scratch_registry.h"
#include "platform/registry/registry.h"

namespace {

// The registry's journal settings (see registry_store.cpp).
constexpr const char* kPeerJournal =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
    "PRAGMA wal_autocheckpoint = 1000; PRAGMA journal_size_limit = 8388608;";

std::string g_folder;

std::u16string KeyPath(const char* what, int64_t n) {
  std::string ascii = std::string("Software\\Orv\\") + what + std::to_string(n);
  return std::u16string(ascii.begin(), ascii.end());
}

// Zero-terminated 16-bit text.
std::vector<unsigned short> Units(const std::u16string& text) {
  std::vector<unsigned short> units(text.begin(), text.end());
  units.push_back(0);
  return units;
}

std::u16string ValueName(int64_t i) {
  std::string ascii = "Value" + std::to_string(i);
  return std::u16string(ascii.begin(), ascii.end());
}

// Texts of about 20 characters, different for every value.
CString ValueText(int64_t i) {
  std::string ascii = "C:\\Program Files\\" + std::to_string(i * 7919);
  CString text;
  for (char c : ascii) text += static_cast<unsigned short>(c);
  return text;
}

// Fills `path` below HKEY_CURRENT_USER with `n` text values, once.
void Fill(const std::u16string& path, int64_t n) {
  auto key = Units(path);
  DWORD count = 0;
  HKEY open = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.data(), 0, KEY_READ, &open) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(open, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(open);
  }
  for (int64_t i = count; i < n; ++i) {
    COrvUtility::WriteKey(HKEY_CURRENT_USER, key.data(), Units(ValueName(i)).data(), ValueText(i));
  }
}

// The peer: the registry's values table in its own database, one connection.
class BareStore {
 public:
  BareStore() {
    sqlite3_open((g_folder + "/bare.db").c_str(), &db_);
    sqlite3_exec(db_, kPeerJournal, nullptr, nullptr, nullptr);
    sqlite3_exec(db_,
                 "CREATE TABLE IF NOT EXISTS vals("
                 "  id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name BLOB NOT NULL,"
                 "  fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                 "  written INTEGER NOT NULL, UNIQUE(key, fold));"
                 "CREATE INDEX IF NOT EXISTS vals_order ON vals(key);",
                 nullptr, nullptr, nullptr);
    Prepare(&begin_, "BEGIN IMMEDIATE");
    Prepare(&commit_, "COMMIT");
    Prepare(&select_one_, "SELECT data FROM vals WHERE key = ?1 AND fold = ?2");
    Prepare(&select_all_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    Prepare(&upsert_,
            "INSERT INTO vals(key, name, fold, type, data, written) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data, "
            "written = excluded.written");
    Prepare(&delete_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
  }
  ~BareStore() {
    for (sqlite3_stmt* s : {begin_, commit_, select_one_, select_all_, upsert_, delete_}) {
      sqlite3_finalize(s);
    }
    sqlite3_close(db_);
  }

  // One value in its own transaction; false on failure.
  bool Upsert(int64_t key, const std::u16string& name, const void* data, int size) {
    bool ok = Step(begin_) == SQLITE_DONE;
    sqlite3_bind_int64(upsert_, 1, key);
    std::u16string fold = Fold(name);
    sqlite3_bind_blob(upsert_, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
    sqlite3_bind_blob(upsert_, 3, fold.data(), static_cast<int>(fold.size() * 2), SQLITE_STATIC);
    sqlite3_bind_int64(upsert_, 4, REG_SZ);
    sqlite3_bind_blob(upsert_, 5, data, size, SQLITE_STATIC);
    sqlite3_bind_int64(upsert_, 6, 0);
    ok = Step(upsert_) == SQLITE_DONE && ok;
    return Step(commit_) == SQLITE_DONE && ok;
  }

  bool Delete(int64_t key, const std::u16string& name) {
    bool ok = Step(begin_) == SQLITE_DONE;
    std::u16string fold = Fold(name);
    sqlite3_bind_int64(delete_, 1, key);
    sqlite3_bind_blob(delete_, 2, fold.data(), static_cast<int>(fold.size() * 2), SQLITE_STATIC);
    ok = Step(delete_) == SQLITE_DONE && ok;
    return Step(commit_) == SQLITE_DONE && ok;
  }

  // Every value of `key` in order, as texts.
  std::vector<std::u16string> SelectAll(int64_t key) {
    std::vector<std::u16string> texts;
    sqlite3_bind_int64(select_all_, 1, key);
    while (sqlite3_step(select_all_) == SQLITE_ROW) {
      const auto* data = static_cast<const char16_t*>(sqlite3_column_blob(select_all_, 2));
      size_t units = static_cast<size_t>(sqlite3_column_bytes(select_all_, 2)) / 2;
      texts.emplace_back(data, data + (units > 0 ? units - 1 : 0));
    }
    sqlite3_reset(select_all_);
    return texts;
  }

  DWORD SelectOne(int64_t key, const std::u16string& name) {
    std::u16string fold = Fold(name);
    sqlite3_bind_int64(select_one_, 1, key);
    sqlite3_bind_blob(select_one_, 2, fold.data(), static_cast<int>(fold.size() * 2),
                      SQLITE_STATIC);
    DWORD value = 0xFFFFFFFF;
    if (sqlite3_step(select_one_) == SQLITE_ROW && sqlite3_column_bytes(select_one_, 0) == 4) {
      std::memcpy(&value, sqlite3_column_blob(select_one_, 0), 4);
    }
    sqlite3_reset(select_one_);
    return value;
  }

 private:
  void Prepare(sqlite3_stmt** statement, const char* sql) {
    sqlite3_prepare_v2(db_, sql, -1, statement, nullptr);
  }
  static int Step(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc;
  }
  static std::u16string Fold(std::u16string text) {
    for (char16_t& c : text) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* select_one_ = nullptr;
  sqlite3_stmt* select_all_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

BareStore& Bare() {
  static BareStore* store = new BareStore;
  return *store;
}

// Fills key `key` of the peer with `n` values, once.
void FillBare(int64_t key, int64_t n) {
  std::vector<std::u16string> present = Bare().SelectAll(key);
  for (int64_t i = static_cast<int64_t>(present.size()); i < n; ++i) {
    CString text = ValueText(i);
    Bare().Upsert(key, ValueName(i), text.GetString(), (text.GetLength() + 1) * 2);
  }
}

void BM_ReadKeyList(benchmark::State& state) {
  int64_t n = state.range(0);
  std::u16string path = KeyPath("List", n);
  Fill(path, n);
  auto key = Units(path);
  for (auto _ : state) {
    CStringList texts;
    if (COrvUtility::ReadKey(HKEY_CURRENT_USER, key.data(), nullptr, texts) != ERROR_SUCCESS ||
        texts.GetCount() != n) {
      state.SkipWithError("ReadKey failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadKeyList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BareSelectOrdered(benchmark::State& state) {
  int64_t n = state.range(0);
  FillBare(n, n);
  for (auto _ : state) {
    std::vector<std::u16string> texts = Bare().SelectAll(n);
    if (static_cast<int64_t>(texts.size()) != n) {
      state.SkipWithError("select failed");
      break;
    }
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareSelectOrdered)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Deletes the last of n values by its text and writes it again (untimed), so
// that it is the last one again for the next round.
void BM_DeleteKeyValueLast(benchmark::State& state) {
  int64_t n = state.range(0);
  std::u16string path = KeyPath("Delete", n);
  Fill(path, n);
  auto key = Units(path);
  auto name = Units(ValueName(n - 1));
  CString last = ValueText(n - 1);
  for (auto _ : state) {
    if (COrvUtility::DeleteKeyValue(HKEY_CURRENT_USER, key.data(), nullptr, last) !=
        ERROR_SUCCESS) {
      state.SkipWithError("DeleteKeyValue failed");
      break;
    }
    state.PauseTiming();
    COrvUtility::WriteKey(HKEY_CURRENT_USER, key.data(), name.data(), last);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteKeyValueLast)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_BareDeleteLast(benchmark::State& state) {
  int64_t n = state.range(0);
  int64_t key = 100000 + n;
  FillBare(key, n);
  std::u16string name = ValueName(n - 1);
  CString last = ValueText(n - 1);
  for (auto _ : state) {
    if (!Bare().Delete(key, name)) {
      state.SkipWithError("delete failed");
      break;
    }
    state.PauseTiming();
    Bare().Upsert(key, name, last.GetString(), (last.GetLength() + 1) * 2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BareDeleteLast)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every round writes n values into a fresh key; the time shown is per value.
void BM_WriteKey(benchmark::State& state) {
  int64_t n = state.range(0);
  std::vector<std::vector<unsigned short>> names;
  for (int64_t i = 0; i < n; ++i) names.push_back(Units(ValueName(i)));
  static int round = 0;  // a fresh key in every round of every run
  for (auto _ : state) {
    auto key = Units(KeyPath(("Write" + std::to_string(round++) + "_").c_str(), n));
    for (int64_t i = 0; i < n; ++i) {
      if (COrvUtility::WriteKey(HKEY_CURRENT_USER, key.data(), names[i].data(),
                                static_cast<DWORD>(i)) != ERROR_SUCCESS) {
        state.SkipWithError("WriteKey failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_value_us"] = benchmark::Counter(
      static_cast<double>(state.iterations() * n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_WriteKey)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BareUpsert(benchmark::State& state) {
  int64_t n = state.range(0);
  std::vector<std::u16string> names;
  for (int64_t i = 0; i < n; ++i) names.push_back(ValueName(i));
  static int64_t key = 1000000;  // a fresh key in every round of every run
  for (auto _ : state) {
    ++key;
    for (int64_t i = 0; i < n; ++i) {
      DWORD value = static_cast<DWORD>(i);
      if (!Bare().Upsert(key, names[i], &value, sizeof value)) {
        state.SkipWithError("upsert failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_value_us"] = benchmark::Counter(
      static_cast<double>(state.iterations() * n),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_BareUpsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

const unsigned short kNumberKey[] = {'S', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'O',
                                     'r', 'v', '\\', 'N', 'u', 'm', 'b', 'e', 'r', 0};
const unsigned short kNumberName[] = {'N', 'u', 'm', 'b', 'e', 'r', 0};

void BM_ReadKeyNumber(benchmark::State& state) {
  COrvUtility::WriteKey(HKEY_CURRENT_USER, kNumberKey, kNumberName, DWORD{42});
  DWORD value = 0;
  for (auto _ : state) {
    if (COrvUtility::ReadKey(HKEY_CURRENT_USER, kNumberKey, kNumberName, value) != ERROR_SUCCESS) {
      state.SkipWithError("ReadKey failed");
      break;
    }
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadKeyNumber);

void BM_BareSelect(benchmark::State& state) {
  DWORD value = 42;
  Bare().Upsert(7, u"Number", &value, sizeof value);
  for (auto _ : state) benchmark::DoNotOptimize(Bare().SelectOne(7, u"Number"));
}
BENCHMARK(BM_BareSelect);

}  // namespace

int main(int argc, char** argv) {
  return RunInScratchRegistry(argc, argv, "orv_registry_bench", &g_folder);
}
