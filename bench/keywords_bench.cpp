// IsKeyWords on keyword files of 10,000 and 100,000 lines, beside a bare
// in-process look-up (see BareLookup). Every call reads the whole file again.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "framework/file.h"
#include "platform/core/code_page.h"

namespace {

// A file in /tmp removed when the program ends.
struct TempFile {
  std::string path;
  ~TempFile() { std::remove(path.c_str()); }
};

// A GBK keyword file of `lines` lines: identifiers in mixed case, every fourth
// with two Chinese characters, some padded with white space, CR LF line ends.
const std::string& KeywordFile(int lines) {
  static std::map<int, TempFile> files;
  TempFile& f = files[lines];
  if (f.path.empty()) {
    f.path = "/tmp/orv_keywords_bench_" + std::to_string(getpid()) + "_" +
             std::to_string(lines) + ".ini";
    std::ofstream out(f.path, std::ios::binary);
    for (int i = 0; i < lines; ++i) {
      if (i % 7 == 0) out << "  ";
      out << "Keyword_" << i;
      if (i % 4 == 0) out << "\xB1\xE4\xC1\xBF";  // two Chinese characters in GBK
      out << (i % 5 == 0 ? " \r\n" : "\r\n");
    }
  }
  return f.path;
}

CString LibPath(int lines) {
  CString path(KeywordFile(lines).c_str());
  path.Replace(u'/', u'\\');
  return path;
}

// The bare look-up the library is measured against: the whole file read at
// once, the name encoded in code page 936 once, and each line compared byte by
// byte after trimming white space, ASCII letters compared without case (the
// library's rule for the ASCII and Chinese text of these files).
bool BareLookup(const std::string& path, const std::vector<unsigned short>& upper_name) {
  std::string name;
  orv::platform::WideToMultiByte(936, upper_name.data(), upper_name.size(), name);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes;
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
  close(fd);
  auto space = [](unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  const char* at = bytes.data();
  const char* stop = at + bytes.size();
  for (;;) {
    const char* end = static_cast<const char*>(memchr(at, '\n', static_cast<size_t>(stop - at)));
    if (end == nullptr) end = stop;
    const char* b = at;
    const char* e = end;
    while (b < e && space(static_cast<unsigned char>(*b))) ++b;
    while (e > b && space(static_cast<unsigned char>(e[-1]))) --e;
    if (static_cast<size_t>(e - b) == name.size()) {
      size_t i = 0;
      while (i < name.size() && upper(static_cast<unsigned char>(b[i])) ==
                                    static_cast<unsigned char>(name[i])) ++i;
      if (i == name.size()) return true;
    }
    if (end == stop) break;
    at = end + 1;
  }
  return false;
}

std::vector<unsigned short> Upper(const CString& name) {
  CString upper = name;
  upper.MakeUpper();
  return std::vector<unsigned short>(upper.GetString(), upper.GetString() + upper.GetLength());
}

const char16_t kNotListed[] = u"Motor_1";
const char16_t kLastLine10k[] = u"keyword_9996\u53D8\u91CF";
const char16_t kLastLine100k[] = u"keyword_99996\u53D8\u91CF";

const char16_t* LastLine(int lines) { return lines == 10000 ? kLastLine10k : kLastLine100k; }

void BM_BareLookupNotListed(benchmark::State& state) {
  const std::string& path = KeywordFile(static_cast<int>(state.range(0)));
  std::vector<unsigned short> name = Upper(CString(kNotListed));
  for (auto _ : state) benchmark::DoNotOptimize(BareLookup(path, name));
}
BENCHMARK(BM_BareLookupNotListed)->Arg(10000)->Arg(100000);

void BM_IsKeyWordsNotListed(benchmark::State& state) {
  CString path = LibPath(static_cast<int>(state.range(0)));
  CString name(kNotListed);
  for (auto _ : state) benchmark::DoNotOptimize(COrvUtility::IsKeyWords(path, name));
}
BENCHMARK(BM_IsKeyWordsNotListed)->Arg(10000)->Arg(100000);

void BM_BareLookupLastLine(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  const std::string& path = KeywordFile(lines);
  std::vector<unsigned short> name = Upper(CString(LastLine(lines)));
  if (!BareLookup(path, name)) state.SkipWithError("not found");
  for (auto _ : state) benchmark::DoNotOptimize(BareLookup(path, name));
}
BENCHMARK(BM_BareLookupLastLine)->Arg(10000)->Arg(100000);

// The last line of the file, with Chinese characters.
void BM_IsKeyWordsLastLine(benchmark::State& state) {
  int lines = static_cast<int>(state.range(0));
  CString path = LibPath(lines);
  CString name(LastLine(lines));
  if (COrvUtility::IsKeyWords(path, name) != 1) state.SkipWithError("not found");
  for (auto _ : state) benchmark::DoNotOptimize(COrvUtility::IsKeyWords(path, name));
}
BENCHMARK(BM_IsKeyWordsLastLine)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
