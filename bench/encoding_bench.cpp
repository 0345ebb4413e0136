// Encoding conversions beside raw ICU on the same 1 MiB of mixed Chinese and
// ASCII text. Throughput is reported as bytes of UTF-16 input per second.
#define UCHAR_TYPE uint16_t

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "Utility/OrvUtility.h"

namespace {

// 1 MiB of UTF-16: ASCII words and Chinese characters, alternating.
const CString& MixedText() {
  static const CString text = [] {
    std::vector<unsigned short> units;
    const char ascii[] = "value_01 = ";
    unsigned short han = 0x4E00;
    while (units.size() < (1u << 19)) {
      for (const char* p = ascii; *p != 0; ++p) units.push_back(static_cast<unsigned char>(*p));
      for (int i = 0; i < 8; ++i) {
        units.push_back(han);
        han = han >= 0x9FA0 ? 0x4E00 : static_cast<unsigned short>(han + 1);
      }
    }
    units.resize(1u << 19);
    return CString(units.data(), static_cast<int>(units.size()));
  }();
  return text;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MixedText().GetLength() * 2);
}

void RawIcu(benchmark::State& state, const char* converter_name) {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &error);
  const CString& text = MixedText();
  std::vector<char> out(static_cast<size_t>(text.GetLength()) * 3 + 16);
  for (auto _ : state) {
    error = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                text.GetString(), text.GetLength(), &error);
    benchmark::DoNotOptimize(n);
  }
  ucnv_close(converter);
  SetBytes(state);
}

void BM_RawIcuGbk(benchmark::State& state) { RawIcu(state, "windows-936-2000"); }
void BM_RawIcuUtf8(benchmark::State& state) { RawIcu(state, "UTF-8"); }

void BM_ConvertStringToChar(benchmark::State& state) {
  for (auto _ : state) {
    char* out = COrvUtility::ConvertStringToChar(MixedText());
    benchmark::DoNotOptimize(out);
    delete[] out;
  }
  SetBytes(state);
}

void BM_ConvertStringToGbkByteArray(benchmark::State& state) {
  for (auto _ : state) {
    int length = 0;
    unsigned char* out = COrvUtility::ConvertStringToGbkByteArray(&length, MixedText());
    benchmark::DoNotOptimize(out);
    delete[] out;
  }
  SetBytes(state);
}

void BM_UnicodeToANSI(benchmark::State& state) {
  for (auto _ : state) {
    char* out = COrvUtility::UnicodeToANSI(MixedText());
    benchmark::DoNotOptimize(out);
    delete[] out;
  }
  SetBytes(state);
}

BENCHMARK(BM_RawIcuGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertStringToChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertStringToGbkByteArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawIcuUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeToANSI)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
