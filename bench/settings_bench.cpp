// GetAppIniKeyString on a settings file of 1,000 keys, beside the profile call
// alone and a bare read of the file's bytes. Each call reads the file anew.
// Writes: SetAppIniPathKeyString on the same file, beside a bare rewrite
// (temporary file, fsync, rename) of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/files/module.h"
#include "platform/files/module_internal.h"
#include "platform/profile/private_profile.h"

namespace {

// Key indexes 500 and up land in [Paths], because the section header is written just before key
// kKeys / 2. The Args 0, 499 and 999 therefore pick the first key of [General], the last key of
// [General] and the last key of the file.
constexpr int kKeys = 1000;

// A folder in /tmp with the settings file, removed when the program ends.
struct TempFolder {
  std::string path;
  // Runs at program exit, since the only instance is a function-local static. rmdir removes the
  // folder only when it is empty, so Tool.ini must be the last file left in it.
  ~TempFolder() {
    std::remove((path + "/Tool.ini").c_str());
    rmdir(path.c_str());
  }
};

const std::string& Folder() {
  // Built once, on the first call. Each benchmark calls Folder() before timing so that the file
  // exists before any loop runs. mkdtemp fills in the XXXXXX in place, and without the folder no
  // benchmark can run.
  static const TempFolder folder = [] {
    TempFolder f{"/tmp/orv_settings_bench_XXXXXX"};
    if (mkdtemp(f.path.data()) == nullptr) std::abort();
    std::ofstream out(f.path + "/Tool.ini", std::ios::binary);
    out << "[General]\r\n";
    for (int i = 0; i < kKeys; ++i) {
      if (i == kKeys / 2) out << "[Paths]\r\n";
      out << "Key" << i << " = D:\\Data\\Project_" << i << "\\\r\n";
    }
    out.close();
    // Gives the library an executable path inside the folder. The untimed check in
    // BM_GetAppIniKeyString reports "key not found" when the settings lookups don't reach Tool.ini
    // from it.
    orv::platform::SetExecutablePathForTesting((f.path + "/Tool.exe").c_str());
    return f;
  }();
  return folder.path;
}

void BM_GetAppIniKeyString(benchmark::State& state) {
  Folder();
  // With range 0 or 499 the key is below 500 and is looked up in General; with 999 it is looked up
  // in Paths.
  const CString section(state.range(0) < kKeys / 2 ? u"General" : u"Paths");
  CString key;
  key.Format(u"Key%d", static_cast<int>(state.range(0)));
  // One untimed lookup first. Getting back the default "none" means the key was not found, and
  // timing a miss would measure a different path.
  if (COrvUtility::GetAppIniKeyString(section, key, CString(u"none")) == u"none") {
    state.SkipWithError("key not found");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(COrvUtility::GetAppIniKeyString(section, key, CString(u"none")));
  }
}
BENCHMARK(BM_GetAppIniKeyString)->Arg(0)->Arg(499)->Arg(999);

void BM_GetPrivateProfileStringW(benchmark::State& state) {
  Folder();
  // The path is fetched once outside the loop, so only the profile read is timed. Key999 is the
  // last key in the file.
  const CString path = COrvUtility::GetAppIniPath();
  const CString section(u"Paths");
  const CString key(u"Key999");
  const CString empty;
  unsigned short buffer[260];
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetPrivateProfileStringW(
        section.GetString(), key.GetString(), empty.GetString(), buffer, 260, path.GetString()));
  }
}
BENCHMARK(BM_GetPrivateProfileStringW);

void BM_BareReadOfTheFile(benchmark::State& state) {
  const std::string path = Folder() + "/Tool.ini";
  // 64 KiB is more than the whole file, which is about 31 bytes a line for 1,000 lines, so one
  // read returns all of it.
  std::string bytes(1 << 16, '\0');
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = read(fd, bytes.data(), bytes.size());
    close(fd);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BareReadOfTheFile);

void BM_SetAppIniPathKeyString(benchmark::State& state) {
  Folder();
  const CString section(u"Paths");
  const CString key(u"Key999");
  // The value alternates between E:\Data\0 and E:\Data\1, so no write stores the same text as the
  // one before it.
  int round = 0;
  for (auto _ : state) {
    CString value;
    value.Format(u"E:\\Data\\%d", round++ & 1);
    if (!COrvUtility::SetAppIniPathKeyString(section, key, value)) state.SkipWithError("failed");
  }
}
BENCHMARK(BM_SetAppIniPathKeyString);

void BM_BareRewriteOfTheFile(benchmark::State& state) {
  const std::string path = Folder() + "/Tool.ini";
  const std::string temp = Folder() + "/bare.tmp";
  std::string bytes(1 << 16, '\0');
  // The file is read once, untimed. The loop then writes back these same bytes, so Tool.ini keeps
  // its keys for the other benchmarks.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bytes.resize(static_cast<size_t>(read(fd, bytes.data(), bytes.size())));
  close(fd);
  for (auto _ : state) {
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(out, bytes.data(), bytes.size()));
    // fsync before rename makes the bytes durable before the name switches over to the new file.
    fsync(out);
    close(out);
    rename(temp.c_str(), path.c_str());
  }
}
BENCHMARK(BM_BareRewriteOfTheFile);

}  // namespace

BENCHMARK_MAIN();
