// Variant text beside the bare C library calls that do the same formatting or
// parsing: ConVarToStr of a double with 3 decimals beside snprintf("%.3f"),
// ConVarToStr of an INT32 in hexadecimal beside snprintf("0x%.8X"), and
// StrToVar of decimal text to Double64 beside strtod. Each loop walks the same
// 1024 seeded values; figures are per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Utility/OrvUtility.h"

namespace {

// Every loop indexes with i % kCount, so each benchmark cycles through the same 1024 inputs.
constexpr size_t kCount = 1024;

const std::vector<double>& Doubles() {
  static const std::vector<double> values = [] {
    // Fixed seeds, 1 here and 2 in Ints(), give the same values on every run. The library loops
    // and the bare loops therefore see identical inputs.
    std::mt19937_64 random(1);
    // Values from -100000 to 100000, so a text with 3 decimals is at most 11 characters, e.g.
    // -99999.999.
    std::uniform_real_distribution<double> spread(-100000.0, 100000.0);
    std::vector<double> v(kCount);
    for (double& d : v) d = spread(random);
    return v;
  }();
  return values;
}

const std::vector<int>& Ints() {
  static const std::vector<int> values = [] {
    std::mt19937 random(2);
    std::vector<int> v(kCount);
    // The raw 32-bit output is cast to int, so about half the values are negative. Their hex text
    // shows the two's-complement bits.
    for (int& i : v) i = static_cast<int>(random());
    return v;
  }();
  return values;
}

// The decimal texts of Doubles(), with 6 decimals.
const std::vector<std::string>& DecimalTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (double d : Doubles()) {
      char buffer[64];
      // Texts with 6 decimals, such as -12345.678901, are what both parse benchmarks read.
      std::snprintf(buffer, sizeof buffer, "%.6f", d);
      t.emplace_back(buffer);
    }
    return t;
  }();
  return texts;
}

void BM_Snprintf_Fixed3(benchmark::State& state) {
  const auto& values = Doubles();
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    int n = std::snprintf(buffer, sizeof buffer, "%.3f", values[i++ % kCount]);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Snprintf_Fixed3);

void BM_ConVarToStr_Double3(benchmark::State& state) {
  std::vector<COleVariant> vars;
  // The variants are built before the loop so that only the conversion is timed.
  for (double d : Doubles()) vars.emplace_back(d);
  size_t i = 0;
  for (auto _ : state) {
    CString text = COrvUtility::ConVarToStr(vars[i++ % kCount], 3, 0);
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_ConVarToStr_Double3);

void BM_Snprintf_Hex32(benchmark::State& state) {
  const auto& values = Ints();
  char buffer[64];
  size_t i = 0;
  for (auto _ : state) {
    int n =
        std::snprintf(buffer, sizeof buffer, "0x%.8X", static_cast<unsigned>(values[i++ % kCount]));
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK(BM_Snprintf_Hex32);

void BM_ConVarToStr_Int32Hex(benchmark::State& state) {
  std::vector<COleVariant> vars;
  // Built from the same Ints() as BM_Snprintf_Hex32, so both loops format identical values.
  for (int v : Ints()) vars.emplace_back(v);
  size_t i = 0;
  for (auto _ : state) {
    CString text = COrvUtility::ConVarToStr(vars[i++ % kCount], 0, 1);
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_ConVarToStr_Int32Hex);

void BM_Strtod_Decimal(benchmark::State& state) {
  const auto& texts = DecimalTexts();
  size_t i = 0;
  for (auto _ : state) {
    double d = std::strtod(texts[i++ % kCount].c_str(), nullptr);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_Strtod_Decimal);

void BM_StrToVar_DecimalToDouble64(benchmark::State& state) {
  std::vector<CString> texts;
  // The texts are converted to CString once, untimed, so the loop measures StrToVar alone.
  for (const std::string& t : DecimalTexts()) texts.emplace_back(t.c_str());
  size_t i = 0;
  for (auto _ : state) {
    COleVariant var = COrvUtility::StrToVar(texts[i++ % kCount], VT_R8);
    // Reading dblVal keeps the parsed result live, so the call cannot be dropped.
    benchmark::DoNotOptimize(var.dblVal);
  }
}
BENCHMARK(BM_StrToVar_DecimalToDouble64);

}  // namespace

BENCHMARK_MAIN();
