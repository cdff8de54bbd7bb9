// The study benchmarks' one way of running corvale-table: the arguments
// with --jobs from the benchmark's range (0 for one thread per processor),
// a failed run stopping the benchmark with its message; beside the wall
// and the calling thread's time, the CPU time of every thread of the
// process per run (cpu_s), to set the work of many jobs against one.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "table/study/table_run.h"

namespace corvale::bench {

// The CPU time every thread of the process has used so far, s.
inline double process_cpu_s() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline void run_study(benchmark::State& state, std::vector<std::string_view> args, long rows) {
  const long jobs = state.range(0) > 0 ? state.range(0) : static_cast<long>(std::thread::hardware_concurrency());
  state.counters["jobs"] = static_cast<double>(jobs);
  const std::string jobs_text = std::to_string(jobs);
  args.push_back("--jobs");
  args.push_back(jobs_text);
  const double cpu_before = process_cpu_s();
  for (auto _ : state) {
    std::ostringstream out, err;
    const int status = run_table(args, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(status);
  }
  state.counters["cpu_s"] = (process_cpu_s() - cpu_before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace corvale::bench
