// Cost of one whole pass of the main loop on a headless console: the
// polling points, the solution, the alarm grading and the drawing of the
// main screen into the cell pages, with nothing presented. Also the loop's
// own bookkeeping around a pass, and the renderer's frame for the change
// one key press makes to the real main screen.
//
// Each program is started as the real one starts (design inputs, curve
// constants, the key table armed), then runs its first pass, which captures
// the baseline, and goes on until a pass changes nothing; the intake
// temperature of 100 F is reached by pressing F6 from the design's 48 F, as
// an operator would.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "simulator/key_commands.h"
#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "model/plant_state.h"
#include "services/terminal/screen_renderer.h"

namespace corvale {
namespace {

constexpr KeyPress f6_key{scan::function_key(6), 0, 0};

struct HeadlessProgram {
  Console console;
  Program p{console};

  HeadlessProgram() {
    console.start_console();
    p.version_text = std::string(program_version);
    reset_design_parameters(p.plant, builtin_plant, p.host);
    load_curve_constants(p.plant, builtin_plant, p.host);
    arm_key_commands(p);
    settle();
  }

  // Passes until one leaves the plant and the pages as it found them, as
  // the main loop runs them before it waits for a key. The first pass after
  // start-up captures the baseline, so the second still changes the screen.
  void settle() {
    for (int i = 0; i < 10; ++i) {
      PlantState plant = p.plant;
      TextScreen screen = console.screen;
      run_pass(p);
      if (std::memcmp(&plant, &p.plant, sizeof plant) == 0 && screen == console.screen) return;
    }
  }

  // One press, served at the first polling point of the passes that follow.
  void press_and_settle(KeyPress key) {
    console.keyboard.press(key);
    settle();
  }

  // F6 (0.5 F up each) until the intake reads `intake_temp_f`.
  bool raise_intake_to(float intake_temp_f) {
    for (int i = 0; i < 200 && p.plant.intake_temp_f.value() < intake_temp_f; ++i) press_and_settle(f6_key);
    return p.plant.intake_temp_f.value() == intake_temp_f;
  }
};

void run_passes(benchmark::State& state, float intake_temp_f) {
  HeadlessProgram h;
  if (!h.raise_intake_to(intake_temp_f)) {
    state.SkipWithError("the intake temperature was not reached by F6");
    return;
  }
  for (auto _ : state) {
    run_pass(h.p);
    benchmark::ClobberMemory();
  }
  state.counters["not_converged"] = h.p.plant.not_converged.value();
}

void BM_WholePassAtDesign(benchmark::State& state) { run_passes(state, 48.0f); }
void BM_WholePassAtIntake100F(benchmark::State& state) { run_passes(state, 100.0f); }
BENCHMARK(BM_WholePassAtDesign);
BENCHMARK(BM_WholePassAtIntake100F);

// What the main loop adds to every pass to tell an idle pass from a busy
// one: the snapshot of the plant and of all eight cell pages before it and
// their comparison after it.
void BM_PassChangeCheck(benchmark::State& state) {
  HeadlessProgram h;
  for (auto _ : state) {
    h.p.plant_at_pass_start = h.p.plant;
    h.p.screen_at_pass_start = h.console.screen;
    benchmark::ClobberMemory();
    bool is_unchanged = std::memcmp(&h.p.plant, &h.p.plant_at_pass_start, sizeof(PlantState)) == 0 &&
                        h.console.screen == h.p.screen_at_pass_start;
    benchmark::DoNotOptimize(is_unchanged);
  }
}
BENCHMARK(BM_PassChangeCheck);

// The frames that F6 and then F5 make from the design screen: every field
// that the intake temperature moves, back and forth.
void BM_RenderIntakeKeyFrame(benchmark::State& state) {
  HeadlessProgram h;
  Page design = h.console.screen.visible();
  h.press_and_settle(f6_key);
  Page raised = h.console.screen.visible();
  ScreenRenderer r;
  r.take_cleared({});
  r.render(design, {});
  const Page* frames[2] = {&design, &raised};
  std::size_t bytes = 0;
  int i = 0;
  for (auto _ : state) {
    std::string out = r.render(*frames[++i & 1], {});
    bytes += out.size();
  }
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RenderIntakeKeyFrame);

}  // namespace
}  // namespace corvale
