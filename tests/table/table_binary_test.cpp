// The corvale-table program itself, run as a user runs it: its standard
// streams pipes or files, its status as the shell sees it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/table/table_runs.h"

namespace corvale {
namespace {

struct Outcome {
  int status = -1;     // exit status; 128 + N when signal N ended it
  std::string out;     // standard output, when it was a pipe read to its end
  std::string err;     // standard error
  double cpu_s = 0;    // user and system time of the run, s
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

void read_all(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

// Runs the program with `args`. Standard input is `stdin_path` (or
// /dev/null); standard output goes to `stdout_path` when given, else to a
// pipe of which only the first `out_bytes` are read when set, before the
// pipe is closed.
struct ProgramRun {
  explicit ProgramRun(std::vector<std::string> arguments) : args(std::move(arguments)) {}
  std::vector<std::string> args;
  std::string stdin_path = "/dev/null";
  std::string stdout_path;
  std::optional<std::size_t> out_bytes;
  std::optional<rlim_t> address_space_bytes;  // the run's limit on its memory (ulimit -v), when set

  Outcome operator()() const {
    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(::pipe(out_pipe), 0);
    EXPECT_EQ(::pipe(err_pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // The test runner may ignore SIGPIPE; the program must not rely on
      // what it inherits.
      std::signal(SIGPIPE, SIG_DFL);
      const int in = ::open(stdin_path.c_str(), O_RDONLY);
      ::dup2(in, 0);
      if (stdout_path.empty()) {
        ::dup2(out_pipe[1], 1);
      } else {
        const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
      }
      ::dup2(err_pipe[1], 2);
      for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
      if (address_space_bytes) {
        const rlimit limit{*address_space_bytes, *address_space_bytes};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      std::vector<char*> argv{const_cast<char*>(CORVALE_TABLE_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    Outcome outcome;
    if (out_bytes) {
      // Read a little, then close: the program's next write finds no reader.
      while (outcome.out.size() < *out_bytes) {
        char buffer[4096];
        const ssize_t got = ::read(out_pipe[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(out_pipe[0]);
    } else {
      read_all(out_pipe[0], outcome.out);
      ::close(out_pipe[0]);
    }
    read_all(err_pipe[0], outcome.err);
    ::close(err_pipe[0]);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return outcome;
  }
};

// A file of the test's own, removed at the end.
class TempFile {
 public:
  explicit TempFile(std::string_view name, const std::string& text = {})
      : path_(::testing::TempDir() + "corvale_binary_" + std::to_string(::getpid()) + "_" + std::string(name)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A reader that goes away early (`| head`): one line, status 1, and the run
// stops instead of solving the points no one will read. How much work is
// left undone is measured against the whole run's.
TEST(TableBinary, OutputClosedEarlyStopsTheRunWithOneLineAndStatusOne) {
  const std::vector<std::string> args = {"--csv", "circ_gpm=200000:299999:1"};
  TempFile sink("whole.csv");
  ProgramRun whole_run(args);
  whole_run.stdout_path = sink.path();
  const Outcome whole = whole_run();
  ASSERT_EQ(whole.status, 0) << whole.err;
  ProgramRun early_run(args);
  early_run.out_bytes = 100;
  const Outcome early = early_run();
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.err, "corvale-table: standard output: the table could not be written: Broken pipe\n");
  EXPECT_LT(early.cpu_s, whole.cpu_s / 4) << "whole run " << whole.cpu_s << " s";
}

TEST(TableBinary, HelpToAFullDeviceSaysSo) {
  ProgramRun help({"--help"});
  help.stdout_path = "/dev/full";
  const Outcome r = help();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvale-table: standard output: the table could not be written: No space left on device\n");
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `--plot y.svg` onto `--series y.svg`, under another name: the data would
// be replaced by its chart. Refused before anything is printed or written.
TEST(TableBinary, ChartOntoItsOwnSeriesFileIsRefusedAndTheFileKept) {
  const std::string text = "time,intake_temp_f\n2026-01-01T00:00,48\n2026-01-01T01:00,49\n";
  TempFile series("series.svg", text);
  const std::string link = series.path() + ".link.svg";
  ASSERT_EQ(::link(series.path().c_str(), link.c_str()), 0);
  const Outcome r = ProgramRun({"--series", series.path(), "--plot", link})();
  ::unlink(link.c_str());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "corvale-table: --plot " + link + ": that is the series file itself\n");
  EXPECT_EQ(file_text(series.path()), text);
}

// A run whose reader goes away draws no chart: the earlier chart stays
// byte for byte and nothing is left beside it.
TEST(TableBinary, RunStoppedByItsReaderLeavesTheEarlierChartAsItWas) {
  const std::string folder = ::testing::TempDir() + "corvale_binary_chart_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string chart = folder + "/chart.svg";
  std::ofstream(chart, std::ios::binary) << "the earlier chart";
  ProgramRun run({"--csv", "circ_gpm=200000:299999:1", "--plot", chart});
  run.out_bytes = 100;
  const Outcome r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file_text(chart), "the earlier chart");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"chart.svg"});
  std::filesystem::remove_all(folder);
}

// Bytes of a fixed seed: the same on every run and every machine.
std::string seeded_bytes(unsigned seed, std::size_t count) {
  std::mt19937 bits(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(bits() % 256);
  return bytes;
}

// Whatever bytes a series file, its name or an argument holds, a message
// is one line on standard error that a terminal shows as it is.
TEST(TableBinary, MessageOfAnyBytesIsOneQuietLine) {
  std::vector<std::string> texts;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    texts.push_back(seeded_bytes(seed, 3000));                                        // no header at all
    texts.push_back("label,intake_temp_f\n" + seeded_bytes(seed, 300));             // bad rows
    texts.push_back("intake_temp_f,\"" + seeded_bytes(seed, 30) + "\"\n48,1\n");     // a column of no name known
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("series " + std::to_string(i));
    TempFile series("random.csv", texts[i]);
    const Outcome r = ProgramRun({"--series", series.path()})();
    EXPECT_EQ(r.status, 2);
    ASSERT_TRUE(r.err.ends_with('\n')) << r.err;
    EXPECT_TRUE(test::is_quiet_text(r.err.substr(0, r.err.size() - 1))) << r.err;
  }
  TempFile header("header.csv", "intake_temp_f\n48\n");
  const std::vector<std::vector<std::string>> arguments = {
      {"--series", header.path(), "--delimiter", "\r"},
      {"--series", header.path(), "--delimiter", "\x1b\x1b"},
      {"--series", "no\nsuch\x1b[2J.csv"},
      {"--fo\x1b[31mo"},
      {"intake_temp_f=4\n8"},
      {"--series", header.path(), "--label", "\xff\xfe"},
      {"intake_temp_f=48", "--plot", "/nonexistent\r\n/chart.svg"},
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    SCOPED_TRACE("arguments " + std::to_string(i));
    const Outcome r = ProgramRun(arguments[i])();
    EXPECT_NE(r.status, 0);
    ASSERT_TRUE(r.err.ends_with('\n')) << r.err;
    EXPECT_TRUE(test::is_quiet_text(r.err.substr(0, r.err.size() - 1))) << r.err;
  }
}

// A series on standard input from a pipe is read twice like a file: the
// rows, the changed case and the totals are those of the same file.
TEST(TableBinary, SeriesFromAPipeIsTheSameAsFromItsFile) {
  std::string text = "time,intake_temp_f,hours\n";
  for (int i = 0; i < 3000; ++i) text += std::to_string(i) + "," + std::to_string(40 + i % 50) + ".5,0.5\n";
  TempFile file("series.csv", text);
  const std::vector<std::string> from_file = {"--series", file.path(), "--change", "intake_temp_f=2", "--csv"};
  const Outcome expected = ProgramRun(from_file)();
  ASSERT_EQ(expected.status, 0) << expected.err;
  // `cat FILE |` in front of the program: its standard input is a pipe.
  int feed[2];
  ASSERT_EQ(::pipe(feed), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(feed[0]);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = ::write(feed[1], text.data() + done, text.size() - done);
      if (put <= 0) ::_exit(1);
      done += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(feed[1]);
  ProgramRun piped_run({"--series", "-", "--change", "intake_temp_f=2", "--csv"});
  piped_run.stdin_path = "/dev/fd/" + std::to_string(feed[0]);
  const Outcome piped = piped_run();
  ::close(feed[0]);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected.out);
}

// Where two outputs first differ, for a message that does not print
// megabytes: the byte and the line it falls in, in each.
std::string first_difference(const std::string& expected, const std::string& got) {
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  if (at == expected.size() && at == got.size()) return "";
  auto line_at = [at](const std::string& text) {
    const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
    return text.substr(start, std::min(text.find('\n', start), text.size()) - start);
  };
  return "first differs at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + " / " +
         std::to_string(got.size()) + "\n  one job: " + line_at(expected) + "\n  more:    " + line_at(got);
}

// The run of `args` with --jobs `jobs` (empty: without --jobs).
Outcome run_with_jobs(std::vector<std::string> args, std::string_view jobs) {
  if (!jobs.empty()) args.insert(args.end(), {"--jobs", std::string(jobs)});
  return ProgramRun(std::move(args))();
}

// The run on one thread, which must succeed; the same run on 3 and 8
// threads and on the default number gives the same status, output and
// messages.
Outcome expect_same_for_every_job_count(const std::vector<std::string>& args) {
  const Outcome one = run_with_jobs(args, "1");
  EXPECT_EQ(one.status, 0) << one.err;
  for (std::string_view jobs : {"3", "8", ""}) {
    SCOPED_TRACE(jobs.empty() ? std::string("default jobs") : "--jobs " + std::string(jobs));
    const Outcome more = run_with_jobs(args, jobs);
    EXPECT_EQ(more.status, one.status);
    EXPECT_EQ(more.err, one.err);
    EXPECT_EQ(first_difference(one.out, more.out), "");
  }
  return one;
}

// A series of three batches of rows and more (a batch holds 4,096), whose
// rows are settled, not converged (much recirculation), beyond the fit
// (warm water) or cannot be computed (too little flow): the last row of the
// first batch and the first of the second and third among the failed.
std::string series_over_batches() {
  std::string text = "time,intake_temp_f,circ_gpm,recirc_frac,hours\n";
  for (int row = 0; row < 9000; ++row) {
    const bool is_failed = row % 97 == 0 || row == 4095 || row == 4096 || row == 8192;
    std::string intake = row % 83 == 0 ? "95" : std::to_string(40 + row % 40) + ".5";
    if (is_failed) intake = "48";
    std::string recirc = row % 89 == 0 ? "0.7" : "0.00001";
    std::string hours = row % 3 == 0 ? "0.5" : "1.25";
    text += "r" + std::to_string(row) + "," + intake + "," + (is_failed ? "105000" : "311000") + "," + recirc + "," +
            hours + "\n";
  }
  return text;
}

// Rows, changed cases, totals and their statuses are the same bytes on
// every number of threads, in text and CSV, batch boundaries and all.
TEST(TableBinaryJobs, SeriesIsTheSameOnEveryNumberOfThreads) {
  TempFile series("jobs_series.csv", series_over_batches());
  const Outcome csv = expect_same_for_every_job_count({"--series", series.path(), "--change", "intake_temp_f=2", "--csv"});
  // The fixture holds what it is meant to: every kind of row, and failed
  // rows on both sides of the first boundary (lines 4097 and 4098 hold rows
  // 4095 and 4096).
  for (std::string_view status : {"Unable to compute", "not converged", "beyond fit"})
    EXPECT_NE(csv.out.find(status), std::string::npos) << status;
  const std::vector<std::string> lines = test::split(csv.out, '\n');
  ASSERT_EQ(lines.size(), 9002u);  // the header, every row, and the empty text after the last line end
  for (std::size_t row = 0; row < 9000; ++row)
    ASSERT_TRUE(lines[row + 1].starts_with("r" + std::to_string(row) + ",")) << "row " << row << ": " << lines[row + 1];
  EXPECT_TRUE(lines[4096].starts_with("r4095,") && lines[4096].find(",Unable to compute,") != std::string::npos)
      << lines[4096];
  EXPECT_TRUE(lines[4097].starts_with("r4096,") && lines[4097].find(",Unable to compute,") != std::string::npos)
      << lines[4097];
  expect_same_for_every_job_count({"--series", series.path(), "--change", "intake_temp_f=2"});
  expect_same_for_every_job_count({"--series", series.path()});
  expect_same_for_every_job_count({"--series", series.path(), "--change", "intake_temp_f=2", "--totals"});
  expect_same_for_every_job_count({"--series", series.path(), "--totals", "--csv"});
}

// Under a limit on the process's memory, threads the system cannot give
// room to are fewer threads: the table of one thread, or (where one thread
// has no room either) one line and status 1, never an abort.
TEST(TableBinaryJobs, ThreadsBeyondWhatMemoryAllowsAreFewerNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no limit on it can be run under";
#else
  const std::vector<std::string> sweep{"intake_temp_f=29:100:0.5", "--csv"};
  ProgramRun whole({"--jobs", "1", sweep[0], sweep[1]});
  const Outcome expected = whole();
  ASSERT_EQ(expected.status, 0) << expected.err;
  for (rlim_t limit_kb = 30000; limit_kb <= 200000; limit_kb += 10000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit_kb));
    ProgramRun alone = whole;
    alone.address_space_bytes = limit_kb * 1024;
    const Outcome one = alone();
    for (const char* jobs : {"40", "1024"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      ProgramRun run({"--jobs", jobs, sweep[0], sweep[1]});
      run.address_space_bytes = limit_kb * 1024;
      const Outcome outcome = run();
      if (one.status == 0) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected.out);
      } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      }
    }
  }
#endif
}

// At the highest power within the limits, with the changed case finding
// its own, on every number of threads: each thread remembers the answers
// it found, and the rows must not show which thread solved them.
TEST(TableBinaryJobs, HighestPowerIsTheSameOnEveryNumberOfThreads) {
  TempFile series("jobs_power_series.csv", series_over_batches());
  const Outcome csv = expect_same_for_every_job_count(
      {"--series", series.path(), "--max-power", "--change", "intake_temp_f=20", "--csv"});
  for (std::string_view kind : {",outlet,", ",rise,", "bp-alarm+outlet", "limits not met", "tripped; limits not met"})
    EXPECT_NE(csv.out.find(kind), std::string::npos) << kind;
  expect_same_for_every_job_count({"--series", series.path(), "--max-power", "--change", "intake_temp_f=20", "--totals"});
}

// A grid's marginal column is the change from the point before, found by
// a sink in row order: right across the batch boundaries too (the grid
// has 5,000 points in blocks of 100).
TEST(TableBinaryJobs, GridAndItsMarginalsAreTheSameOnEveryNumberOfThreads) {
  const std::vector<std::string> grid = {"cleanliness=0.5:0.99:0.01", "circ_gpm=100000:397000:3000"};
  const Outcome text = expect_same_for_every_job_count(grid);
  EXPECT_NE(text.out.find("Unable to compute"), std::string::npos);
  std::vector<std::string> csv = grid;
  csv.push_back("--csv");
  expect_same_for_every_job_count(csv);
}

// PDF's one field that changes from run to run, its creation date, cut out.
std::string without_creation_date(std::string pdf) {
  const std::size_t at = pdf.find("/CreationDate (D:");
  if (at != std::string::npos) pdf.erase(at, pdf.find(')', at) - at + 1);
  return pdf;
}

// The chart of a run on many threads is the chart of the run on one.
TEST(TableBinaryJobs, ChartIsTheSameOnEveryNumberOfThreads) {
  TempFile series("jobs_chart_series.csv", series_over_batches());
  struct Case {
    std::vector<std::string> args;
    std::string_view ending;
  };
  const Case cases[] = {
      {{"--series", series.path(), "--change", "intake_temp_f=2"}, ".svg"},
      {{"cleanliness=0.5:0.99:0.01", "circ_gpm=100000:397000:3000"}, ".pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    TempFile one_chart("jobs_one" + std::string(c.ending));
    TempFile more_chart("jobs_more" + std::string(c.ending));
    std::vector<std::string> one_args = c.args;
    one_args.insert(one_args.end(), {"--plot", one_chart.path()});
    std::vector<std::string> more_args = c.args;
    more_args.insert(more_args.end(), {"--plot", more_chart.path()});
    const Outcome one = run_with_jobs(one_args, "1");
    ASSERT_EQ(one.status, 0) << one.err;
    const Outcome more = run_with_jobs(more_args, "8");
    ASSERT_EQ(more.status, 0) << more.err;
    EXPECT_EQ(first_difference(one.out, more.out), "");
    const std::string one_bytes = without_creation_date(file_text(one_chart.path()));
    EXPECT_GT(one_bytes.size(), 1000u);
    EXPECT_EQ(first_difference(one_bytes, without_creation_date(file_text(more_chart.path()))), "");
  }
}

}  // namespace
}  // namespace corvale
