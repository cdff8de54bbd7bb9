// The corvale-table program itself, run as a user runs it: its standard
// streams pipes or files, its status as the shell sees it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace corvale
