// Folder listing and removal on generated trees.
//
// As a Google Benchmark program (no arguments, or benchmark flags) it times
// GetDirInfo and RemoveDirectoryW in process on a small tree. With a command
// it is the driver of files_bench.sh, which times it beside find and rm:
//   files_bench make DIR FOLDERS FILES   build DIR with FOLDERS folders of FILES
//                                        files each, half of them *.txt
//   files_bench list DIR                 GetDirInfo(DIR, "*.txt", recurse)
//   files_bench remove DIR               RemoveDirectoryW(DIR)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Utility/OrvUtility.h"

namespace {

CString Backslashed(const std::string& posix) {
  std::string text = posix;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return CString(text.c_str());
}

bool MakeTree(const std::string& root, int folders, int files) {
  if (mkdir(root.c_str(), 0755) != 0) return false;
  char name[64];
  for (int f = 0; f < folders; ++f) {
    std::snprintf(name, sizeof name, "/folder%04d", f);
    std::string folder = root + name;
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = 0; i < files; ++i) {
      std::snprintf(name, sizeof name, "/file%04d.%s", i, i % 2 == 0 ? "txt" : "dat");
      int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return false;
      close(fd);
    }
  }
  return true;
}

std::string TempRoot(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/orv_files_bench_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern + "/" + tag;
}

void BM_GetDirInfoRecurseTxt(benchmark::State& state) {
  std::string root = TempRoot("list");
  if (!MakeTree(root, 100, 100)) state.SkipWithError("cannot build the tree");
  CString folder = Backslashed(root);
  for (auto _ : state) {
    CStringArray folders;
    CStringArray files;
    COrvUtility::GetDirInfo(folder, CString(u"*.txt"), folders, files, 1);
    benchmark::DoNotOptimize(files.GetSize());
  }
  state.SetItemsProcessed(state.iterations() * 100 * 100);
  COrvUtility::RemoveDirectoryW(folder);
  rmdir(root.substr(0, root.rfind('/')).c_str());
}
BENCHMARK(BM_GetDirInfoRecurseTxt)->Unit(benchmark::kMillisecond);

void BM_RemoveDirectoryW(benchmark::State& state) {
  std::string root = TempRoot("remove");
  CString folder = Backslashed(root);
  for (auto _ : state) {
    state.PauseTiming();
    if (!MakeTree(root, 10, 100)) state.SkipWithError("cannot build the tree");
    state.ResumeTiming();
    benchmark::DoNotOptimize(COrvUtility::RemoveDirectoryW(folder));
  }
  state.SetItemsProcessed(state.iterations() * 10 * 100);
  rmdir(root.substr(0, root.rfind('/')).c_str());
}
BENCHMARK(BM_RemoveDirectoryW)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "make") == 0) {
    return MakeTree(argv[2], std::atoi(argv[3]), std::atoi(argv[4])) ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
    CStringArray folders;
    CStringArray files;
    COrvUtility::GetDirInfo(Backslashed(argv[2]), CString(u"*.txt"), folders, files, 1);
    std::printf("%d folders, %d files\n", folders.GetSize(), files.GetSize());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "remove") == 0) {
    return COrvUtility::RemoveDirectoryW(Backslashed(argv[2])) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
