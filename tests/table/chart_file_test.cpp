// A chart's file: a chart never replaces its own series, is written beside
// its file and renamed onto it only when complete, and a chart that fails,
// is never drawn or is ended by a signal leaves the file as it was, byte
// for byte, and nothing beside it. Failures that end a process (signals, a
// file-size limit) are met in a forked child.
#include "table/chart/chart_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "table/chart/chart_checks.h"
#include "table/study/table_columns.h"
#include "table/chart/table_plot.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"
#include "table/study/table_run.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::exists;
using test::file_text;
using test::TempDir;

constexpr std::string_view earlier_bytes = "the earlier chart\n";

void write_file(const std::string& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Writes `bytes` to a pipe, in a forked child.
void send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool is_hidden_beside(const std::string& name, std::string_view target_name) {
  std::string prefix = "." + std::string(target_name) + ".";
  return name.starts_with(prefix) && name.size() == prefix.size() + 6;
}

mode_t permission_bits(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// ---------------------------------------------------------------------------
// The series file itself

TEST(RefusePlotOntoInput, TheSeriesByAnyOfItsNamesIsRefused) {
  TempDir dir;
  std::string series = dir.file("y.csv"), other = dir.file("z.svg");
  write_file(series, "intake_temp_f\n48\n");
  write_file(other, earlier_bytes);
  ASSERT_EQ(::link(series.c_str(), dir.file("hard.csv").c_str()), 0);
  ASSERT_EQ(::symlink(series.c_str(), dir.file("soft.csv").c_str()), 0);
  std::string folder_name = dir.path().substr(dir.path().rfind('/') + 1);
  struct Case {
    std::string plot, series;
    bool is_refused;
  } cases[] = {
      {series, series, true},
      {dir.path() + "/./y.csv", series, true},
      {dir.path() + "/../" + folder_name + "/y.csv", series, true},
      {dir.file("hard.csv"), series, true},  // a second name of the same file
      {dir.file("soft.csv"), series, true},  // a link to it
      {series, dir.file("soft.csv"), true},  // the series read through the link
      {other, series, false},
      {dir.file("new.svg"), series, false},  // no file yet
      {series, "", false},                   // no series
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plot + " for " + c.series);
    if (!c.is_refused) {
      EXPECT_NO_THROW(refuse_plot_onto_input(c.plot, c.series));
      continue;
    }
    try {
      refuse_plot_onto_input(c.plot, c.series);
      ADD_FAILURE() << "not refused";
    } catch (const TableUsageError& e) {
      EXPECT_EQ(std::string(e.what()), "--plot " + c.plot + ": that is the series file itself");
    }
  }
  EXPECT_EQ(file_text(series), "intake_temp_f\n48\n");
}

// Standard input, replaced by a file for the test's length.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::string& path) : saved_(::dup(STDIN_FILENO)) {
    int fd = ::open(path.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~StandardInputFrom() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST(RefusePlotOntoInput, SeriesOnStandardInputIsTheFileStandardInputIs) {
  TempDir dir;
  std::string series = dir.file("y.csv"), other = dir.file("z.svg");
  write_file(series, "intake_temp_f\n48\n");
  write_file(other, earlier_bytes);
  ASSERT_EQ(::link(series.c_str(), dir.file("hard.csv").c_str()), 0);
  StandardInputFrom input(series);
  EXPECT_THROW(refuse_plot_onto_input(series, "-"), TableUsageError);
  EXPECT_THROW(refuse_plot_onto_input(dir.file("hard.csv"), "-"), TableUsageError);
  EXPECT_NO_THROW(refuse_plot_onto_input(other, "-"));
  EXPECT_NO_THROW(refuse_plot_onto_input(dir.file("new.svg"), "-"));
}

// ---------------------------------------------------------------------------
// The new file beside the target

TEST(ChartFile, NewFileIsHiddenBesideTheTargetUntilCommitted) {
  TempDir dir;
  std::string target = dir.file("chart.svg");
  write_file(target, earlier_bytes);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ChartFile file(target);
  std::vector<std::string> names = dir.names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(is_hidden_beside(names[0], "chart.svg")) << names[0];
  EXPECT_EQ(file.new_path(), dir.file(names[0]));
  EXPECT_EQ(file_text(target), earlier_bytes);
  ASSERT_EQ(::write(file.fd(), "new chart", 9), 9);
  EXPECT_EQ(file_text(target), earlier_bytes);
  file.commit();
  EXPECT_EQ(dir.names(), std::vector<std::string>{"chart.svg"});
  EXPECT_EQ(file_text(target), "new chart");
  EXPECT_EQ(permission_bits(target), 0640u);  // the replaced file's
  EXPECT_FALSE(file.is_pending());
}

TEST(ChartFile, WithoutACommitTheTargetStaysAsItWas) {
  enum class End { discarded, destroyed };
  struct Case {
    std::string_view name;
    End end;
    bool has_earlier;
  } cases[] = {
      {"discarded over an earlier file", End::discarded, true},
      {"destroyed over an earlier file", End::destroyed, true},
      {"discarded, no earlier file", End::discarded, false},
      {"destroyed, no earlier file", End::destroyed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir.file("chart.svg");
    if (c.has_earlier) write_file(target, earlier_bytes);
    {
      ChartFile file(target);
      ASSERT_EQ(::write(file.fd(), "half a chart", 12), 12);
      if (c.end == End::discarded) {
        file.discard();
        EXPECT_FALSE(file.is_pending());
      }
    }
    if (c.has_earlier) {
      EXPECT_EQ(dir.names(), std::vector<std::string>{"chart.svg"});
      EXPECT_EQ(file_text(target), earlier_bytes);
    } else {
      EXPECT_EQ(dir.names(), std::vector<std::string>{});
    }
  }
}

TEST(ChartFile, SymbolicLinkIsFollowedAndKept) {
  TempDir dir;
  std::string real = dir.file("real.svg"), link = dir.file("chart.svg");
  write_file(real, earlier_bytes);
  ASSERT_EQ(::symlink("real.svg", link.c_str()), 0);
  ChartFile file(link);
  std::string new_name = file.new_path().substr(file.new_path().rfind('/') + 1);
  EXPECT_TRUE(is_hidden_beside(new_name, "real.svg")) << file.new_path();
  ASSERT_EQ(::write(file.fd(), "new chart", 9), 9);
  file.commit();
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(file_text(real), "new chart");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"chart.svg", "real.svg"}));
}

