// The study benchmarks' one way of running corvale-table: the arguments
// with --jobs from the benchmark's range (0 for one thread per processor),
// a failed run stopping the benchmark with its message.
#pragma once

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "table/table_run.h"

namespace corvale::bench {

inline void run_study(benchmark::State& state, std::vector<std::string_view> args, long rows) {
  const long jobs = state.range(0) > 0 ? state.range(0) : static_cast<long>(std::thread::hardware_concurrency());
  state.counters["jobs"] = static_cast<double>(jobs);
  const std::string jobs_text = std::to_string(jobs);
  args.push_back("--jobs");
  args.push_back(jobs_text);
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = run_table(args, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace corvale::bench
