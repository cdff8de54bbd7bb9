// A series read from standard input (--series -) is named "<stdin>": in
// the line that reports a bad header, row or change, at its line and
// column as a file's would be, and in the table's preamble.
#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

// Standard input read from a file for the guard's life. The stream's
// buffer is emptied on the way in and out: the stream does not know that
// the file under it changed, and would hand out bytes of the one before.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const std::string& path) : saved_(::dup(STDIN_FILENO)) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    std::clearerr(stdin);
    ::__fpurge(stdin);
  }
  ~StandardInputFrom() {
    ::__fpurge(stdin);
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
    std::clearerr(stdin);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_;
};

// The command with `series` on its standard input.
test::RunResult run_on_stdin(const std::string& series, std::vector<std::string_view> args) {
  test::TempDir dir;
  const std::string path = dir.file("stdin.csv");
  std::ofstream(path, std::ios::binary) << series;
  StandardInputFrom input(path);
  return test::run_table_command(std::move(args));
}

TEST(SeriesOnStandardInput, FaultIsNamedAtStdinLineAndColumn) {
  struct Case {
    std::string_view name;
    std::string series;
    std::vector<std::string_view> args;
    std::string_view err;
  } cases[] = {
      {"a field that is no number", "intake_temp_f\n48\nwarm\n", {"--series", "-"},
       "corvale-table: <stdin>:3:1: 'warm' is not a number for intake_temp_f\n"},
      {"a misspelt column", "intake_temp_f,intake_temp\n48,1\n", {"--series", "-"},
       "corvale-table: <stdin>:1:15: intake_temp: no such column; did you mean intake_temp_f?\n"},
      {"nothing at all", "", {"--series", "-"}, "corvale-table: <stdin>:1:1: the file is empty\n"},
      {"hours beyond what a total holds", "intake_temp_f,hours\n48,1\n49,1e306\n", {"--series", "-", "--totals"},
       "corvale-table: <stdin>:3:4: hours '1e306' takes the series' hours above 1e+269, beyond what its totals can "
       "hold\n"},
      {"a change that takes a later row's flow to 0", "circ_gpm\n311000\n150000\n",
       {"--series", "-", "--change", "circ_gpm=-150000"},
       "corvale-table: <stdin>:3:1: the change takes circ_gpm to 0, which is not above 0\n"},
      {"a change named at the field of its input", "time,circ_gpm\nnoon,311000\n",
       {"--series", "-", "--change", "circ_gpm=-311000"},
       "corvale-table: <stdin>:2:6: the change takes circ_gpm to 0, which is not above 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunResult r = run_on_stdin(c.series, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(SeriesOnStandardInput, PreambleNamesStdin) {
  test::RunResult r = run_on_stdin("intake_temp_f\n48\n50\n", {"--series", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Series: <stdin>, 2 rows\n");
}

}  // namespace
}  // namespace corvale