// A link that leads to no file or into a loop is refused, by the checks
// before the table and by the new file itself, and left as it was: were it
// replaced by the chart, the file it names would never be written. A link
// to a folder is a folder.
TEST(ChartFile, LinkToNoFileOrIntoALoopIsRefusedAndLeftAsItWas) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names; the first is the chart's
    int error;
    std::string why;
  } cases[] = {
      {"to no file", {{"chart.svg", "real.svg"}}, ENOENT, std::string(dangling_link_text)},
      {"to no file in no folder", {{"chart.svg", "gone/real.svg"}}, ENOENT, std::string(dangling_link_text)},
      {"through a link to no file", {{"chart.svg", "mid.svg"}, {"mid.svg", "real.svg"}}, ENOENT,
       std::string(dangling_link_text)},
      {"to itself", {{"chart.svg", "chart.svg"}}, ELOOP, std::strerror(ELOOP)},
      {"into a loop of two", {{"chart.svg", "mid.svg"}, {"mid.svg", "chart.svg"}}, ELOOP, std::strerror(ELOOP)},
      {"to a folder", {{"chart.svg", "."}}, EISDIR, std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, names] : c.links) ASSERT_EQ(::symlink(names.c_str(), dir.file(name).c_str()), 0);
    const std::vector<std::string> names_before = dir.names();
    const std::string link = dir.file("chart.svg");
    if (c.error != EISDIR) {
      try {
        ChartFile file(link);
        ADD_FAILURE() << "made " << file.new_path();
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), c.error) << e.what();
      }
    }
    try {
      refuse_unfit_target(link);
      ADD_FAILURE() << "not refused";
    } catch (const PlotError& e) {
      EXPECT_EQ(std::string(e.what()), cannot_write_text(link, c.why));
    }
    test::RunResult r = test::run_table_command({"intake_temp_f=48:49:1", "--plot", link});
    EXPECT_EQ(r.status, table_status_write_error);
    EXPECT_EQ(r.err, "corvale-table: " + cannot_write_text(link, c.why) + "\n");
    EXPECT_EQ(dir.names(), names_before);
    for (const auto& [name, names] : c.links) {
      struct stat info {};
      ASSERT_EQ(::lstat(dir.file(name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
      char read[PATH_MAX] = {};
      EXPECT_EQ(::readlink(dir.file(name).c_str(), read, sizeof read - 1), static_cast<ssize_t>(names.size()));
      EXPECT_EQ(std::string(read), names);
    }
  }
}

TEST(ChartFile, TargetThatCannotBeReplacedIsAnErrorBeforeAnyFileIsMade) {
  TempDir dir;
  struct Case {
    std::string target;
    int error;
  } cases[] = {
      {dir.path(), EISDIR},
      {dir.path() + "/", EISDIR},
      {dir.file("no such folder/chart.svg"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      ChartFile file(c.target);
      ADD_FAILURE() << "made " << file.new_path();
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error) << e.what();
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
  }
}

extern "C" void ignore_signal(int) {}

// A signal's action set for the length of a test, restored after it.
class SignalAction {
 public:
  SignalAction(int signal_number, void (*handler)(int)) : signal_number_(signal_number) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigaction(signal_number_, &action, &earlier_);
  }
  ~SignalAction() { ::sigaction(signal_number_, &earlier_, nullptr); }
  SignalAction(const SignalAction&) = delete;
  SignalAction& operator=(const SignalAction&) = delete;

 private:
  int signal_number_;
  struct sigaction earlier_;
};

void (*handler_of(int signal_number))(int) {
  struct sigaction now {};
  ::sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

// The signal actions are the program's own again once no new file is left.
TEST(ChartFile, EarlierSignalActionsAreBackOnceTheFileIsGone) {
  SignalAction own(SIGHUP, ignore_signal);
  TempDir dir;
  for (bool is_committed : {true, false}) {
    SCOPED_TRACE(is_committed ? "committed" : "discarded");
    {
      ChartFile file(dir.file("chart.svg"));
      EXPECT_NE(handler_of(SIGHUP), ignore_signal);  // the file's own while it exists
      if (is_committed) file.commit();
    }
    EXPECT_EQ(handler_of(SIGHUP), ignore_signal);
  }
}

// ---------------------------------------------------------------------------
// A chart that fails or is ended

// A chart of gross MWe of the one point of a table without a sweep, its
// figure found among the table's columns as the run finds it.
struct OnePointChart {
  TableRequest request;
  TableLayout layout;
};

OnePointChart one_point_chart(const std::string& path) {
  OnePointChart chart;
  chart.request.plot_path = path;
  chart.request.plot_figure_names = {"gross_mwe"};
  chart.layout = table_layout(chart.request);
  resolve_plot_figures(chart.request, chart.layout);
  return chart;
}

TEST(TablePlotFile, FileIsUntouchedUntilTheChartIsComplete) {
  for (bool has_earlier : {true, false}) {
    SCOPED_TRACE(has_earlier ? "over an earlier file" : "no earlier file");
    TempDir dir;
    std::string target = dir.file("chart.svg");
    if (has_earlier) write_file(target, earlier_bytes);
    OnePointChart chart = one_point_chart(target);
    PlantState start = table_start_state(chart.request);
    TablePlot plot(chart.request, chart.layout, start, nullptr);
    std::vector<std::string> names = dir.names();
    ASSERT_EQ(names.size(), has_earlier ? 2u : 1u);
    EXPECT_TRUE(is_hidden_beside(names[0], "chart.svg")) << names[0];
    EXPECT_EQ(exists(target) ? file_text(target) : "(none)", has_earlier ? earlier_bytes : "(none)");
    plot.add(SolvedPoint{solve_point(start, {}), {}, {}}, nullptr);
    plot.draw();
    EXPECT_EQ(dir.names(), std::vector<std::string>{"chart.svg"});
    EXPECT_TRUE(test::is_well_formed(file_text(target)));
  }
}

// A chart never drawn (the table stopped early, its output broken) or one
// with nothing to draw leaves no file, and the earlier one as it was.
TEST(TablePlotFile, ChartNeverCompletedLeavesTheFileAsItWas) {
  enum class End { never_drawn, no_rows };
  struct Case {
    std::string_view name;
    End end;
    bool has_earlier;
  } cases[] = {
      {"never drawn, over an earlier file", End::never_drawn, true},
      {"no rows, over an earlier file", End::no_rows, true},
      {"never drawn, no earlier file", End::never_drawn, false},
      {"no rows, no earlier file", End::no_rows, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir.file("chart.svg");
    if (c.has_earlier) write_file(target, earlier_bytes);
    OnePointChart chart = one_point_chart(target);
    PlantState start = table_start_state(chart.request);
    {
      TablePlot plot(chart.request, chart.layout, start, nullptr);
      if (c.end == End::never_drawn) plot.add(SolvedPoint{solve_point(start, {}), {}, {}}, nullptr);
      if (c.end == End::no_rows) {
        EXPECT_THROW(plot.draw(), PlotError);
        EXPECT_EQ(dir.names().size(), c.has_earlier ? 1u : 0u);  // gone before the chart is
      }
    }
    EXPECT_EQ(dir.names(), c.has_earlier ? std::vector<std::string>{"chart.svg"} : std::vector<std::string>{});
    EXPECT_EQ(exists(target) ? file_text(target) : "(none)", c.has_earlier ? earlier_bytes : "(none)");
  }
}

// A child that waits for a signal ends by SIGALRM after this long should
// the signal never come, so that a fault fails the test instead of hanging
// it.
constexpr unsigned most_child_seconds = 60;

// A child process's end and what it sent through a pipe.
struct ChildEnd {
  int status;           // as waitpid gives it
  std::string message;  // what it wrote to its end of the pipe
};

// Runs `work` in a forked child that ends with _exit(work(fd)), `fd`
// being the write end of a pipe whose bytes come back. `on_first_byte`
// runs in this process once the first byte has come.
template <class Work, class OnFirstByte>
ChildEnd run_in_child(const Work& work, const OnFirstByte& on_first_byte) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, std::strerror(errno)};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::_exit(work(fds[1]));
  }
  ::close(fds[1]);
  ChildEnd end{0, {}};
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (end.message.empty()) on_first_byte(pid);
    end.message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

// A file-size limit below the chart's size stands for a full disk: the
// write fails, the chart is reported after the table, and the earlier file
// stays. The drawing process takes the limit's signal as a failed write
// (EFBIG) whether or not the program ignores it.
TEST(TablePlotFile, WriteBeyondTheFileSizeLimitIsReportedAndKeepsTheEarlierFile) {
  struct Case {
    std::string_view name;
    bool has_earlier;
    bool is_limit_signal_ignored;
  } cases[] = {
      {"over an earlier file", true, true},
      {"no earlier file", false, true},
      {"over an earlier file, the limit's signal not ignored", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir.file("chart.svg");
    if (c.has_earlier) write_file(target, earlier_bytes);
    ChildEnd end = run_in_child(
        [&](int out) {
          ::signal(SIGXFSZ, c.is_limit_signal_ignored ? SIG_IGN : SIG_DFL);
          rlimit limit{4096, 4096};
          ::setrlimit(RLIMIT_FSIZE, &limit);
          test::RunResult r = test::run_table_command({"intake_temp_f=29:100:0.5", "--plot", target});
          send(out, r.err);
          return r.status;
        },
        [](pid_t) {});
    ASSERT_TRUE(WIFEXITED(end.status)) << end.status;
    EXPECT_EQ(WEXITSTATUS(end.status), table_status_write_error);
    EXPECT_EQ(end.message, "corvale-table: cannot write the chart to '" + target + "': " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(dir.names(), c.has_earlier ? std::vector<std::string>{"chart.svg"} : std::vector<std::string>{});
    EXPECT_EQ(exists(target) ? file_text(target) : "(none)", c.has_earlier ? earlier_bytes : "(none)");
  }
}

// A signal while the table runs (the chart's new file made, nothing drawn
// yet) removes the new file and ends the process by that signal.
TEST(TablePlotFile, SignalWhileTheTableRunsRemovesTheNewFileAndEndsTheProcess) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(::strsignal(signal_number));
    TempDir dir;
    std::string target = dir.file("chart.svg");
    write_file(target, earlier_bytes);
    std::size_t names_while_running = 0;
    ChildEnd end = run_in_child(
        [&](int out) {
          rlimit no_core{0, 0};
          ::setrlimit(RLIMIT_CORE, &no_core);
          ::signal(signal_number, SIG_DFL);
          ::alarm(most_child_seconds);
          OnePointChart chart = one_point_chart(target);
          PlantState start = table_start_state(chart.request);
          TablePlot plot(chart.request, chart.layout, start, nullptr);
          plot.add(SolvedPoint{solve_point(start, {}), {}, {}}, nullptr);
          send(out, "made");
          for (;;) ::pause();
          return 0;
        },
        [&](pid_t child) {
          names_while_running = dir.names().size();
          ::kill(child, signal_number);
        });
    EXPECT_EQ(end.message, "made");
    EXPECT_EQ(names_while_running, 2u);
    ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
    EXPECT_EQ(WTERMSIG(end.status), signal_number);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"chart.svg"});
    EXPECT_EQ(file_text(target), earlier_bytes);
  }
}

// A signal the program ignores (a run under nohup) is still ignored while
// the new file exists; another still removes it. Had the hang-up been
// handled, it would have ended the process first: pending signals are
// delivered lowest number first.
TEST(TablePlotFile, IgnoredSignalStaysIgnored) {
  TempDir dir;
  std::string target = dir.file("chart.svg");
  ChildEnd end = run_in_child(
      [&](int out) {
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTERM, SIG_DFL);
        ::alarm(most_child_seconds);
        OnePointChart chart = one_point_chart(target);
        TablePlot plot(chart.request, chart.layout, table_start_state(chart.request), nullptr);
        send(out, "made");
        for (;;) ::pause();
        return 0;
      },
      [&](pid_t child) {
        ::kill(child, SIGHUP);
        ::kill(child, SIGTERM);
      });
  EXPECT_EQ(end.message, "made");
  ASSERT_TRUE(WIFSIGNALED(end.status)) << end.status;
  EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvale
