// A series file checked on its own thread while its batches are solved:
// the batches come in the file's order however many wait, a fault anywhere
// in the file still stops the run with its message and nothing printed (nor
// a chart drawn), a fault of the run's own yields to the series' as after a
// whole check, and an interrupt stops the run while the file is still being
// read.
#include "table/study/series_read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table/study/table_run.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::SeriesFile;

// `rows` rows of a label and two inputs, each a point of its own; the row
// `faulty_row` (counted from 0; past the end: none) holds `faulty_line`.
std::string rows_text(std::size_t rows, std::size_t faulty_row = SIZE_MAX, const std::string& faulty_line = "") {
  std::string text = "time,intake_temp_f,circ_gpm\n";
  for (std::size_t row = 0; row < rows; ++row) {
    if (row == faulty_row) {
      text += faulty_line + "\n";
      continue;
    }
    text += std::string("r") + std::to_string(row) + "," + std::to_string(40 + row % 50) + ".5," + std::to_string(250000 + row % 7 * 10000) +
            "\n";
  }
  return text;
}

// Rows over more batches than wait at a time, and a few more.
constexpr std::size_t many_rows = (read_ahead_batches + 3) * batch_points + 5;

TEST(SeriesReadAhead, HandsEveryCheckedRowOverInTheFilesOrder) {
  SeriesFile file(rows_text(many_rows));
  SeriesInput input(file.path(), SeriesOptions{});
  SeriesReadAhead read_ahead(input, false);
  EXPECT_EQ(read_ahead.header({}).inputs.size(), 2u);
  PointBatch batch;
  std::size_t row = 0;
  while (read_ahead.next(batch, {})) {
    for (std::size_t i = 0; i < batch.size(); ++i, ++row) {
      const StudyPoint point = batch.point(i);
      ASSERT_EQ(point.label, std::string("r") + std::to_string(row));
      ASSERT_EQ(point.line, static_cast<long>(row) + 2);
      ASSERT_EQ(point.index_in_block, row);
      ASSERT_EQ(point.inputs[0].value, static_cast<float>(250000 + row % 7 * 10000));  // circ_gpm, first of the inputs
    }
  }
  EXPECT_EQ(row, many_rows);
  EXPECT_EQ(read_ahead.ended_series().row_count, many_rows);
}

// The message a faulty last row gives, whatever the jobs and the form of
// the table: the same status and line as one job's whole check first, and
// nothing on standard output; no chart file either.
TEST(SeriesReadAhead, FaultLateInTheFileStopsTheRunWithNothingPrinted) {
  SeriesFile file(rows_text(many_rows, many_rows - 1, "late,x,300000"));
  const std::string message =
      "corvale-table: " + file.path() + ":" + std::to_string(many_rows + 1) + ":6: 'x' is not a number for intake_temp_f\n";
  const std::string chart = ::testing::TempDir() + "corvale_read_ahead_" + std::to_string(::getpid()) + ".svg";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"CSV, 15 jobs", {"--csv", "--jobs", "15"}},
      {"text, 15 jobs", {"--jobs", "15"}},
      {"totals, 15 jobs", {"--totals", "--jobs", "15"}},
      {"CSV, the default jobs", {"--csv"}},
      {"CSV, one job", {"--csv", "--jobs", "1"}},
      {"chart, 15 jobs", {"--plot", chart, "--jobs", "15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> args = {"--series", file.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = test::run_table_command(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
    EXPECT_NE(::access(chart.c_str(), F_OK), 0) << "a chart file was left";
  }
}

