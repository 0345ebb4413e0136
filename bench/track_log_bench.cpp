// SaveTrackLog of a 100-character text, beside a bare loop that opens the
// same file with O_APPEND, writes the same record bytes with one write and
// closes it. Both append to a file in /tmp that is removed afterwards.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Utility/OrvUtility.h"
#include "platform/core/code_page.h"

namespace {

std::string LogPath(const char* tag) {
  return "/tmp/orv_track_log_bench_" + std::string(tag) + "_" + std::to_string(getpid()) + ".log";
}

CString LibPath(const std::string& posix) {
  CString path(posix.c_str());
  path.Replace(u'/', u'\\');
  return path;
}

// 100 characters: ASCII with a few Chinese characters.
CString Text() {
  CString text;
  while (text.GetLength() < 100) text += u"Pump \u6CF5 3 started; ";
  return text.Left(100);
}

void BM_SaveTrackLog(benchmark::State& state) {
  const std::string posix = LogPath("lib");
  const CString path = LibPath(posix);
  const CString text = Text();
  for (auto _ : state) COrvUtility::SaveTrackLog(path, text, 0);
  std::remove(posix.c_str());
}
BENCHMARK(BM_SaveTrackLog)->Iterations(50000);

void BM_BareAppendLoop(benchmark::State& state) {
  const std::string posix = LogPath("bare");
  // One record's bytes as SaveTrackLog writes them.
  const CString text = Text();
  std::string gbk;
  orv::platform::WideToMultiByte(936, text.GetString(), static_cast<size_t>(text.GetLength()), gbk);
  const std::string record =
      std::string(58, '=') + "\r\n2026/12/04 16:09:31.045 : " + gbk + "\r\n\r\n";
  for (auto _ : state) {
    int fd = open(posix.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      state.SkipWithError("write failed");
      break;
    }
    close(fd);
  }
  std::remove(posix.c_str());
}
BENCHMARK(BM_BareAppendLoop)->Iterations(50000);

// For reference: the bare loop plus the one fstat that the platform's
// read-only rule (owner write bit clear: no writer, even a privileged one)
// would cost a writer that opens the file for every record.
void BM_BareAppendLoopWithFstat(benchmark::State& state) {
  const std::string posix = LogPath("fstat");
  const std::string record =
      std::string(58, '=') + "\r\n2026/12/04 16:09:31.045 : " + std::string(105, 'x') + "\r\n\r\n";
  for (auto _ : state) {
    int fd = open(posix.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 ||
        write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) {
      state.SkipWithError("write failed");
      break;
    }
    close(fd);
  }
  std::remove(posix.c_str());
}
BENCHMARK(BM_BareAppendLoopWithFstat)->Iterations(50000);

}  // namespace

BENCHMARK_MAIN();
