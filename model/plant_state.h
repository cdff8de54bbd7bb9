// The state of the simulated plant: one record, one instance for the run.
//
// Every numeric field is a `Single` (an IEEE single; see single.h), the flag
// and the alarm levels included. Units are those of the plant's data
// sheets: deg F, US gpm, lbm/hr, in.Hg absolute, MW, Btu/hr, Btu/kWh, US
// dollars. All fields are 0 until the design reset runs, but for the
// limits the plant was made with, which load_curve_constants sets.
#pragma once

#include <array>
#include <cstddef>

#include "model/plant_data.h"
#include "model/single.h"

namespace corvale {

// A cubic in reactor power, evaluated in nested form.
struct PowerCubic {
  Single c0, c1, c2, c3;  // constant, power, power squared, power cubed
  Single evaluate(Single p) const;
};

struct PlantState {
  // The limits of the plant the state was made from: the fit check, the
  // alarm levels and the inputs' limits read them. Set once, with the
  // curves. The fit's doubles come first, so that no padding lies between
  // fields (the idle test compares whole states bytewise).
  FitLimits fit;
  PlantLimits limits;

  // Operator inputs.
  Single power_level;       // reactor power, fraction of rated
  Single circ_gpm;          // circulating-water flow through the condenser, gpm
  Single intake_temp_f;     // ocean intake water temperature, deg F
  Single cleanliness;       // condenser cleanliness factor, fraction
  Single recirc_frac;       // fraction of the discharge recirculated to the intake
  Single hotwell_dev_f;     // hotwell temperature above saturation, deg F
  Single vacuum_loss_inhg;  // backpressure added for an air leak, in.Hg

  // Fixed plant parameters.
  Single service_gpm;     // service-water flow joining the discharge, gpm
  Single service_rise_f;  // temperature rise of the service water, deg F
  Single price_per_mwh;   // value of electrical output, dollars per MWh

  // Baseline of the gain-or-loss figure.
  Single baseline_mwe;  // gross output against which gain or loss is measured, MW
  Single baseline_set;  // 0: capture during the next pass; 1: captured

  // Constants of the condenser NTU formula.
  Single ntu_k1, ntu_k2, ntu_k3, ntu_k4, ntu_k5, ntu_k6, ntu_k7;

  // Turbine-generator curves in reactor power.
  std::array<PowerCubic, 5> hrc_curves;  // yield hrc[0..4]
  PowerCubic mwe_curve;                  // gross output before correction, MW
  PowerCubic heat_rate_curve;            // design heat rate, Btu/kWh
  PowerCubic steam_flow_curve;           // main steam flow, lbm/hr

  // Values of a solution pass.
  std::array<Single, 5> hrc;  // heat-rate correction quartic in backpressure, percent per in.Hg^k
  Single design_heat_rate;    // turbine heat rate at design backpressure, Btu/kWh
  Single efficiency;          // cycle efficiency, fraction
  Single gross_mwe;           // gross electrical output, MW
  Single thermal_mw;          // reactor thermal power, MW
  Single heat_rej;            // heat rejected, Btu/hr; at the end of a pass the gross heat rate, Btu/kWh
  Single cond_inlet_f;        // condenser inlet water temperature, deg F
  Single hei_fw;              // HEI inlet-water temperature factor
  Single ntu;                 // number of transfer units of the condenser
  Single effectiveness;       // condenser effectiveness
  Single rise_f;              // circulating-water temperature rise, deg F
  Single itd_f;               // initial temperature difference, deg F
  Single ttd_f;               // terminal temperature difference, deg F
  Single hotwell_f;           // saturation temperature plus hotwell deviation, deg F
  Single backpressure;        // condenser backpressure, in.Hg
  Single hr_corr_pct;         // heat-rate correction for backpressure, percent
  Single mw_corr_pct;         // output correction for backpressure, percent
  Single thermal_mw_new;      // thermal power recomputed in the heat-rejection iteration, MW
  Single heat_rej_new;        // heat rejection recomputed in the heat-rejection iteration, Btu/hr
  Single change_pct;          // relative change of the last iteration step, percent
  Single cond_dt_f;           // condenser water temperature rise, deg F
  Single cond_out_f;          // condenser outlet water temperature, deg F
  Single recirc_gpm;          // recirculated flow, gpm
  Single discharge_gpm;       // flow discharged to the ocean, gpm
  Single discharge_f;         // mixed discharge temperature, deg F
  Single new_inlet_f;         // inlet temperature given by the recirculation mixing, deg F
  Single ocean_dt_f;          // discharge temperature minus intake temperature, deg F
  Single value_per_day;       // dollar value of a day's gross output
  Single gain_loss_per_day;   // dollar gain (+) or loss (-) per day against the baseline
  Single steam_flow;          // main steam flow, lbm/hr

  // Alarm levels.
  Single bp_alarm;    // backpressure level 0 to 3
  Single dt_alarm;    // 1: condenser temperature rise at its permit limit
  Single temp_alarm;  // 1: condenser outlet temperature above its permit limit

  // 1 when the last pass ended an iteration at its step bound instead of
  // converging; 0 when it converged.
  Single not_converged;
};

static_assert(sizeof(PlantState) == offsetof(PlantState, not_converged) + sizeof(Single),
              "no padding after the last field: whole states are compared bytewise");

}  // namespace corvale

namespace corvale {

class PlantHost;

// Restores the operator inputs and fixed parameters to the plant's design
// values, and the baseline and backpressure level to 0, then clears the
// screen.
void reset_design_parameters(PlantState& s, const PlantData& plant, PlantHost& host);

// Sets the plant's NTU constants and eight curve coefficient sets, and its
// limits; once, at start-up.
void load_curve_constants(PlantState& s, const PlantData& plant, PlantHost& host);

}  // namespace corvale
