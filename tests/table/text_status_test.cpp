// The status columns of the text table with a changed case: the changed
// status starts at one column on every row and under its heading, as far
// right as the longest of the rows' own statuses needs, wherever in the
// table that row stands.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

TEST(TextTable, ChangedStatusStartsAtOneColumnWhateverTheLengthOfTheRowsStatus) {
  // Own statuses of 0, 25, 10 and 19 characters, the longest neither first
  // nor last; every changed case, 45 F warmer (held at 100 F), is beyond fit.
  test::TempDir dir;
  const std::string series = dir.file("statuses.csv");
  std::ofstream(series) << "case,intake_temp_f,cleanliness,recirc_frac\n"
                           "design,48,0.95,0.00001\n"
                           "cycling,48,0.95,0.7\n"
                           "warm,95,0.95,0.00001\n"
                           "trip,100,0.4,0.00001\n";
  test::RunResult r = test::run_table_command({"--series", series, "--change", "intake_temp_f=45"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = test::split(r.out, '\n');
  std::size_t heading = 0;
  while (heading < lines.size() && !lines[heading].starts_with("case ")) ++heading;
  ASSERT_LT(heading + 4, lines.size()) << r.out;
  // The ends of the heading and of each row: d$/day, Status, Changed status.
  const std::string_view ends[] = {
      "  d$/day  Status                     Changed status",
      "  $ -21,099                             beyond fit",
      "  $-842,997  not converged; beyond fit  tripped; beyond fit",
      "  $  66,529  beyond fit                 beyond fit",
      "  $       0  tripped; beyond fit        tripped; beyond fit",
  };
  const std::string_view changed_statuses[] = {"Changed status", "beyond fit", "tripped; beyond fit", "beyond fit",
                                               "tripped; beyond fit"};
  const std::size_t column = lines[heading].size() - changed_statuses[0].size();
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    const std::string& line = lines[heading + i];
    SCOPED_TRACE(line);
    EXPECT_TRUE(line.ends_with(ends[i])) << "expected the end: " << ends[i];
    EXPECT_EQ(line.size() - changed_statuses[i].size(), column);
  }
}

}  // namespace
}  // namespace corvale
