// IsKeyWords on a 10,000-line keyword file, beside reading and decoding that
// file once with the same routines (the framework's CFile and the platform's
// code-page conversion). Every IsKeyWords call reads the whole file again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "framework/file.h"
#include "platform/core/code_page.h"

namespace {

constexpr int kLines = 10000;

// A file in /tmp removed when the program ends.
struct TempFile {
  std::string path;
  ~TempFile() { std::remove(path.c_str()); }
};

// A GBK keyword file of kLines lines: identifiers in mixed case, every fourth
// with two Chinese characters, some padded with white space, CR LF line ends.
const std::string& KeywordFile() {
  static const TempFile file = [] {
    TempFile f{"/tmp/orv_keywords_bench_" + std::to_string(getpid()) + ".ini"};
    std::ofstream out(f.path, std::ios::binary);
    for (int i = 0; i < kLines; ++i) {
      if (i % 7 == 0) out << "  ";
      out << "Keyword_" << i;
      if (i % 4 == 0) out << "\xB1\xE4\xC1\xBF";  // two Chinese characters in GBK
      out << (i % 5 == 0 ? " \r\n" : "\r\n");
    }
    return f;
  }();
  return file.path;
}

CString LibPath() {
  CString path(KeywordFile().c_str());
  path.Replace(u'/', u'\\');
  return path;
}

void BM_ReadAndDecodeOnce(benchmark::State& state) {
  CString path = LibPath();
  std::string bytes;
  std::vector<unsigned short> text;
  for (auto _ : state) {
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) {
      state.SkipWithError("cannot open");
      break;
    }
    bytes.resize(static_cast<size_t>(file.GetLength()));
    UINT n = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    orv::platform::MultiByteToWide(936, bytes.data(), n, text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ReadAndDecodeOnce);

// A name that is not listed: every line is looked at.
void BM_IsKeyWordsNotListed(benchmark::State& state) {
  CString path = LibPath();
  CString name(u"Motor_1");
  for (auto _ : state) benchmark::DoNotOptimize(COrvUtility::IsKeyWords(path, name));
}
BENCHMARK(BM_IsKeyWordsNotListed);

// The last line of the file, with Chinese characters.
void BM_IsKeyWordsLastLine(benchmark::State& state) {
  CString path = LibPath();
  CString name(u"keyword_9996\u53D8\u91CF");
  if (COrvUtility::IsKeyWords(path, name) != 1) state.SkipWithError("not found");
  for (auto _ : state) benchmark::DoNotOptimize(COrvUtility::IsKeyWords(path, name));
}
BENCHMARK(BM_IsKeyWordsLastLine);

// For reference: the line-by-line reader of the framework over the same file.
void BM_StdioReadStringLoop(benchmark::State& state) {
  CString path = LibPath();
  for (auto _ : state) {
    CStdioFile file;
    file.SetCodePage(936);
    if (!file.Open(path.GetString(), CFile::modeRead)) break;
    CString line;
    int count = 0;
    while (file.ReadString(line)) ++count;
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_StdioReadStringLoop);

}  // namespace

BENCHMARK_MAIN();
