// Filling the plant state: the design reset and the built-in plant data.
//
// The design values and the curve coefficients are the plant's data sheets
// as the program holds them. Every assignment is a step of its own and
// begins with a polling point, so a key action may fall between any two of
// them.
#include "model/plant_state.h"

#include <cstddef>

#include "model/plant_host.h"

namespace corvale {
namespace {

// The coefficient sets in load order (hrc_curves[0..4], mwe_curve,
// heat_rate_curve, steam_flow_curve), each c0 to c3. Held as doubles and
// rounded to single when stored, as the data sheets give them.
constexpr double curve_coefficients[8][4] = {
    {-83.613146, 422.58261, -622.79685, 283.01935},
    {123.37307, -767.42144, 1230.7937, -583.65612},
    {-67.923989, 504.84591, -861.75149, 421.20656},
    {17.896337, -143.79201, 254.02242, -126.52886},
    {-1.6290343, 14.379191, -26.25511, 13.307604},
    {-37.452028, 741.55719, -41.531061, -7.259734},
    {16103.994, -19264.316, 21079.914, -7990.587},
    {-1.19054, 7560091.6, -12.378775, 5.1537091},
};

constexpr Single PowerCubic::*cubic_terms[4] = {&PowerCubic::c0, &PowerCubic::c1, &PowerCubic::c2,
                                                &PowerCubic::c3};

}  // namespace

// Nested form; the intermediate is carried in extended precision and only
// the value is rounded.
Single PowerCubic::evaluate(Single p) const {
  Extended t = p * c3;
  t = t + c2;
  t = p * t;
  t = t + c1;
  t = p * t;
  t = t + c0;
  return stored(t);
}

void reset_design_parameters(PlantState& s, PlantHost& host) {
  host.step(); s.power_level = 1.0f;
  host.step(); s.circ_gpm = 311000;
  host.step(); s.recirc_frac = 0.00001f;  // not 0: the recirculation mixing always runs
  host.step(); s.cleanliness = 0.95f;
  host.step(); s.intake_temp_f = 48;
  host.step(); s.service_gpm = 10323;
  host.step(); s.service_rise_f = 16;
  host.step(); s.hotwell_dev_f = 1.5f;
  host.step(); s.vacuum_loss_inhg = 0;
  host.step(); s.price_per_mwh = 54;
  host.step(); s.baseline_mwe = 0;
  host.step(); s.baseline_set = 0;
  host.step(); s.bp_alarm = 0;
  host.step(); host.clear_screen();
}

void load_curve_constants(PlantState& s, PlantHost& host) {
  host.step(); s.ntu_k1 = 0.0734f;
  host.step(); s.ntu_k2 = 0.87f;
  host.step(); s.ntu_k3 = 49.77f;
  host.step(); s.ntu_k4 = 1.0f;
  host.step(); s.ntu_k5 = 1.642f;
  host.step(); s.ntu_k6 = 400000;
  host.step(); s.ntu_k7 = 0.875f;

  PowerCubic* const sets[8] = {&s.hrc_curves[0], &s.hrc_curves[1], &s.hrc_curves[2],
                               &s.hrc_curves[3], &s.hrc_curves[4], &s.mwe_curve,
                               &s.heat_rate_curve, &s.steam_flow_curve};
  for (std::size_t set = 0; set < 8; ++set) {
    for (std::size_t term = 0; term < 4; ++term) {
      host.step(); sets[set]->*cubic_terms[term] = stored(curve_coefficients[set][term]);
    }
  }
}

}  // namespace corvale
