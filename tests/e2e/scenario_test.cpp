// Training scenarios through the real program on a pseudo-terminal: the
// rows of a scenario file take effect at their times, the inputs it sets
// refuse their keys while the trainee's keep theirs, Alt-P freezes the
// clock, the end holds, and the record of the session holds every finished
// span, after a clean end and after a hang-up, and replays as a scenario.
// Scenarios run at high speeds so that an hour takes a second or less;
// every check waits on the screen.
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screens.h"
#include "session.h"
#include "table/common/decimal_text.h"
#include "table/series/series_reader.h"
#include "tests/test_support.h"

namespace corvale::e2e {
namespace {

namespace key = test::xterm_key;
constexpr std::string_view alt_p = "\x1b" "p";
constexpr auto step_deadline = 10'000ms;

// Places of the inputs on the main screen, and of the scenario's line.
constexpr int power_row = 5, power_col = 30;
constexpr int intake_row = 11, intake_col = 30;
constexpr int scenario_row = 25;

// A folder of its own for each test's files.
struct ScenarioTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "corvale-scenario-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows of a series file as the study tool's reader reads them.
struct ReadRow {
  std::string label;
  std::vector<float> values;
  double hours;
};
struct RowsOf final : SeriesSink {
  std::vector<ReadRow> rows;
  void take_row(const Series&, const SeriesRow& row) override {
    rows.push_back({std::string(row.label), {row.values.begin(), row.values.end()}, row.hours});
  }
};
RowsOf read_record(const std::string& path, Series* series = nullptr) {
  RowsOf rows;
  Series read = read_series_text(read_file(path), path, {}, &rows);
  if (series) *series = read;
  return rows;
}
// Places in the record's rows (every input, in the order of the inputs).
constexpr std::size_t power_at = 0, intake_at = 2;

SessionOptions with_arguments(std::vector<std::string> arguments) {
  SessionOptions o;
  o.arguments = std::move(arguments);
  o.stderr_is_pipe = true;
  return o;
}

// Minutes into the scenario that row 25 shows ("1:05 of 3:00" is 65).
int shown_minutes(const Session& s, int col) {
  int hours = 0, minutes = 0;
  std::sscanf(s.text(scenario_row, col, 10).c_str(), "%d:%d", &hours, &minutes);
  return hours * 60 + minutes;
}

// Three hours of intake temperatures, an hour a second.
constexpr const char* three_hours =
    "time,intake_temp_f\n"
    "A,50\n"
    "B,60\n"
    "C,70\n";

TEST_F(ScenarioTest, RowsTakeEffectAtTheirTimesAndTheEndHolds) {
  SessionOptions o = with_arguments({"--scenario", file("day.csv", three_hours), "--speed", "3600"});
  o.rows = 40;  // room below the page for the debrief, which keeps the exit line on row 25
  Session s(o);
  start(s);
  struct Step {
    const char* intake;
    const char* label;
    int first_minute, last_minute;  // of the row
  };
  const Step steps[] = {{" 50.0", "A", 0, 59}, {" 60.0", "B", 60, 119}, {" 70.0", "C", 120, 179}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // The row's inputs, and its label with a time within the row on row 25.
    ASSERT_TRUE(s.wait_for([&] {
      return s.text(intake_row, intake_col, 5) == step.intake &&
             s.text(scenario_row, 1, 3) == std::string(step.label) + "  ";
    }, step_deadline)) << s.row_text(intake_row) << "\n" << s.row_text(scenario_row);
    EXPECT_GE(shown_minutes(s, 4), step.first_minute) << s.row_text(scenario_row);
    EXPECT_LE(shown_minutes(s, 4), step.last_minute) << s.row_text(scenario_row);
    EXPECT_NE(s.row_text(scenario_row).find(" of 3:00  speed 3600"), std::string::npos) << s.row_text(scenario_row);
  }
  ASSERT_TRUE(s.wait_for_text(scenario_row, 1, "Scenario ended: Alt-X for the debrief", step_deadline))
      << s.row_text(scenario_row);
  s.pump(300ms);
  EXPECT_EQ(s.text(intake_row, intake_col, 5), " 70.0") << "the last row's inputs stay";
  s.send(key::alt_x);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.row_text(25), "Program ended." + std::string(41, ' ') + "CORVALE simulator4-28-94 ")
      << "the exit line stands alone";
}

TEST_F(ScenarioTest, ScenarioKeysDoNothingAndTheTraineesKeysAct) {
  Session s(with_arguments({"--scenario", file("day.csv", "time,intake_temp_f\nday,52\n"), "--speed", "1"}));
  start(s);
  ASSERT_TRUE(s.wait_for_text(intake_row, intake_col, " 52.0"));
  s.send(key::f6);
  ASSERT_TRUE(s.wait_for_text(scenario_row, 1, "intake temperature is set by the scenario"))
      << s.row_text(scenario_row);
  s.send(key::f2);
  ASSERT_TRUE(s.wait_for_text(power_row, power_col, "1.001"));
  // Alt-C restores the design inputs, not the scenario's.
  s.send(key::f5);
  s.send(key::alt_c);
  ASSERT_TRUE(s.wait_for_text(power_row, power_col, "1.000"));
  EXPECT_EQ(s.text(intake_row, intake_col, 5), " 52.0");
  // The note goes and the scenario's line comes back.
  ASSERT_TRUE(s.wait_for_text(scenario_row, 1, "day  0:00 of 1:00  speed 1", step_deadline)) << s.row_text(scenario_row);
  EXPECT_EQ(s.text(intake_row, intake_col, 5), " 52.0");
  s.send(key::alt_x);
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST_F(ScenarioTest, FreezeStopsTheClockAndTheKeysStillAct) {
  // Ten simulated minutes a second.
  Session t(with_arguments({"--scenario", file("week.csv", "time,intake_temp_f,hours\nweek,52,168\n"), "--speed", "600"}));
  start(t);
  ASSERT_TRUE(t.wait_for([&] { return shown_minutes(t, 7) >= 10; }, step_deadline)) << t.row_text(scenario_row);
  t.send(alt_p);
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(scenario_row).find("FROZEN") != std::string::npos; }));
  const std::string frozen = t.row_text(scenario_row);
  t.send(key::f2);
  ASSERT_TRUE(t.wait_for_text(power_row, power_col, "1.001"));
  t.pump(1500ms);
  EXPECT_EQ(t.row_text(scenario_row), frozen) << "fifteen simulated minutes would have passed";
  t.send(alt_p);
  ASSERT_TRUE(t.wait_for([&] { return t.row_text(scenario_row).find("FROZEN") == std::string::npos; }));
  const int resumed_at = shown_minutes(t, 7);
  ASSERT_TRUE(t.wait_for([&] { return shown_minutes(t, 7) > resumed_at; }, step_deadline));
  t.send(key::alt_x);
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(ScenarioTest, RecordHoldsEverySpanAndReplaysAsTheTraineeFlewIt) {
  const std::string record = path("flown.csv");
  {
    Session s(with_arguments({"--scenario", file("day.csv", "time,intake_temp_f\nA,50\nB,60\n"), "--speed", "3600",
                              "--record", record}));
    start(s);
    s.send(key::f2);
    ASSERT_TRUE(s.wait_for_text(power_row, power_col, "1.001"));
    ASSERT_TRUE(s.wait_for_text(scenario_row, 1, "Scenario ended", step_deadline)) << s.row_text(scenario_row);
    s.send(key::alt_x);
    ASSERT_EQ(s.wait_exit(), 0);
  }
  Series series;
  const RowsOf rows = read_record(record, &series);
  EXPECT_EQ(series.inputs.size(), std::size(operator_input_table)) << "every input is recorded";
  ASSERT_GE(rows.rows.size(), 3u) << read_file(record);
  // The spans in order: A before the key, A after it, B (and none after the end).
  ASSERT_EQ(rows.rows.size(), 3u) << read_file(record);
  EXPECT_EQ(rows.rows[0].values[power_at], 1.0f);
  EXPECT_EQ(rows.rows[1].values[power_at], 1.001f);
  EXPECT_EQ(rows.rows[2].values[power_at], 1.001f);
  EXPECT_EQ(rows.rows[0].values[intake_at], 50.0f);
  EXPECT_EQ(rows.rows[1].values[intake_at], 50.0f);
  EXPECT_EQ(rows.rows[2].values[intake_at], 60.0f);
  EXPECT_EQ(rows.rows[0].label, "A +0:00:00");
  EXPECT_EQ(rows.rows[1].label.substr(0, 4), "A +0");
  EXPECT_EQ(rows.rows[2].label.substr(0, 4), "B +0");
  EXPECT_NEAR(rows.rows[0].hours + rows.rows[1].hours, 1.0, 0.02);
  EXPECT_NEAR(series.total_hours, 2.0, 1e-9) << "the session lasts as long as the scenario";

  // The replay drives every input from the record: the recorded power at
  // the recorded span, and the keys of all inputs do nothing.
  Session r(with_arguments({"--scenario", record, "--speed", "3600"}));
  start(r);
  ASSERT_TRUE(r.wait_for([&] {
    return r.text(power_row, power_col, 5) == "1.001" && r.text(scenario_row, 1, 1) != " ";
  }, step_deadline));
  // The span of the key's effect, by its label, from its recorded time on.
  const std::string& label = rows.rows[1].label;
  EXPECT_EQ(r.text(scenario_row, 1, static_cast<int>(label.size()) + 2), label + "  ") << r.row_text(scenario_row);
  const int recorded_minute = std::stoi(label.substr(label.find(':') + 1, 2));
  EXPECT_GE(shown_minutes(r, static_cast<int>(label.size()) + 3), recorded_minute) << r.row_text(scenario_row);
  r.send(key::f1);
  ASSERT_TRUE(r.wait_for_text(scenario_row, 1, "reactor power is set by the scenario"));
  EXPECT_EQ(r.text(power_row, power_col, 5), "1.001");
  ASSERT_TRUE(r.wait_for_text(intake_row, intake_col, " 60.0", step_deadline));
  EXPECT_EQ(r.text(power_row, power_col, 5), "1.001");
  r.send(key::alt_x);
  EXPECT_EQ(r.wait_exit(), 0);
}

