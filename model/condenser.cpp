// Condenser heat transfer. The width of every literal is part of the model:
// f-suffixed literals are singles, unsuffixed ones doubles, whole numbers
// exact; changing one changes stored results.
#include "model/condenser.h"

namespace corvale {

// 0.511212 - 0.002511266 t + 0.0003476689 t^2 - 4.036519E-6 t^3 + 1.3986E-8 t^4
Extended hei_temperature_factor(Single t) {
  Extended u = t * 1.3986E-8f;
  u = u - 4.036519E-6;
  u = t * u;
  u = u + 0.0003476689;
  u = t * u;
  u = u - 0.002511266;
  u = t * u;
  u = u + 0.511212;
  return u;
}

// 0.20557 - 0.008568 t + 0.00031099 t^2 - 2.54974E-6 t^3 + 2.0247669E-8 t^4
Extended saturation_pressure_inhg(Single t) {
  Extended u = t * 2.0247669E-8;
  u = u - 2.54974E-6f;
  u = t * u;
  u = u + 0.00031099;
  u = t * u;
  u = u - 0.008568;
  u = t * u;
  u = u + 0.20557f;
  return u;
}

Extended heat_rate_correction_pct(Single b, const std::array<Single, 5>& hrc) {
  Extended u = b * hrc[4];
  u = u + hrc[3];
  u = b * u;
  u = u + hrc[2];
  u = b * u;
  u = u + hrc[1];
  u = b * u;
  u = u + hrc[0];
  return u;
}

void update_effectiveness(PlantState& s, PlantHost& host) {
  host.step(); s.hei_fw = hei_temperature_factor(s.cond_inlet_f);
  host.step();
  {
    // ntu = A sqrt(B / C); the products are formed left to right and only
    // ntu is stored. 3.14159 is the plant's own value of pi.
    const Extended a = ((s.ntu_k2 * s.ntu_k1) * s.hei_fw) * s.cleanliness;
    const Extended b = (((s.ntu_k4 * s.ntu_k3) * s.ntu_k5) * s.ntu_k6) * 12;
    const Extended c = (s.ntu_k7 * 3.14159f) * s.circ_gpm;
    s.ntu = a * checked_sqrt(b / c);
  }
  host.step(); s.effectiveness = 1 - 1 / checked_exp(s.ntu);
}

void update_backpressure(PlantState& s, PlantHost& host) {
  host.step(); s.rise_f = s.heat_rej / (489.8f * s.circ_gpm);
  host.step(); s.itd_f = s.rise_f / s.effectiveness;
  host.step(); s.ttd_f = s.itd_f - s.rise_f;
  // The floor raises only itd_f; ttd_f keeps the unfloored difference.
  host.step(); if (5 >= s.ttd_f) { host.step(); s.itd_f = 5 + s.rise_f; }
  host.step(); s.hotwell_f = s.cond_inlet_f + s.itd_f;
  host.step(); s.hotwell_f = s.hotwell_dev_f + s.hotwell_f;
  host.step(); s.backpressure = saturation_pressure_inhg(s.hotwell_f);
  host.step(); s.backpressure = s.vacuum_loss_inhg + s.backpressure;
}

void update_backpressure_correction(PlantState& s, PlantHost& host) {
  host.step(); s.hr_corr_pct = heat_rate_correction_pct(s.backpressure, s.hrc);
  // The output change at unchanged thermal power for a heat-rate change of
  // hr_corr_pct percent.
  host.step(); s.mw_corr_pct = (-s.hr_corr_pct * 100) / (s.hr_corr_pct + 100);
}

}  // namespace corvale