// A fault found on the run's side while the file is still being read (the
// changed case's limits on a row, an input the series gives set on the
// command line) is told with nothing printed, and yields to a fault later
// in the file, which a whole check first would have met before it.
TEST(SeriesReadAhead, FaultOfTheRunYieldsToALaterFaultOfTheFile) {
  const std::size_t early = batch_points + 3;  // in the second batch
  SeriesFile sound(rows_text(many_rows, early, "early,50,100000"));
  SeriesFile faulty(rows_text(many_rows, early, "early,50,100000") + "late,x,300000\n");
  const std::string early_fault = std::string(":") + std::to_string(early + 2) + ":10: the change takes circ_gpm to 0, which is not above 0\n";
  const std::string late_fault = std::string(":") + std::to_string(many_rows + 2) + ":6: 'x' is not a number for intake_temp_f\n";
  const struct {
    const char* name;
    const SeriesFile& file;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"changed case beyond its limits", sound, {"--change", "circ_gpm=-100000"}, early_fault},
      {"changed case beyond its limits, CSV", sound, {"--change", "circ_gpm=-100000", "--csv"}, early_fault},
      {"changed case, then a faulty row", faulty, {"--change", "circ_gpm=-100000", "--csv"}, late_fault},
      {"input set on the command line, then a faulty row", faulty, {"circ_gpm=300000", "--csv"}, late_fault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> args = {"--series", c.file.path(), "--jobs", "15"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult r = test::run_table_command(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "corvale-table: " + c.file.path() + c.message);
  }
}

// An interrupt that answers true while the file is still being read stops
// the run at once: interrupted, not the fault at the file's end, nothing
// printed.
TEST(SeriesReadAhead, InterruptStopsTheRunWhileTheFileIsRead) {
  SeriesFile file(rows_text(many_rows, many_rows - 1, "late,x,300000"));
  for (const char* form : {"--csv", "--totals"}) {
    SCOPED_TRACE(form);
    const std::vector<std::string_view> args = {"--series", file.path(), form, "--jobs", "15"};
    std::ostringstream out, err;
    const int status = run_table(args, nullptr, [] { return true; }, out, err);
    EXPECT_EQ(status, table_status_interrupted);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
  }
}

// A series in memory, fed on the reading thread, asks the run's interrupt
// after each row as the Python module's feed does: the run asks it too,
// never at the same time (`asked` is no atomic, so that the thread checker
// sees two threads asking at once). Its late fault is told as on one job,
// and the feed's own SolveInterrupted stops the run; nothing printed either
// way.
TEST(SeriesReadAhead, SeriesInMemoryAsksItsInterruptOnOneThreadAtATime) {
  long asked = 0;
  const SolveInterrupt interrupt = [&asked] {
    ++asked;
    return false;
  };
  const struct {
    const char* name;
    bool is_interrupted;  // the feed stops halfway; otherwise its last row is faulty
    int status;
  } cases[] = {{"late fault", false, 2}, {"interrupted by the feed", true, table_status_interrupted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesFeed feed = [&](SeriesBuilder& builder) {
      SeriesPlace at;
      builder.take_header_field("time", at);
      at.column = 2;
      builder.take_header_field("intake_temp_f", at);
      builder.end_header();
      for (std::size_t row = 0; row < many_rows; ++row) {
        if (c.is_interrupted && row == many_rows / 2) throw SolveInterrupted();
        at.line = static_cast<long>(row) + 2;
        at.column = 1;
        std::string label = "r";
        label += std::to_string(row);
        builder.take_field(label, at);
        at.column = 2;
        builder.take_field(row + 1 == many_rows ? "x" : std::to_string(40 + row % 50), at);
        builder.end_row(at);
        if (interrupt()) throw SolveInterrupted();
      }
    };
    std::string one_job_err;
    for (const char* jobs : {"1", "15"}) {
      const std::vector<std::string_view> args = {"--series", "frame", "--csv", "--jobs", jobs};
      std::ostringstream out, err;
      EXPECT_EQ(run_table(args, &feed, interrupt, out, err), c.status);
      EXPECT_EQ(out.str(), "");
      if (one_job_err.empty()) one_job_err = err.str();
      EXPECT_EQ(err.str(), one_job_err);
    }
    EXPECT_EQ(one_job_err.empty(), c.is_interrupted) << one_job_err;
  }
  EXPECT_GT(asked, 0);
}

}  // namespace
}  // namespace corvale