TEST_F(ScenarioTest, RecordAfterAHangUpHoldsEveryFinishedSpan) {
  const std::string record = path("hung.csv");
  Session s(with_arguments({"--scenario", file("day.csv", "time,intake_temp_f,hours\nA,50,1\nB,60,1\nC,70,100\n"),
                            "--speed", "3600", "--record", record}));
  start(s);
  ASSERT_TRUE(s.wait_for_text(intake_row, intake_col, " 70.0", step_deadline));
  s.close_terminal();
  ASSERT_EQ(s.wait_exit(), 128 + SIGHUP);
  const RowsOf rows = read_record(record);
  ASSERT_EQ(rows.rows.size(), 2u) << read_file(record);
  EXPECT_EQ(rows.rows[0].values[intake_at], 50.0f);
  EXPECT_EQ(rows.rows[1].values[intake_at], 60.0f);
  EXPECT_NEAR(rows.rows[0].hours, 1.0, 0.02);
  EXPECT_NEAR(rows.rows[1].hours, 1.0, 0.02);
}

std::string without_commas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// The study tool run on `arguments`: its standard output.
std::string table_output(const std::string& arguments) {
  std::string out;
  FILE* pipe = ::popen((std::string(CORVALE_TABLE_BINARY) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  ::pclose(pipe);
  return out;
}

// The value of the line named `name` of a block of totals: its first
// field after the name, or its `column`th.
std::string total_of(const std::string& text, const std::string& name, int column = 0) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string first, value;
    fields >> first;
    if (first != name) continue;
    for (int i = 0; i <= column; ++i) fields >> value;
    return value;
  }
  return "(no " + name + ")";
}

