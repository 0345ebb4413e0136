// .reg import and export of 100,000 values (1,000 keys of 100 values of every
// common kind) beside the bare SQLite work of the same size: 100,000 rows
// inserted in one transaction, and read back with one SELECT, on a database with
// the registry's journal (WAL) and synchronous (NORMAL) settings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scratch_registry.h"
#include "platform/registry/reg_exchange.h"
#include "platform/registry/reg_file.h"
#include "platform/registry/registry.h"

namespace {

namespace reg = orv::platform::registry;

constexpr int kKeys = 1000;
constexpr int kValuesPerKey = 100;

// BareStore opens bare.db in this folder; main hands its address to RunInScratchRegistry.
std::string g_folder;

// Gives UTF-16 text as little-endian bytes, low byte first, so u"A" becomes "\x41\x00". It adds no
// terminator; callers append one where the value type needs it.
std::string Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The file to import: Version 5 bytes.
const std::string& BenchFile() {
  // The static lambda builds the 100,000-value document once, on the first call. BM_ImportFile
  // calls it before its loop, so building the file is never timed.
  static const std::string file = [] {
    reg::RegFileDocument document;
    for (int k = 0; k < kKeys; ++k) {
      // Keys are grouped a hundred to a folder: k = 345 gives Group3\Key345.
      std::string path = "HKEY_CURRENT_USER\\Software\\Bench\\Group" + std::to_string(k / 100) +
                         "\\Key" + std::to_string(k);
      reg::RegFileKey key{std::u16string(path.begin(), path.end()), false, {}};
      for (int v = 0; v < kValuesPerKey; ++v) {
        std::string name = "Value" + std::to_string(v);
        reg::RegFileValue value{std::u16string(name.begin(), name.end()), false, 0, {}};
        // Cycling on v % 4 gives each key 25 values of each of the four types.
        switch (v % 4) {
          case 0:
            value.type = REG_SZ;
            // The two zero bytes are the 16-bit terminator of the REG_SZ text.
            value.data =
                Le(u"Station text with \"quotes\" and \\ backslashes") + std::string(2, '\0');
            break;
          case 1:
            value.type = REG_DWORD;
            // The number 42 as a little-endian DWORD.
            value.data = std::string("\x2A\x00\x00\x00", 4);
            break;
          case 2:
            value.type = REG_BINARY;
            value.data = std::string(40, '\x5A');
            break;
          default:
            value.type = REG_MULTI_SZ;
            // The explicit length 9 keeps the embedded zeros: "one", "two" and the closing empty
            // string become 18 bytes.
            value.data = Le(std::u16string(u"one\0two\0\0", 9));
        }
        key.values.push_back(std::move(value));
      }
      document.keys.push_back(std::move(key));
    }
    std::string bytes;
    reg::RegFileError error;
    reg::WriteRegFile(document, &bytes, &error);
    return bytes;
  }();
  return file;
}

// Zero-terminated 16-bit path below HKEY_CURRENT_USER that holds every key of the file.
const unsigned short kBench[] = {'S',  'o', 'f', 't', 'w', 'a', 'r', 'e',
                                 '\\', 'B', 'e', 'n', 'c', 'h', 0};

void BM_ImportFile(benchmark::State& state) {
  const std::string& file = BenchFile();
  for (auto _ : state) {
    state.PauseTiming();
    // Clearing the tree outside the timing makes each round import into an empty Bench key. Only
    // parsing and import are timed.
    RegDeleteTreeW(HKEY_CURRENT_USER, kBench);
    state.ResumeTiming();
    reg::RegFileDocument document;
    reg::RegFileError error;
    if (!reg::ParseRegFile(file, &document, &error) ||
        reg::ImportRegistryDocument(document) != ERROR_SUCCESS) {
      state.SkipWithError("import failed");
      break;
    }
  }
  // A plain count of values per round, not a rate.
  state.counters["values"] = kKeys * kValuesPerKey;
}
BENCHMARK(BM_ImportFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Exports whatever the last BM_ImportFile round left under Software\Bench, which is registered and
// run first.
void BM_ExportFile(benchmark::State& state) {
  for (auto _ : state) {
    reg::RegFileDocument document;
    std::string bytes;
    reg::RegFileError error;
    if (reg::ExportRegistryKey(u"HKCU\\Software\\Bench", reg::RegFileFormat::kVersion5,
                               &document) != ERROR_SUCCESS ||
        !reg::WriteRegFile(document, &bytes, &error)) {
      state.SkipWithError("export failed");
      break;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ExportFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: one table shaped like the registry's values, one connection.
class BareStore {
 public:
  BareStore() {
    sqlite3_open((g_folder + "/bare.db").c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
                 " name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
                 " UNIQUE(key, name));",
                 nullptr, nullptr, nullptr);
  }
  ~BareStore() { sqlite3_close(db_); }
  void Insert() {
    // Emptying the table before each round lets every round insert the same (key, name) pairs.
    // Without it the UNIQUE constraint would fail the second round's first insert and abort.
    sqlite3_exec(db_, "DELETE FROM vals; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db_, "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, 3, ?3)", -1,
                       &insert, nullptr);
    const std::string data(40, '\x5A');
    for (int i = 0; i < kKeys * kValuesPerKey; ++i) {
      // Names cycle Value0..Value99 and key is i / 100, the file's layout. Every row has type 3
      // and the 40-byte data of the file's binary values.
      std::string text = "Value" + std::to_string(i % kValuesPerKey);
      std::string name = Le(std::u16string(text.begin(), text.end()));
      sqlite3_bind_int(insert, 1, i / kValuesPerKey);
      // name is rebuilt each pass, so SQLite must copy it; data outlives the statement and is
      // bound without a copy.
      sqlite3_bind_blob(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 3, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The one COMMIT makes all 100,000 inserts a single transaction, as the opening BEGIN
    // IMMEDIATE set up.
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  size_t Select() {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db_, "SELECT name, type, data FROM vals ORDER BY key, id", -1, &select,
                       nullptr);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) bytes += sqlite3_column_bytes(select, 2);
    sqlite3_finalize(select);
    return bytes;
  }

 private:
  sqlite3* db_ = nullptr;
};

void BM_BareInsert(benchmark::State& state) {
  BareStore store;
  for (auto _ : state) store.Insert();
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareSelect(benchmark::State& state) {
  // Reads the rows BM_BareInsert left in the same bare.db.
  BareStore store;
  for (auto _ : state) benchmark::DoNotOptimize(store.Select());
}
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunInScratchRegistry(argc, argv, "orv_reg_bench", &g_folder);
}
