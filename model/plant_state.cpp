// Filling the plant state from the plant's data: the design reset and the
// constants.
//
// The curve coefficients are the data sheets' decimals, rounded to single
// when stored. Every assignment is a step of its own and
// begins with a polling point, so a key action may fall between any two of
// them.
#include "model/plant_state.h"

#include <cstddef>

#include "model/plant_host.h"

namespace corvale {
namespace {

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

void reset_design_parameters(PlantState& s, const PlantData& plant, PlantHost& host) {
  const DesignInputs& d = plant.design;
  const FixedParameters& f = plant.fixed;
  host.step(); s.power_level = d.power_level;
  host.step(); s.circ_gpm = d.circ_gpm;
  host.step(); s.recirc_frac = d.recirc_frac;
  host.step(); s.cleanliness = d.cleanliness;
  host.step(); s.intake_temp_f = d.intake_temp_f;
  host.step(); s.service_gpm = f.service_gpm;
  host.step(); s.service_rise_f = f.service_rise_f;
  host.step(); s.hotwell_dev_f = d.hotwell_dev_f;
  host.step(); s.vacuum_loss_inhg = d.vacuum_loss_inhg;
  host.step(); s.price_per_mwh = f.price_per_mwh;
  host.step(); s.baseline_mwe = 0;
  host.step(); s.baseline_set = 0;
  host.step(); s.bp_alarm = 0;
  host.step(); host.clear_screen();
}

void load_curve_constants(PlantState& s, const PlantData& plant, PlantHost& host) {
  const NtuConstants& k = plant.condenser;
  s.fit = plant.fit;  // bookkeeping, not plant steps
  s.limits = plant.limits;
  host.step(); s.ntu_k1 = k.ntu_k1;
  host.step(); s.ntu_k2 = k.ntu_k2;
  host.step(); s.ntu_k3 = k.ntu_k3;
  host.step(); s.ntu_k4 = k.ntu_k4;
  host.step(); s.ntu_k5 = k.ntu_k5;
  host.step(); s.ntu_k6 = k.ntu_k6;
  host.step(); s.ntu_k7 = k.ntu_k7;

  // In load order: hrc_curves[0..4], mwe_curve, heat_rate_curve, steam_flow_curve.
  const CurveCoefficients* const given[8] = {&plant.curves.hrc[0], &plant.curves.hrc[1], &plant.curves.hrc[2],
                                             &plant.curves.hrc[3], &plant.curves.hrc[4], &plant.curves.mwe,
                                             &plant.curves.heat_rate, &plant.curves.steam_flow};
  PowerCubic* const sets[8] = {&s.hrc_curves[0], &s.hrc_curves[1], &s.hrc_curves[2],
                               &s.hrc_curves[3], &s.hrc_curves[4], &s.mwe_curve,
                               &s.heat_rate_curve, &s.steam_flow_curve};
  for (std::size_t set = 0; set < 8; ++set) {
    for (std::size_t term = 0; term < 4; ++term) {
      host.step(); sets[set]->*cubic_terms[term] = stored((*given[set])[term]);
    }
  }
}

}  // namespace corvale
