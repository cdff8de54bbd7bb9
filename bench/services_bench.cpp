// Cost of the console services on the program's hot paths: the polling
// point that begins every step, and a text write into the cell pages.
#include <benchmark/benchmark.h>

#include "services/console.h"

namespace corvale {
namespace {

void BM_IdlePollTraps(benchmark::State& state) {
  Console console;
  console.start_console();
  for (int t = 1; t <= 10; ++t) console.enable_key(t);
  for (auto _ : state) {
    console.poll_traps();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IdlePollTraps);

void BM_WriteText(benchmark::State& state) {
  Console console;
  console.start_console();
  for (auto _ : state) {
    console.locate(6, 45);
    console.write_text("Gross MWE            ");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WriteText);

}  // namespace
}  // namespace corvale
