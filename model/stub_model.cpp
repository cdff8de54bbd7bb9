// Placeholder until the plant model lands.
#include "model/alarms.h"
#include "model/plant_solution.h"

namespace corvale {
// None of these five functions touches the state; those that use the host only step it, here
// before the screen is cleared.
void reset_design_parameters(PlantState&, PlantHost& host) { host.step(); host.clear_screen(); }
void load_curve_constants(PlantState&, PlantHost&) {}
void solve_plant(PlantState&, PlantHost& host) { host.step(); }
void capture_baseline(PlantState&, PlantHost&) {}
void evaluate_alarms(PlantState&, PlantHost& host) { host.step(); }
}  // namespace corvale
