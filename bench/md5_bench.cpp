// MD5 digests: throughput of GetMD5 on memory buffers (Google Benchmark), and
// single file operations for bench/md5_bench.sh, which times them beside
// md5sum:
//   md5_bench getmd5 FILE   prints GetMD5(path)
//   md5_bench save FILE     prints the result of SaveMD5
//   md5_bench check FILE    prints the result of CheckBinaryDataIsValid
// Without one of these words it runs the benchmarks and takes their flags.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"

namespace {

void BM_GetMD5Buffer(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
  std::mt19937 engine(1);
  for (auto& b : data) b = static_cast<unsigned char>(engine());
  for (auto _ : state) {
    CString digest = COrvUtility::GetMD5(data.data(), static_cast<unsigned int>(data.size()));
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GetMD5Buffer)->Arg(64)->Arg(1024)->Arg(64 << 10)->Arg(16 << 20);

int RunFileOperation(const char* operation, const char* path) {
  CString wide(path);
  try {
    if (std::strcmp(operation, "getmd5") == 0) {
      CString digest = COrvUtility::GetMD5(wide);
      std::string text;
      for (int i = 0; i < digest.GetLength(); ++i) text += static_cast<char>(digest[i]);
      std::printf("%s\n", text.c_str());
      return 0;
    }
    if (std::strcmp(operation, "save") == 0) {
      std::printf("%d\n", COrvUtility::SaveMD5(wide));
      return 0;
    }
    if (std::strcmp(operation, "check") == 0) {
      std::printf("%d\n", COrvUtility::CheckBinaryDataIsValid(wide));
      return 0;
    }
  } catch (const CException& e) {
    std::fprintf(stderr, "md5_bench: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "md5_bench: unknown operation %s\n", operation);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] != '-') return RunFileOperation(argv[1], argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
