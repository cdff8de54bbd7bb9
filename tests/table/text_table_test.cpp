#include "table/study/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/shown_text.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

// More than the spool keeps in memory: the rest goes to its file and must
// come back byte for byte, in order, fields split across its reads too.
TEST(Spool, FieldsComeBackInOrderAcrossTheTemporaryFile) {
  Spool spool("the test's fields");
  std::vector<std::string> fields;
  std::size_t bytes = 0;
  for (int i = 0; bytes < 3 * spool_memory_bytes; ++i) {
    fields.push_back(std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)));
    bytes += fields.back().size() + 2;
    spool.append_byte('r');
    spool.append_field(fields.back());
  }
  spool.rewind();
  char kind;
  for (const std::string& field : fields) {
    ASSERT_TRUE(spool.next_byte(kind));
    ASSERT_EQ(kind, 'r');
    ASSERT_EQ(spool.next_field(), field);
  }
  EXPECT_FALSE(spool.next_byte(kind));
}

// Values of any size come back whole, also where they straddle two reads
// of the file.
TEST(Spool, ValuesComeBackWholeAcrossTheTemporaryFile) {
  Spool spool("the test's values");
  const std::size_t count = spool_memory_bytes / sizeof(double) * 2 + 3;
  for (std::size_t i = 0; i < count; ++i) {
    spool.append_byte('v');
    spool.append_value(static_cast<double>(i) / 7);
  }
  spool.rewind();
  for (std::size_t i = 0; i < count; ++i) {
    char kind;
    double value;
    ASSERT_TRUE(spool.next_byte(kind));
    ASSERT_TRUE(spool.next_value(value));
    ASSERT_EQ(value, static_cast<double>(i) / 7);
  }
  double beyond;
  EXPECT_FALSE(spool.next_value(beyond));
}

// The changed case's status stands under its heading whatever the length
// of the row's own status.
TEST(TextTable, ChangedStatusIsAlignedUnderItsHeading) {
  test::RunResult r = test::run_table_command({"intake_temp_f=87:88:1", "--change", "intake_temp_f=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  d$/day  Status      Changed status\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  $   1,146              beyond fit\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  $   1,873  beyond fit  beyond fit\n"), std::string::npos) << r.out;
}

// A failed row has no figures: its status follows its inputs, and the
// changed case's after it.
TEST(TextTable, FailedRowShowsItsStatusAfterItsInputs) {
  test::RunResult r = test::run_table_command({"circ_gpm=105000:311000:206000", "--change", "circ_gpm=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n 105,000  Unable to compute  changed: Unable to compute\n"), std::string::npos) << r.out;
}

// A label of any bytes stands on its row: a line end, a carriage return or
// an escape shown escaped, a label in another language as written, and
// every row's figures under their headings, counted in characters. The
// file's name, whatever it holds, keeps the preamble's line.
TEST(TextTable, LabelOfAnyBytesKeepsItsRowAndTheColumns) {
  struct Case {
    std::string_view name;
    std::string field;  // as the file holds it
    std::string shown;
  } cases[] = {
      {"line end", "\"a\nb\"", "a\\nb"},
      {"CR LF", "\"a\r\nb\"", "a\\r\\nb"},
      {"escape", "c\x1b[31md", "c\\x1b[31md"},
      {"no UTF-8", "e\xff", "e\\xff"},
      {"another language", "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac", "Z\xc3\xbcrich \xe6\x9d\xb1\xe4\xba\xac"},
  };
  std::string text = "label,intake_temp_f\nplain,48\n";
  for (const Case& c : cases) text += c.field + ",49\n";
  test::TempDir dir;
  const std::string path = dir.file("lab\nels.csv");  // the preamble names it on its one line
  std::ofstream(path, std::ios::binary) << text;
  test::RunResult r = test::run_table_command({"--series", path});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = test::split(r.out, '\n');
  EXPECT_EQ(lines[0], "Series: " + dir.file("lab\\nels.csv") + ", 6 rows, labelled by its first column 'label'");
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("label "); });
  ASSERT_NE(heading, lines.end()) << r.out;
  ASSERT_GE(lines.end() - heading, static_cast<std::ptrdiff_t>(std::size(cases)) + 2) << r.out;
  // Where the heading of the temperature ends, in characters.
  const std::size_t temperature_end = shown_columns(heading->substr(0, heading->find("intake_temp_f") + 13));
  for (std::size_t i = 0; i <= std::size(cases); ++i) {
    const std::string& line = heading[static_cast<std::ptrdiff_t>(i) + 1];
    const std::string label = i == 0 ? "plain" : cases[i - 1].shown;
    const std::string temperature = i == 0 ? "48.0" : "49.0";
    SCOPED_TRACE(i == 0 ? "plain" : cases[i - 1].name);
    EXPECT_TRUE(line.starts_with(label + "  ")) << line;
    const std::size_t at = line.find(temperature);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(shown_columns(line.substr(0, at + temperature.size())), temperature_end) << line;
  }
}

}  // namespace
}  // namespace corvale
