// What a training scenario adds to a pass of the main loop: the clock
// check and span test at the head of the pass, and row 25 drawn at its
// end, beside the plain whole pass at the design point (pass_bench.cpp's
// BM_WholePassAtDesign). The scenario is a day of hourly rows, each
// setting the intake temperature and the price, with its clock held at
// one reading so that every pass is the same.
#include <benchmark/benchmark.h>

#include <string>

#include "simulator/key_commands.h"
#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "simulator/training_session.h"

namespace corvale {
namespace {

struct ScenarioProgram {
  Console console;
  Program p{console};
  TrainingSession session;

  explicit ScenarioProgram(bool has_scenario) {
    const RealTime at = RealTime{} + std::chrono::hours(1);
    session.now = [at] { return at + std::chrono::seconds(90); };  // 1:30 into the day at speed 60
    session.clock.speed = 60;
    Scenario day;
    day.inputs = {&operator_input_named("intake_temp_f"), &operator_input_named("price_per_mwh")};
    for (int h = 0; h < 24; ++h) {
      day.rows.push_back({"2026-08-26T" + std::to_string(h) + ":00", {48, 54}, day.length_s, 3600});
      day.length_s += 3600;
    }
    session.scenario = std::move(day);
    if (has_scenario) p.session = &session;
    console.start_console();
    p.version_text = std::string(program_version);
    reset_design_parameters(p.plant, builtin_plant, p.host);
    load_curve_constants(p.plant, builtin_plant, p.host);
    arm_key_commands(p);
    if (has_scenario) {
      arm_scenario_keys(p);
      session.clock.mark = at;
      session.clock.length_s = session.scenario->length_s;
      set_row_inputs(p.plant, *session.scenario, 0);
    }
    for (int i = 0; i < 3; ++i) run_pass(p);
  }
};

void BM_WholePassWithScenario(benchmark::State& state) {
  ScenarioProgram s(true);
  for (auto _ : state) {
    advance_session(s.p);
    run_pass(s.p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholePassWithScenario);

void BM_WholePassWithoutScenario(benchmark::State& state) {
  ScenarioProgram s(false);
  for (auto _ : state) {
    run_pass(s.p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WholePassWithoutScenario);

// The head of a pass alone: the clock read, the row in force and the span
// test, with the real steady clock.
void BM_ScenarioClockCheck(benchmark::State& state) {
  ScenarioProgram s(true);
  s.session.now = RealClock::now;
  start_clock(s.session.clock, RealClock::now());
  s.session.clock.speed = 1;
  for (auto _ : state) {
    advance_session(s.p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScenarioClockCheck);

// Row 25 alone.
void BM_ScenarioLine(benchmark::State& state) {
  ScenarioProgram s(true);
  for (auto _ : state) {
    draw_scenario_line(s.p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScenarioLine);

}  // namespace
}  // namespace corvale
