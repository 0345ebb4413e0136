// Shared by the registry benchmarks: runs the benchmarks with the registry
// store (and the bare peers' databases) in a scratch folder that goes away
// afterwards.
#ifndef ORV_BENCH_SCRATCH_REGISTRY_H_
#define ORV_BENCH_SCRATCH_REGISTRY_H_

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

// Makes a scratch folder named after `prefix`, stores its path in `*folder`,
// points ORV_REGISTRY_DIR at it, runs the benchmarks and removes the folder.
// Returns main's exit status.
inline int RunInScratchRegistry(int argc, char** argv, const char* prefix, std::string* folder) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  *folder = pattern;
  setenv("ORV_REGISTRY_DIR", folder->c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orv::platform::CloseIdleRegistryStores();
  std::filesystem::remove_all(*folder);
  return 0;
}

#endif  // ORV_BENCH_SCRATCH_REGISTRY_H_
