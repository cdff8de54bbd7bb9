// Alarm evaluation: the backpressure graded into four levels, and the two
// discharge-permit limits on the condenser's own water (not the mixed
// discharge). Every evaluation grades the current values afresh: no
// hysteresis, delay or latching. The limits are the plant's, held as
// singles and compared exactly with the stored values.
#include "model/alarms.h"

namespace corvale {
namespace {

// A comparison's value as a whole number: -1 for true, 0 for false.
int truth(bool holds) { return holds ? -1 : 0; }

}  // namespace

// Levels 0 to 3 by four separate tests, the last that holds winning. A
// backpressure of exactly 2.5 in.Hg is at the recommended value, not above
// it, so it is level 0; every backpressure gets a level.
void evaluate_alarms(PlantState& s, PlantHost& host) {
  const AlarmLimits& l = s.limits.alarms;
  host.step(); if (s.backpressure <= l.recommended_bp_inhg) { host.step(); s.bp_alarm = 0; }
  host.step(); if (s.backpressure > l.recommended_bp_inhg) { host.step(); s.bp_alarm = 1; }
  host.step(); if (s.backpressure > l.high_bp_inhg) { host.step(); s.bp_alarm = 2; }
  host.step(); if (s.backpressure > l.trip_bp_inhg) { host.step(); s.bp_alarm = 3; }

  // Each pair is one test with both comparisons made, combined by a bitwise
  // and of their whole-number truth values.
  host.step();
  if (truth(s.cond_out_f >= l.rise_select_outlet_f) & truth(s.cond_dt_f >= l.warm_rise_f)) {
    host.step(); s.dt_alarm = 1;
  } else {
    host.step();
    if (truth(s.cond_out_f < l.rise_select_outlet_f) & truth(s.cond_dt_f >= l.cool_rise_f)) {
      host.step(); s.dt_alarm = 1;
    } else {
      host.step(); s.dt_alarm = 0;
    }
  }

  host.step(); if (s.cond_out_f > l.outlet_f) { host.step(); s.temp_alarm = 1; } else { host.step(); s.temp_alarm = 0; }
}

void zero_tripped_output(PlantState& s, PlantHost& host) {
  host.step(); if (s.bp_alarm != 3) return;
  host.step(); s.gross_mwe = 0;
  host.step(); s.heat_rej = 0;
}

}  // namespace corvale
