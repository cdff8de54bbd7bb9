// The station's data: every number the plant model takes as given, in one
// record whose default value is the built-in CORVALE plant.
//
// A plant state is made from one of these (reset_design_parameters and
// load_curve_constants read it), and it carries the limits the pass and the
// study tool judge by (`PlantLimits`, `FitLimits`) with it to every point
// and thread. A
// plant read from a file differs from the default only where the file says
// so. Units are those of the plant's data sheets: deg F, US gpm, in.Hg
// absolute, MW, Btu/kWh, lbm/hr, US dollars.
//
// Widths: the design inputs, the fixed parameters, the NTU constants, the
// key steps and every limit are held as the singles the model stores and
// compares with (0.00001 is 9.9999997E-6, 3.81 is 3.8099999427795410); the
// curve coefficients are held as the decimals of the data sheets, in
// double precision, and rounded to single when loaded; the two numbers of
// the fit check are doubles, as its arithmetic is.
#pragma once

#include <array>
#include <cfloat>

namespace corvale {

// Four coefficients of a cubic in reactor power, c0 to c3.
using CurveCoefficients = std::array<double, 4>;

// The limits a key holds an input within, and what a study may set it to.
// A key that steps the value below `lowest` (to or below it when the input
// excludes its lowest) stores `key_floor`; one above `highest` stores
// `highest`. FLT_MAX: no upper limit.
struct InputLimits {
  float lowest;     // smallest value allowed, the input's unit
  float highest;    // largest value allowed, the input's unit
  float key_floor;  // what a down key stores below `lowest`
};

// The alarm limits, in the order of the alarm evaluation.
struct AlarmLimits {
  float recommended_bp_inhg;   // backpressure above which level 1, in.Hg
  float high_bp_inhg;          // backpressure above which level 2 (alarm), in.Hg
  float trip_bp_inhg;          // backpressure above which level 3 (trip), in.Hg
  float rise_select_outlet_f;  // outlet temperature from which the warm rise limit holds, deg F
  float warm_rise_f;           // condenser rise limit with the outlet at or above it, deg F
  float cool_rise_f;           // condenser rise limit with the outlet below it, deg F
  float outlet_f;              // condenser outlet temperature limit, deg F
};

// The range the turbine curves were fitted to, as the fit check judges it.
struct FitLimits {
  double tolerance_pct;             // how far below its running peak the correction may lie, percentage points
  double lowest_backpressure_inhg;  // backpressure from which the running peak is taken, in.Hg
};

// What a plant state carries besides its fields: the limits the alarm
// levels, the keys and the study tool's checks read.
struct PlantLimits {
  AlarmLimits alarms{2.5f, 3.81f, 7, 75, 30, 32, 102};
  // In the order of operator_input_table: power, circulating flow, intake,
  // cleanliness, recirculation, hotwell deviation, vacuum loss, price.
  std::array<InputLimits, 8> inputs{{
      {0.25f, 1.05f, 0.25f},
      {0.0f, FLT_MAX, 0.0f},
      {29.0f, 100.0f, 29.0f},
      {0.4f, 1.0f, 0.4f},
      {0.0f, 1.0f, 0.00001f},  // the floor is the design value: the fraction never becomes 0
      {0.0f, FLT_MAX, 0.0f},
      {0.0f, FLT_MAX, 0.0f},
      {0.0f, 1.0e6f, 0.0f},
  }};
};

// The design values the reset restores.
struct DesignInputs {
  float power_level = 1.0f;       // fraction of rated
  float circ_gpm = 311000;        // gpm
  float intake_temp_f = 48;       // deg F
  float cleanliness = 0.95f;      // fraction
  float recirc_frac = 0.00001f;   // not 0: the recirculation mixing always runs
  float hotwell_dev_f = 1.5f;     // deg F
  float vacuum_loss_inhg = 0;     // in.Hg
};

// The fixed plant parameters, which no key changes.
struct FixedParameters {
  float service_gpm = 10323;    // service-water flow joining the discharge, gpm
  float service_rise_f = 16;    // temperature rise of the service water, deg F
  float price_per_mwh = 54;     // value of electrical output, dollars per MWh
};

// The seven constants of the condenser's NTU formula.
struct NtuConstants {
  float ntu_k1 = 0.0734f;
  float ntu_k2 = 0.87f;
  float ntu_k3 = 49.77f;
  float ntu_k4 = 1.0f;
  float ntu_k5 = 1.642f;
  float ntu_k6 = 400000;
  float ntu_k7 = 0.875f;
};

// The turbine-generator curves in reactor power, as the data sheets give them.
struct CurveSets {
  std::array<CurveCoefficients, 5> hrc{{
      {-83.613146, 422.58261, -622.79685, 283.01935},
      {123.37307, -767.42144, 1230.7937, -583.65612},
      {-67.923989, 504.84591, -861.75149, 421.20656},
      {17.896337, -143.79201, 254.02242, -126.52886},
      {-1.6290343, 14.379191, -26.25511, 13.307604},
  }};                                                                       // heat-rate correction quartic's coefficients
  CurveCoefficients mwe{-37.452028, 741.55719, -41.531061, -7.259734};      // gross output, MW
  CurveCoefficients heat_rate{16103.994, -19264.316, 21079.914, -7990.587}; // design heat rate, Btu/kWh
  CurveCoefficients steam_flow{-1.19054, 7560091.6, -12.378775, 5.1537091}; // main steam flow, lbm/hr
};

// The steps of the console's input keys: added or subtracted, or for the
// circulating flow a factor.
struct KeySteps {
  float power_level_step = 0.001f;     // F1, F2
  float circ_gpm_down_factor = 0.99f;  // F3
  float circ_gpm_up_factor = 1.01f;    // F4
  float intake_temp_f_step = 0.5f;     // F5, F6, deg F
  float cleanliness_step = 0.01f;      // F7, F8
  float recirc_frac_step = 0.01f;      // F9, F10
  float hotwell_dev_f_step = 0.1f;     // Alt-2, Alt-3, deg F
  float vacuum_loss_inhg_step = 0.01f; // Alt-4, Alt-5, in.Hg
};

struct PlantData {
  DesignInputs design;
  FixedParameters fixed;
  NtuConstants condenser;
  CurveSets curves;
  KeySteps keys;
  PlantLimits limits;
  FitLimits fit{0.1, 1.0};
};

// The built-in plant.
inline const PlantData builtin_plant{};

}  // namespace corvale
