// Cost of one numeric field, as the main screen formats fourteen per pass.
#include "services/field_format.h"

#include <benchmark/benchmark.h>

namespace corvale {
namespace {

void BM_FormatUsingGroupedFraction(benchmark::State& state) {
  float value = 9936.7305f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    std::string out = format_using("#####,.##", value);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatUsingGroupedFraction);

void BM_FormatUsingNegativeDollars(benchmark::State& state) {
  float value = -849295.4f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    std::string out = format_using("$#######,", value);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatUsingNegativeDollars);

// The share of a call spent on the decimal form of the value.
void BM_ToDecimalDigits(benchmark::State& state) {
  float value = 9936.7305f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    DecimalDigits d = to_decimal_digits(value);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_ToDecimalDigits);

}  // namespace
}  // namespace corvale
