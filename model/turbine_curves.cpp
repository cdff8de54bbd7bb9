// Turbine-generator curves: each result stored before the next reads it.
#include "model/turbine_curves.h"

#include <cstddef>

namespace corvale {

void evaluate_turbine_curves(PlantState& s, PlantHost& host) {
  for (std::size_t k = 0; k < s.hrc.size(); ++k) {
    host.step(); s.hrc[k] = s.hrc_curves[k].evaluate(s.power_level);
  }
  host.step(); s.design_heat_rate = s.heat_rate_curve.evaluate(s.power_level);
  // 3415 Btu per kWh over the heat rate gives a fraction: a design heat rate of 10000 yields
  // 0.3415.
  host.step(); s.efficiency = 3415 / s.design_heat_rate;
  host.step(); s.gross_mwe = s.mwe_curve.evaluate(s.power_level);
  host.step(); s.thermal_mw = s.gross_mwe / s.efficiency;
  // Heat not turned into electricity, in Btu/hr: 3000 MW thermal less 1000 MW gross gives 6.83e9,
  // so both must be stored first.
  host.step(); s.heat_rej = 3415000.0f * (s.thermal_mw - s.gross_mwe);
}

void evaluate_steam_flow(PlantState& s, PlantHost& host) {
  host.step(); s.steam_flow = s.steam_flow_curve.evaluate(s.power_level);
}

}  // namespace corvale