// The MWh within the limits from the study tool's rows: each row's gross
// output times its hours, in row order, over the rows below the
// high-backpressure alarm with neither permit alarm that converged.
std::string mwh_within_limits_of(const std::string& csv, const RowsOf& record) {
  std::istringstream lines(csv);
  std::string header;
  std::getline(lines, header);
  std::vector<std::string> names;
  {
    std::istringstream fields(header);
    for (std::string f; std::getline(fields, f, ',');) names.push_back(f);
  }
  auto at = [&names](const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  double mwh = 0;
  std::size_t i = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    // The labels are quoted and hold no comma.
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
    f.resize(names.size());
    const bool is_within = std::stof(f[at("bp_alarm")]) <= 1 && std::stof(f[at("dt_alarm")]) == 0 &&
                           std::stof(f[at("temp_alarm")]) == 0 && f[at("status")] != "not converged" &&
                           f[at("status")] != "Unable to compute";
    if (is_within) mwh += static_cast<double>(std::stof(f[at("gross_mwe")])) * record.rows.at(i).hours;
  }
  return grouped_fixed(mwh, 2);
}

TEST_F(ScenarioTest, DebriefFiguresAreTheStudyToolsOnTheRecord) {
  const std::string record = path("flown.csv");
  SessionOptions o = with_arguments({"--scenario",
                                     file("warm.csv", "time,intake_temp_f,price_per_mwh\n"
                                                      "cool,70,40\nwarm,80,60\nhot,86,120\nwarm again,80,60\n"),
                                     "--speed", "7200", "--record", record});
  o.rows = 26;
  Session s(o);
  start(s);
  // Half an hour into the warm row, the trainee brings the power down to 0.9.
  ASSERT_TRUE(s.wait_for_text(intake_row, intake_col, " 80.0", step_deadline));
  for (int i = 0; i < 100; ++i) s.send(key::f1);
  ASSERT_TRUE(s.wait_for_text(power_row, power_col, "0.900", step_deadline));
  ASSERT_TRUE(s.wait_for_text(scenario_row, 1, "Scenario ended", step_deadline));
  s.send(key::alt_x);
  ASSERT_EQ(s.wait_exit(), 0);
  const std::size_t at = s.output().rfind("Debrief\r\n");
  ASSERT_NE(at, std::string::npos) << s.output().substr(s.output().size() - 400);
  const std::string debrief = s.output().substr(at);

  const RowsOf rows = read_record(record);
  ASSERT_GE(rows.rows.size(), 5u) << read_file(record);
  const std::string given = table_output("--series '" + record + "' --totals");
  for (const char* name : {"hours", "mwh", "value_usd", "hours_bp_1", "hours_bp_2", "hours_trip", "hours_rise_limit",
                           "hours_outlet_limit"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(total_of(debrief, name), total_of(given, name)) << debrief << given;
  }
  const std::string best = table_output("--series '" + record + "' --totals --max-power --change-to power_level=1");
  EXPECT_EQ(total_of(debrief, "best_mwh_within_limits"), total_of(best, "mwh", 1)) << debrief << best;
  const std::string within = mwh_within_limits_of(table_output("--series '" + record + "' --csv"), rows);
  EXPECT_EQ(total_of(debrief, "mwh_within_limits"), within) << debrief;
  const double score = 100 * std::stod(without_commas(within)) /
                       std::stod(without_commas(total_of(best, "mwh", 1)));
  char score_text[32];
  std::snprintf(score_text, sizeof score_text, "%.1f", score);
  EXPECT_EQ(total_of(debrief, "score"), score_text) << debrief;
}

// Refused before the terminal is taken: nothing is drawn, the status is 2
// and one line names the fault.
TEST_F(ScenarioTest, FaultyScenarioAndExistingRecordAreRefusedWithNothingDrawn) {
  const std::string existing = file("existing.csv", "kept\n");
  ASSERT_EQ(::symlink(existing.c_str(), path("link.csv").c_str()), 0);
  const std::string good = file("good.csv", three_hours);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the first line of standard error
  };
  const Case cases[] = {
      {{"--scenario", file("bad.csv", "time,intake_temp_f\nA,50\nB,hot\n")}, path("bad.csv") + ":3:3: "},
      {{"--scenario", path("missing.csv")}, path("missing.csv") + ": cannot be opened: "},
      {{"--scenario", good, "--record", existing}, "corvale: " + existing + ": cannot be created: File exists"},
      {{"--scenario", good, "--record", path("link.csv")}, "corvale: " + path("link.csv") + ": cannot be created: File exists"},
      {{"--scenario", good, "--speed", "0"}, "corvale: --speed must be a whole number from 1 to 100000, not '0'"},
      {{"--scenario", good, "--speed", "100001"}, "corvale: --speed must be a whole number"},
      {{"--speed", "60"}, "corvale: --speed needs --scenario"},
      {{"--scenario"}, "corvale: --scenario needs a value"},
      {{"--record", "a", "--record", "b"}, "corvale: --record is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    Session s(with_arguments(c.arguments));
    std::optional<int> status = s.wait_exit(step_deadline);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(s.bytes_received(), 0u) << "nothing is drawn: " << s.output();
    const std::string error = s.error_text();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_EQ(read_file(existing), "kept\n") << "an existing file is never overwritten";
}

}  // namespace
}  // namespace corvale::e2e
