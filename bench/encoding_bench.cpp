// Encoding conversions beside raw ICU (and iconv) on mixed Chinese and ASCII
// text. Every peer converts into a buffer allocated for the call, as the
// library must hand back fresh memory. Sizes are bytes of input: UTF-16 for
// conversions from wide text, GBK or UTF-8 bytes for conversions to it.
// Throughput is reported as input bytes per second.
//
// `encoding_bench --peak` instead prints, for each conversion at 64 MiB, the
// memory the call adds to the process (maxrss of a forked child after the
// call, less its size at the fork) beside the input and output sizes.
#define UCHAR_TYPE uint16_t

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"
#include "platform/core/code_page.h"
#include "platform/core/memory.h"

namespace {

// Input size of the fixed-size benchmarks; the peak mode uses 64 of these.
constexpr size_t kOneMiB = 1u << 20;

// `bytes` of UTF-16: ASCII words and Chinese characters, alternating.
const CString& MixedText(size_t bytes) {
  // Texts are built once per size and kept for the whole run, so generating 64 MiB is never timed.
  // std::map keeps element references valid across later inserts, so each returned reference stays
  // usable.
  static std::map<size_t, CString> texts;
  auto found = texts.find(bytes);
  if (found != texts.end()) return found->second;
  // An odd byte count drops its last byte.
  size_t units = bytes / 2;
  CString text;
  unsigned short* out = text.GetBufferSetLength(static_cast<int>(units));
  // One cycle is the 11 units of this string and 8 counter units, 19 units or 38 bytes.
  const char ascii[] = "value_01 = ";
  unsigned short han = 0x4E00;
  size_t n = 0;
  while (n < units) {
    for (const char* p = ascii; *p != 0 && n < units; ++p) out[n++] = static_cast<unsigned char>(*p);
    for (int i = 0; i < 8 && n < units; ++i) {
      out[n++] = han;
      // The counter wraps from 0x9FA0 back to 0x4E00, so every generated unit stays in that range.
      han = han >= 0x9FA0 ? 0x4E00 : static_cast<unsigned short>(han + 1);
    }
  }
  text.ReleaseBuffer(static_cast<int>(units));
  return texts.emplace(bytes, std::move(text)).first->second;
}

// `bytes` of mixed text in `code_page` (whole characters; zero-terminated).
const std::string& NarrowText(UINT code_page, size_t bytes) {
  static std::map<std::pair<UINT, size_t>, std::string> texts;
  auto key = std::make_pair(code_page, bytes);
  auto found = texts.find(key);
  if (found != texts.end()) return found->second;
  // Twice the bytes of wide text give more than `bytes` in either code page.
  const CString& wide = MixedText(2 * bytes);
  std::string narrow;
  // One 19-unit cycle narrows to 27 bytes in GBK and 35 in UTF-8, each more than 19, so at the
  // sizes used here the result exceeds `bytes`.
  orv::platform::WideToMultiByte(code_page, wide.GetString(),
                                 static_cast<size_t>(wide.GetLength()), narrow);
  // The cut below reads narrow[bytes], which needs at least one byte past the target length.
  if (narrow.size() <= bytes) std::abort();
  size_t end = bytes;
  // Cut at a character boundary: back up over a split sequence.
  if (code_page == CP_UTF8) {
    while (end > 0 && (static_cast<unsigned char>(narrow[end]) & 0xC0) == 0x80) --end;
  } else {
    size_t i = 0;
    // GBK marks no second byte, so the walk runs from the start, taking two bytes for a lead byte
    // of 0x80 or above. A pair that would cross `bytes` is left out; for example, a pair starting
    // at bytes - 1 gives end = bytes - 1.
    while (i < bytes) {
      size_t step = static_cast<unsigned char>(narrow[i]) >= 0x80 ? 2 : 1;
      if (i + step > bytes) break;
      i += step;
    }
    end = i;
  }
  narrow.resize(end);
  return texts.emplace(key, std::move(narrow)).first->second;
}

// Any code page other than 936 maps to UTF-8 in both helpers.
const char* IcuName(UINT code_page) { return code_page == 936 ? "windows-936-2000" : "UTF-8"; }
const char* IconvName(UINT code_page) { return code_page == 936 ? "GBK" : "UTF-8"; }

void SetBytes(benchmark::State& state) {
  // range(0) is the input size in bytes, so throughput counts input bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// ---- peers ----

void RawIcuFromWide(benchmark::State& state, UINT code_page) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(IcuName(code_page), &error);
  const CString& text = MixedText(static_cast<size_t>(state.range(0)));
  // The worst-case output size for this converter, so one call has room for the whole output.
  int32_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(text.GetLength(), ucnv_getMaxCharSize(converter));
  for (auto _ : state) {
    // Allocated and freed inside the timed loop, matching library calls that hand back new memory
    // each time.
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    // ICU calls return at once when the error code already holds a failure, so it is reset before
    // each call.
    error = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(converter, out, capacity, text.GetString(), text.GetLength(), &error);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  ucnv_close(converter);
  SetBytes(state);
}

void RawIcuToWide(benchmark::State& state, UINT code_page) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(IcuName(code_page), &error);
  const std::string& text = NarrowText(code_page, static_cast<size_t>(state.range(0)));
  // For this text each input byte gives at most one UTF-16 unit (ASCII takes 1 byte per unit, GBK
  // 2, UTF-8 3), plus one for a terminator.
  int32_t capacity = static_cast<int32_t>(text.size()) + 1;
  for (auto _ : state) {
    auto* out = static_cast<UChar*>(std::malloc(static_cast<size_t>(capacity) * 2));
    error = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(converter, out, capacity, text.data(),
                              static_cast<int32_t>(text.size()), &error);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  ucnv_close(converter);
  SetBytes(state);
}

void IconvFromWide(benchmark::State& state, UINT code_page) {
  iconv_t cd = iconv_open(IconvName(code_page), "UTF-16LE");
  const CString& text = MixedText(static_cast<size_t>(state.range(0)));
  // Three bytes per UTF-16 unit covers the GBK or UTF-8 output of this text, with 4 spare.
  size_t capacity = static_cast<size_t>(text.GetLength()) * 3 + 4;
  for (auto _ : state) {
    char* out = static_cast<char*>(std::malloc(capacity));
    // iconv takes a non-const pointer but only advances `in`; the text itself is not written.
    char* in = reinterpret_cast<char*>(const_cast<unsigned short*>(text.GetString()));
    size_t in_left = static_cast<size_t>(text.GetLength()) * 2;
    char* target = out;
    size_t out_left = capacity;
    iconv(cd, &in, &in_left, &target, &out_left);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  iconv_close(cd);
  SetBytes(state);
}

void IconvToWide(benchmark::State& state, UINT code_page) {
  iconv_t cd = iconv_open("UTF-16LE", IconvName(code_page));
  const std::string& text = NarrowText(code_page, static_cast<size_t>(state.range(0)));
  // At most two bytes of UTF-16 per input byte, with 4 spare.
  size_t capacity = text.size() * 2 + 4;
  for (auto _ : state) {
    char* out = static_cast<char*>(std::malloc(capacity));
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* target = out;
    size_t out_left = capacity;
    iconv(cd, &in, &in_left, &target, &out_left);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  iconv_close(cd);
  SetBytes(state);
}

// ---- the library (the system code page is UTF-8 unless ORV_ACP says otherwise) ----

using WideCall = std::function<void(const CString&)>;
using NarrowCall = std::function<void(const std::string&)>;

// Each entry frees what its call returned with the matching release, delete[] or CoTaskMemFree, so
// the timed work covers allocation and release. The static map lives for the whole run, through
// both the benchmarks and the peak mode.
const std::map<std::string, WideCall>& WideCalls() {
  static const std::map<std::string, WideCall> calls = {
      {"ConvertStringToANSIChar_936",
       [](const CString& t) {
         int length = 0;
         delete[] COrvUtility::ConvertStringToANSIChar(936, t, length);
       }},
      {"ConvertStringToANSIChar_65001",
       [](const CString& t) {
         int length = 0;
         delete[] COrvUtility::ConvertStringToANSIChar(65001, t, length);
       }},
      {"UnicodeToANSI", [](const CString& t) { delete[] COrvUtility::UnicodeToANSI(t); }},
      {"ConvertStringToChar", [](const CString& t) { delete[] COrvUtility::ConvertStringToChar(t); }},
      {"ToMultiBytes",
       [](const CString& t) {
         char* out = nullptr;
         COrvUtility::ToMultiBytes(out, t.GetString(), t.GetLength(), 1);
         delete[] out;
       }},
      {"UnicodeToAnsi",
       [](const CString& t) {
         char* out = nullptr;
         COrvUtility::UnicodeToAnsi(t.GetString(), &out);
         CoTaskMemFree(out);
       }},
      {"ConvertStringToGbkByteArray",
       [](const CString& t) {
         int length = 0;
         delete[] COrvUtility::ConvertStringToGbkByteArray(&length, t);
       }},
  };
  return calls;
}

// Narrow calls with the code page their input is in.
const std::map<std::string, std::pair<UINT, NarrowCall>>& NarrowCalls() {
  // The paired code page picks which text NarrowText builds for the call: 936 gives GBK bytes and
  // CP_UTF8 gives UTF-8 bytes.
  static const std::map<std::string, std::pair<UINT, NarrowCall>> calls = {
      {"ConvertANSICharToString_936",
       {936,
        [](const std::string& t) {
          // const_cast only to fit a char* parameter.
          CString s = COrvUtility::ConvertANSICharToString(936, const_cast<char*>(t.c_str()));
          // Keeps the result live so the conversion is not optimized away.
          benchmark::DoNotOptimize(s.GetString());
        }}},
      {"ConvertANSICharToString_65001",
       {CP_UTF8,
        [](const std::string& t) {
          CString s = COrvUtility::ConvertANSICharToString(65001, const_cast<char*>(t.c_str()));
          benchmark::DoNotOptimize(s.GetString());
        }}},
      {"ConvertCharToString",
       {CP_UTF8,
        [](const std::string& t) {
          CString s = COrvUtility::ConvertCharToString(t.c_str());
          benchmark::DoNotOptimize(s.GetString());
        }}},
      {"ANSIToUnicode1",
       {CP_UTF8, [](const std::string& t) { delete[] COrvUtility::ANSIToUnicode1(t.c_str()); }}},
      {"ANSIToUnicode2",
       {CP_UTF8,
        [](const std::string& t) {
          CString s = COrvUtility::ANSIToUnicode2(t.c_str());
          benchmark::DoNotOptimize(s.GetString());
        }}},
      {"ToWideString",
       {CP_UTF8,
        [](const std::string& t) {
          unsigned short* out = nullptr;
          COrvUtility::ToWideString(out, t.c_str(), static_cast<int>(t.size()), 1);
          delete[] out;
        }}},
      {"AnsiToUnicode",
       {CP_UTF8,
        [](const std::string& t) {
          unsigned short* out = nullptr;
          COrvUtility::AnsiToUnicode(t.c_str(), &out);
          CoTaskMemFree(out);
        }}},
      {"ConvertGbkByteArrayToCString",
       {936,
        [](const std::string& t) {
          CString s = COrvUtility::ConvertGbkByteArrayToCString(
              reinterpret_cast<unsigned char*>(const_cast<char*>(t.data())),
              static_cast<int>(t.size()));
          benchmark::DoNotOptimize(s.GetString());
        }}},
  };
  return calls;
}

void RunWide(benchmark::State& state, const WideCall& call) {
  const CString& text = MixedText(static_cast<size_t>(state.range(0)));
  // The same cached text is passed each iteration, so only the call itself is timed.
  for (auto _ : state) call(text);
  SetBytes(state);
}

void RunNarrow(benchmark::State& state, UINT code_page, const NarrowCall& call) {
  const std::string& text = NarrowText(code_page, static_cast<size_t>(state.range(0)));
  for (auto _ : state) call(text);
  SetBytes(state);
}

void ApplySizes(benchmark::internal::Benchmark* b) {
  // 1 KiB, 1 MiB and 64 MiB inputs, reported in microseconds.
  b->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
  // Raw ICU and iconv peers for GBK and UTF-8 in both directions, each named with its code page,
  // e.g. RawIcuFromWide_936.
  for (UINT code_page : {936u, 65001u}) {
    std::string cp = std::to_string(code_page);
    benchmark::RegisterBenchmark(("RawIcuFromWide_" + cp).c_str(), RawIcuFromWide, code_page)
        ->Apply(ApplySizes);
    benchmark::RegisterBenchmark(("IconvFromWide_" + cp).c_str(), IconvFromWide, code_page)
        ->Apply(ApplySizes);
    benchmark::RegisterBenchmark(("RawIcuToWide_" + cp).c_str(), RawIcuToWide, code_page)
        ->Apply(ApplySizes);
    benchmark::RegisterBenchmark(("IconvToWide_" + cp).c_str(), IconvToWide, code_page)
        ->Apply(ApplySizes);
  }
  for (const auto& [name, call] : WideCalls()) {
    // Each library call is registered under its map key and passed to RunWide as an extra
    // argument.
    benchmark::RegisterBenchmark(name.c_str(), RunWide, call)->Apply(ApplySizes);
  }
  for (const auto& [name, entry] : NarrowCalls()) {
    // Narrow calls also pass the code page that picks their input text.
    benchmark::RegisterBenchmark(name.c_str(), RunNarrow, entry.first, entry.second)
        ->Apply(ApplySizes);
  }
}

// ---- the historical 1 MiB figures ----

void RawIcu(benchmark::State& state, const char* converter_name) {
  // Unlike the peers, the output buffer is allocated once outside the loop and reused, so these
  // figures leave allocation out; the input is fixed at 1 MiB.
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &error);
  const CString& text = MixedText(kOneMiB);
  std::vector<char> out(static_cast<size_t>(text.GetLength()) * 3 + 16);
  for (auto _ : state) {
    error = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                text.GetString(), text.GetLength(), &error);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kOneMiB);
}

void BM_RawIcuGbk(benchmark::State& state) { RawIcu(state, "windows-936-2000"); }
void BM_RawIcuUtf8(benchmark::State& state) { RawIcu(state, "UTF-8"); }
// Registered statically, so these run beside the benchmarks RegisterAll adds.
BENCHMARK(BM_RawIcuGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawIcuUtf8)->Unit(benchmark::kMillisecond);

// ---- peak memory ----

long MaxRssKiB() {
  // ru_maxrss is the high-water mark of resident memory, which Linux reports in KiB.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Memory `call` adds at its peak, in KiB, measured in a forked child.
long PeakOf(const std::function<void()>& call) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // maxrss only ever rises, so running the call in a fresh child keeps an earlier, larger peak in
  // this process from hiding this call's peak.
  pid_t child = fork();
  if (child == 0) {
    long before = MaxRssKiB();
    call();
    long added = MaxRssKiB() - before;
    // The child sends its figure to the parent through the pipe.
    ssize_t ignored = write(fds[1], &added, sizeof added);
    (void)ignored;
    // _exit skips static destructors and stdio flushing in the child, so buffered output inherited
    // from the parent is not written twice.
    _exit(0);
  }
  long added = -1;
  // Blocks until the child writes; a failed pipe or a short read reports -1.
  ssize_t n = read(fds[0], &added, sizeof added);
  close(fds[0]);
  close(fds[1]);
  waitpid(child, nullptr, 0);
  return n == sizeof added ? added : -1;
}

int PrintPeaks() {
  constexpr size_t kSize = 64 * kOneMiB;
  const CString& wide = MixedText(kSize);
  std::printf("%-32s %10s %10s %10s %8s\n", "conversion", "input KiB", "output KiB", "added KiB",
              "added/in");
  auto print = [](const std::string& name, size_t in, size_t out, long added) {
    // Sizes print in KiB, and added/in is added memory per KiB of input: for example, 131072 KiB
    // added for 64 MiB of input reads 2.00.
    std::printf("%-32s %10zu %10zu %10ld %8.2f\n", name.c_str(), in >> 10, out >> 10, added,
                static_cast<double>(added) / static_cast<double>(in >> 10));
  };
  for (const auto& [name, call] : WideCalls()) {
    // This code page only sizes the output column. Names with 65001 use UTF-8; names with 936, and
    // ConvertStringToChar, use 936; the rest use the system code page from GetACP.
    UINT code_page = name.find("65001") != std::string::npos ? CP_UTF8
                     : name.find("936") != std::string::npos || name == "ConvertStringToChar"
                         ? 936u
                         : GetACP();
    size_t out = kSize + 2;  // the GBK byte array: two bytes per unit
    // Other outputs are sized by converting once here in the parent, outside the measured child.
    if (name != "ConvertStringToGbkByteArray") {
      std::string narrow;
      orv::platform::WideToMultiByte(code_page, wide.GetString(),
                                     static_cast<size_t>(wide.GetLength()), narrow);
      out = narrow.size();
    }
    // The child runs the call on the 64 MiB text already built in the parent, so generating it is
    // not counted.
    print(name, kSize, out, PeakOf([&] { call(wide); }));
  }
  for (const auto& [name, entry] : NarrowCalls()) {
    const std::string& text = NarrowText(entry.first, kSize);
    std::vector<unsigned short> units;
    // The output column for narrow calls is the size of the UTF-16 result in bytes.
    orv::platform::MultiByteToWide(entry.first, text.data(), text.size(), units);
    print(name, text.size(), units.size() * 2, PeakOf([&] { entry.second(text); }));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --peak must be the first argument; it skips benchmark registration and flag parsing entirely.
  if (argc > 1 && std::strcmp(argv[1], "--peak") == 0) return PrintPeaks();
  // Adds the peers and library calls to the statically registered benchmarks before the run
  // starts.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
