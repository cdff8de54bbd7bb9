// Alarm evaluation: the backpressure graded into four levels, and the two
// discharge-permit limits on the condenser's own water (not the mixed
// discharge). Every evaluation grades the current values afresh: no
// hysteresis, delay or latching.
#include "model/alarms.h"

namespace corvale {
namespace {

constexpr float recommended_bp_inhg = 2.5f;
constexpr float high_bp_alarm_inhg = 3.81f;
constexpr int trip_bp_inhg = 7;
constexpr int rise_limit_outlet_f = 75;  // the outlet temperature that selects the rise limit
constexpr int warm_rise_limit_f = 30;    // rise limit with the outlet at or above it
constexpr int cool_rise_limit_f = 32;    // rise limit with the outlet below it
constexpr int outlet_limit_f = 102;

// A comparison's value as a whole number: -1 for true, 0 for false.
int truth(bool holds) { return holds ? -1 : 0; }

}  // namespace

// Levels 0 to 3 by four separate tests, the last that holds winning. A
// backpressure of exactly 2.5 in.Hg is at the recommended value, not above
// it, so it is level 0; every backpressure gets a level.
void evaluate_alarms(PlantState& s, PlantHost& host) {
  host.step(); if (s.backpressure <= recommended_bp_inhg) { host.step(); s.bp_alarm = 0; }
  host.step(); if (s.backpressure > recommended_bp_inhg) { host.step(); s.bp_alarm = 1; }
  host.step(); if (s.backpressure > high_bp_alarm_inhg) { host.step(); s.bp_alarm = 2; }
  host.step(); if (s.backpressure > trip_bp_inhg) { host.step(); s.bp_alarm = 3; }

  // Each pair is one test with both comparisons made, combined by a bitwise
  // and of their whole-number truth values.
  host.step();
  if (truth(s.cond_out_f >= rise_limit_outlet_f) & truth(s.cond_dt_f >= warm_rise_limit_f)) {
    host.step(); s.dt_alarm = 1;
  } else {
    host.step();
    if (truth(s.cond_out_f < rise_limit_outlet_f) & truth(s.cond_dt_f >= cool_rise_limit_f)) {
      host.step(); s.dt_alarm = 1;
    } else {
      host.step(); s.dt_alarm = 0;
    }
  }

  host.step(); if (s.cond_out_f > outlet_limit_f) { host.step(); s.temp_alarm = 1; } else { host.step(); s.temp_alarm = 0; }
}

void zero_tripped_output(PlantState& s, PlantHost& host) {
  host.step(); if (s.bp_alarm != 3) return;
  host.step(); s.gross_mwe = 0;
  host.step(); s.heat_rej = 0;
}

}  // namespace corvale
