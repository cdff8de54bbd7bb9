// The study benchmarks' one way of running corvale-table: the arguments
// with --jobs from the benchmark's range (0 for one thread per processor),
// a failed run stopping the benchmark with its message; beside the wall
// and the calling thread's time, the CPU time of every thread of the
// process per run (cpu_s), to set the work of many jobs against one. The
// table's bytes are counted and dropped, as a run into /dev/null drops
// them, so that what is measured is the program's work and not a string
// growing to hold them.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <sstream>
#include <streambuf>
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

// Standard output that counts its bytes and keeps none.
class CountedOutput final : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<std::size_t>(count);
    return count;
  }
  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) ++bytes;
    return traits_type::not_eof(byte);
  }
};

// One run of `args` on `jobs` threads: its wall time and the process's CPU
// time, s, and the table's bytes.
struct StudyRun {
  double wall_s = 0;
  double cpu_s = 0;
  std::size_t bytes = 0;
};

inline StudyRun run_once(benchmark::State& state, std::vector<std::string_view> args, long jobs) {
  const std::string jobs_text = std::to_string(jobs);
  args.push_back("--jobs");
  args.push_back(jobs_text);
  CountedOutput counted;
  std::ostream out(&counted);
  std::ostringstream err;
  const double cpu_before = process_cpu_s();
  const auto start = std::chrono::steady_clock::now();
  const int status = run_table(args, out, err);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (status != 0) state.SkipWithError(err.str().c_str());
  return {wall.count(), process_cpu_s() - cpu_before, counted.bytes};
}

// A study on one job and on `jobs` in each iteration, one after the other
// so that both meet the same load: the iteration's time that of the `jobs`
// run (manual time), and as counters both wall times (wall_1_s,
// wall_N_s), how many times faster the many jobs ran (faster) and both
// CPU times.
inline void run_study_against_one_job(benchmark::State& state, std::vector<std::string_view> args, long rows,
                                      long jobs) {
  StudyRun one, many;
  for (auto _ : state) {
    const StudyRun one_run = run_once(state, args, 1);
    const StudyRun many_run = run_once(state, args, jobs);
    one.wall_s += one_run.wall_s;
    one.cpu_s += one_run.cpu_s;
    many.wall_s += many_run.wall_s;
    many.cpu_s += many_run.cpu_s;
    many.bytes = many_run.bytes;
    if (one_run.bytes != many_run.bytes) state.SkipWithError("the tables of one job and of many differ in length");
    state.SetIterationTime(many_run.wall_s);
  }
  const double runs = static_cast<double>(state.iterations());
  const std::string many_name = std::to_string(jobs);
  state.counters["wall_1_s"] = one.wall_s / runs;
  state.counters["wall_" + many_name + "_s"] = many.wall_s / runs;
  state.counters["faster"] = one.wall_s / many.wall_s;
  state.counters["cpu_1_s"] = one.cpu_s / runs;
  state.counters["cpu_" + many_name + "_s"] = many.cpu_s / runs;
  state.counters["bytes"] = static_cast<double>(many.bytes);
  state.SetItemsProcessed(state.iterations() * rows);
}

inline void run_study(benchmark::State& state, std::vector<std::string_view> args, long rows) {
  const long jobs = state.range(0) > 0 ? state.range(0) : static_cast<long>(std::thread::hardware_concurrency());
  state.counters["jobs"] = static_cast<double>(jobs);
  const std::string jobs_text = std::to_string(jobs);
  args.push_back("--jobs");
  args.push_back(jobs_text);
  const double cpu_before = process_cpu_s();
  for (auto _ : state) {
    CountedOutput counted;
    std::ostream out(&counted);
    std::ostringstream err;
    const int status = run_table(args, out, err);
    if (status != 0) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(status);
  }
  state.counters["cpu_s"] = (process_cpu_s() - cpu_before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace corvale::bench
