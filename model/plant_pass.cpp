/*
 * Runs a plant pass in fixed order, all on one shared state.
 */
#include "model/plant_pass.h"

#include "model/alarms.h"
#include "model/plant_solution.h"

namespace corvale {

void run_plant_pass(PlantState& s, PlantHost& host, PassDisplay& display) {
  solve_plant(s, host);
  evaluate_alarms(s, host);
  show_pass(s, host, display);
}

void show_pass(PlantState& s, PlantHost& host, PassDisplay& display) {
  display.show_before_trip(s);
  // Overwrites solved output and heat rate, so check_fit_range must run before this.
  zero_tripped_output(s, host);
  display.show_after_trip(s);
}

}  // namespace corvale
