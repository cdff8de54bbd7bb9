// Cost of one solution pass of the plant model, with a host whose polling
// points do nothing, so that only the model's own arithmetic is measured.
#include <benchmark/benchmark.h>

#include "model/plant_host.h"
#include "model/plant_solution.h"

namespace corvale {
namespace {

// Design inputs with the baseline captured, then intake_temp_f set.
PlantState plant_at_intake(float intake_temp_f) {
  PlantState s;
  CountingHost host;
  reset_design_parameters(s, builtin_plant, host);
  load_curve_constants(s, builtin_plant, host);
  solve_plant(s, host);
  s.intake_temp_f = intake_temp_f;
  return s;
}

void solve_pass_at_intake(benchmark::State& state, float intake_temp_f) {
  PlantState s = plant_at_intake(intake_temp_f);
  CountingHost counter;
  SolveTrace trace;
  solve_plant(s, counter, &trace);
  SilentHost host;
  for (auto _ : state) {
    solve_plant(s, host);
    benchmark::DoNotOptimize(s);
  }
  state.counters["polling_points"] = static_cast<double>(counter.steps);
  state.counters["heat_rejection_steps"] = trace.heat_rejection_steps.front();
}

void BM_SolvePlantAtDesign(benchmark::State& state) { solve_pass_at_intake(state, 48.0f); }
void BM_SolvePlantAtIntake100F(benchmark::State& state) { solve_pass_at_intake(state, 100.0f); }

BENCHMARK(BM_SolvePlantAtDesign);
BENCHMARK(BM_SolvePlantAtIntake100F);

}  // namespace
}  // namespace corvale
