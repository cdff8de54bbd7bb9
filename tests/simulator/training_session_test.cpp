// Training sessions headless: the scenario's clock, the row in force, the
// record's rows read back by the study tool's reader, and a session driven
// by a clock the test moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/scenario.h"
#include "simulator/scenario_clock.h"
#include "simulator/session_record.h"
#include "simulator/training_session.h"
#include "table/series/series_reader.h"
#include "tests/simulator/console_fixture.h"

namespace corvale {
namespace {

using namespace std::chrono_literals;
using test::text_at;

const RealTime t0 = RealTime{} + 1000s;

TEST(ScenarioClock, RunsAtItsSpeedStopsAtItsLengthAndHoldsWhileFrozen) {
  ScenarioClock clock;
  clock.speed = 60;
  clock.length_s = 3600;
  start_clock(clock, t0);
  struct Case {
    std::chrono::milliseconds real;
    double seconds;
  };
  const Case running[] = {{0ms, 0}, {500ms, 30}, {1000ms, 60}, {59'000ms, 3540}, {60'000ms, 3600}, {90'000ms, 3600}};
  for (const Case& c : running) {
    SCOPED_TRACE(c.real.count());
    EXPECT_EQ(clock_seconds(clock, t0 + c.real), c.seconds);
  }
  toggle_freeze(clock, t0 + 10s);  // at 600
  EXPECT_EQ(clock_seconds(clock, t0 + 50s), 600);
  EXPECT_FALSE(real_time_at(clock, 700)) << "a frozen clock reaches nothing";
  toggle_freeze(clock, t0 + 50s);
  EXPECT_EQ(clock_seconds(clock, t0 + 51s), 660) << "it goes on from where it was frozen";
  EXPECT_FALSE(real_time_at(clock, 3601)) << "past the length";
}

// A series may last 1e269 hours: its times are no real times and no
// whole seconds, yet row 25 shows them.
TEST(ScenarioClock, ScenarioOfTheLongestSeriesNeitherOverflowsNorWakes) {
  TrainingSession session;
  session.scenario = Scenario{{&operator_input_named("intake_temp_f")}, {{"long", {50}, 0, 1e269 * 3600}}, 1e269 * 3600};
  session.clock.length_s = session.scenario->length_s;
  start_clock(session.clock, t0);
  EXPECT_FALSE(real_time_at(session.clock, 1e269 * 3600));
  EXPECT_TRUE(real_time_at(session.clock, 60));
  EXPECT_EQ(scenario_line(session, t0).substr(0, 31), "long  0:00 of 277777777777777:4");
}

// The time a wake is set for is never early, by however little.
TEST(ScenarioClock, RealTimeOfAReadingIsNeverBeforeIt) {
  for (double speed : {1.0, 7.0, 60.0, 3600.0, 99999.0, 100000.0}) {
    ScenarioClock clock;
    clock.speed = speed;
    start_clock(clock, t0);
    for (double seconds : {0.1, 1.0 / 3, 59.0, 60.0, 3600.0, 86400.0 * 7}) {
      SCOPED_TRACE(testing::Message() << speed << " " << seconds);
      std::optional<RealTime> at = real_time_at(clock, seconds);
      ASSERT_TRUE(at);
      EXPECT_GE(clock_seconds(clock, *at), seconds);
      EXPECT_LT(clock_seconds(clock, *at), seconds + speed * 1e-5);
    }
  }
}

Scenario scenario_of(const std::vector<double>& hours) {
  Scenario s;
  s.inputs = {&operator_input_named("intake_temp_f")};
  for (double h : hours) {
    s.rows.push_back({"row", {50}, s.length_s, h * 3600});
    s.length_s += h * 3600;
  }
  return s;
}

TEST(Scenario, RowInForceIsTheLastThatHasBegun) {
  const Scenario s = scenario_of({1, 0.5, 2});
  struct Case {
    double seconds;
    std::size_t row;
  };
  const Case cases[] = {{0, 0}, {3599.999, 0}, {3600, 1}, {5399, 1}, {5400, 2}, {12600, 2}, {1e9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(row_at(s, c.seconds), c.row);
  }
}

// Each shipped scenario reads, sets what it is about and lasts its time.
TEST(Scenario, ShippedScenariosReadWithTheirInputsAndLengths) {
  struct Case {
    const char* file;
    std::vector<std::string_view> inputs;
    double hours;
  };
  const Case cases[] = {
      {"heat_wave.csv", {"intake_temp_f", "price_per_mwh"}, 24},
      {"pump_trip.csv", {"circ_gpm", "intake_temp_f", "price_per_mwh"}, 7},
      {"air_leak.csv", {"intake_temp_f", "vacuum_loss_inhg"}, 8},
      {"fouling_week.csv", {"cleanliness", "intake_temp_f"}, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Scenario s = read_scenario(std::string(CORVALE_SOURCE_DIR) + "/examples/scenarios/" + c.file, builtin_plant.limits);
    std::vector<std::string_view> names;
    for (const OperatorInput* input : s.inputs) names.push_back(input->name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.inputs);
    EXPECT_EQ(s.length_s, c.hours * 3600);
  }
}

// Every input as the shortest decimal of its single and the hours as that
// of their double read back bit for bit; a label keeps every byte.
TEST(SessionRecord, RowsReadBackExactlyByTheSeriesReader) {
  struct Case {
    std::string label;
    float power;
    double hours;
  };
  const Case cases[] = {
      {"2026-08-26T14:00 +0:35:00", 1.001f, 1.0 / 3},
      {"a, \"quoted\" label\nover two lines", std::nextafter(1.0f, 0.0f), 1e-7},
      {"", 0.25f, 1234.5678901234567},
  };
  std::string text = record_header();
  for (const Case& c : cases) {
    InputValues values = {c.power, 311000, 50, 0.95f, 0.00001f, 1.5f, 0, 54};
    text += record_line(c.label, values, c.hours);
  }
  struct Rows final : SeriesSink {
    std::vector<std::string> labels;
    std::vector<std::vector<float>> values;
    std::vector<double> hours;
    void take_row(const Series&, const SeriesRow& row) override {
      labels.emplace_back(row.label);
      values.emplace_back(row.values.begin(), row.values.end());
      hours.push_back(row.hours);
    }
  } rows;
  const Series series = read_series_text(text, "record.csv", {}, &rows);
  ASSERT_EQ(series.inputs.size(), input_count);
  ASSERT_EQ(rows.labels.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.labels[i], cases[i].label);
    EXPECT_EQ(rows.values[i][0], cases[i].power);
    EXPECT_EQ(rows.values[i][4], 0.00001f);
    EXPECT_EQ(rows.hours[i], cases[i].hours);
  }
}

// A session with a clock the test moves and a record in a file of its own.
struct SessionTest : headless::ConsoleTest {
  TrainingSession session;
  RealTime now = t0;
  std::string record_path;

  void SetUp() override {
    record_path = ::testing::TempDir() + "corvale-session-" + std::to_string(::getpid()) + ".csv";
    ::unlink(record_path.c_str());
    session.now = [this] { return now; };
    session.clock.speed = 3600;  // an hour a second
    session.scenario = scenario_of({1, 1});
    session.scenario->rows[0] = {"A", {50}, 0, 3600};
    session.scenario->rows[1] = {"B", {60}, 3600, 3600};
    session.record = std::make_unique<SessionRecord>(record_path);
    p.session = &session;
    start_up();
    arm_scenario_keys(p);
    begin_session(p);
  }
  void TearDown() override { ::unlink(record_path.c_str()); }

  std::string record_text() const {
    std::ifstream in(record_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void pass_at(std::chrono::milliseconds real) {
    now = t0 + real;
    advance_session(p);
    run_pass(p);
  }
};

TEST_F(SessionTest, RowsTakeEffectAtTheHeadOfAPassAndEachChangeEndsASpan) {
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f) << "the first row before the first pass";
  pass_at(250ms);
  EXPECT_EQ(text_at(page(0), 25, 1, 31), "A  0:15 of 2:00  speed 3600    ");
  console.keyboard.press(headless::fkey(2));  // F2, served in the next pass
  pass_at(500ms);
  EXPECT_EQ(p.plant.power_level, 1.001f);
  pass_at(500ms);  // whose change the pass after it finds
  pass_at(999ms);
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f);
  pass_at(1000ms);
  EXPECT_EQ(p.plant.intake_temp_f, 60.0f);
  EXPECT_EQ(text_at(page(0), 25, 1, 9), "B  1:00 o");
  pass_at(2500ms);
  EXPECT_TRUE(session.has_ended);
  EXPECT_EQ(text_at(page(0), 25, 1, 38), std::string(scenario_ended_text) + " ");
  EXPECT_EQ(p.plant.intake_temp_f, 60.0f) << "the last row's inputs stay";
  end_session(p);
  const std::string text = record_text();
  // A until the key was served (at the head of the pass after it), A after
  // it, B to the end; nothing after the end.
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], record_header().substr(0, record_header().size() - 1));
  EXPECT_EQ(lines[1], "\"A +0:00:00\",1,311000,50,0.95,0.00001,1.5,0,54,0.5");
  EXPECT_EQ(lines[2], "\"A +0:30:00\",1.001,311000,50,0.95,0.00001,1.5,0,54,0.5");
  EXPECT_EQ(lines[3], "\"B +0:00:00\",1.001,311000,60,0.95,0.00001,1.5,0,54,1");
}

// A row begins at its own time however late the pass that notices it
// comes, so that a record of a session with no key holds each row's hours
// exactly, at any speed.
TEST_F(SessionTest, RowNoticedLateStillBeginsItsSpanAtItsOwnTime) {
  pass_at(250ms);
  pass_at(1700ms);  // row B began at 1000 ms
  EXPECT_EQ(p.plant.intake_temp_f, 60.0f);
  pass_at(2500ms);
  end_session(p);
  ASSERT_EQ(session.flown.size(), 2u);
  EXPECT_EQ(session.flown[0].hours, 1.0);
  EXPECT_EQ(session.flown[1].hours, 1.0);
  const std::string text = record_text();
  EXPECT_NE(text.find("\"A +0:00:00\",1,311000,50,0.95,0.00001,1.5,0,54,1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"B +0:00:00\",1,311000,60,0.95,0.00001,1.5,0,54,1\n"), std::string::npos) << text;
}

TEST_F(SessionTest, KeysOfTheScenariosInputsDoNothingAndResetKeepsThem) {
  session.clock.speed = 1;
  console.keyboard.press(headless::fkey(6));
  pass_at(100ms);
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f);
  EXPECT_EQ(text_at(page(0), 25, 1, 42), "intake temperature is set by the scenario ");
  EXPECT_EQ(page(0)[cell_index(25, 1)].attr & 0x0F, color_number(TextColor::yellow));
  console.keyboard.press(headless::fkey(4));
  console.keyboard.press(headless::alt_key(headless::alt::c));
  pass_at(200ms);
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f) << "Alt-C restores the design, not the scenario's inputs";
  pass_at(2099ms);
  EXPECT_EQ(text_at(page(0), 25, 1, 3), "int") << "the note stands for two seconds";
  pass_at(2100ms);
  EXPECT_EQ(text_at(page(0), 25, 1, 3), "A  ") << "the note has gone";
}

TEST_F(SessionTest, FreezeHoldsTheClockAndTheRowAndAddsNoTimeToTheSpan) {
  pass_at(500ms);
  console.keyboard.press(headless::alt_key(scan::key_p));
  pass_at(600ms);
  EXPECT_NE(text_at(page(0), 25, 1, 40).find("0:36 of 2:00  speed 3600  FROZEN"), std::string::npos)
      << text_at(page(0), 25, 1, 40);
  pass_at(5000ms);
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f) << "frozen in row A";
  console.keyboard.press(headless::alt_key(scan::key_p));
  pass_at(5100ms);
  pass_at(5499ms);
  EXPECT_EQ(p.plant.intake_temp_f, 50.0f);
  pass_at(5500ms);
  EXPECT_EQ(p.plant.intake_temp_f, 60.0f) << "row B after an hour of scenario time";
}

}  // namespace
}  // namespace corvale
