// Whether a solved point lies within the range the turbine curves were
// fitted to.
//
// The backpressure correction of heat rate is a quartic in backpressure
// (in.Hg absolute) with coefficients that follow reactor power. A real
// turbine's penalty never falls as backpressure rises, but past its fitted
// range the quartic turns over, and the model then reports output gains no
// condenser gives. A point is beyond the fit when the correction at its
// solved backpressure is more than the plant's `fit.tolerance_pct`
// percentage points below the largest value the quartic takes anywhere from
// its `fit.lowest_backpressure_inhg` up to that backpressure; or when its gross
// output or gross heat rate is not above 0. The tolerance ignores the
// ripple of a few hundredths of a point the fitted curve has below
// 1.3 in.Hg.
//
// The check reads the solved figures of a pass, before the trip display
// sets the screen's output and heat rate to 0: in a trip the screen reads 0
// but the model's own figures decide. It is arithmetic in double precision
// on the stored singles, with no polling point and no failure: it changes
// nothing and is no plant step.
#pragma once

#include <array>

#include "model/plant_state.h"

namespace corvale {

struct FitRange {
  double hr_corr_pct;          // correction at the solved backpressure, percent
  double peak_hr_corr_pct;     // largest correction from the lowest backpressure up to the solved one, percent
  bool is_turned_over;         // hr_corr_pct more than the tolerance below the peak
  bool is_output_positive;     // gross output and gross heat rate both above 0
  bool is_beyond_fit;          // turned over, or output not positive
};

// The fit check of a state that a complete pass has solved (solve_plant,
// with or without evaluate_alarms) and the trip display has not yet
// zeroed: reads power-dependent hrc, backpressure, gross_mwe and heat_rej
// (the gross heat rate at the end of a pass), by the limits it carries. A
// backpressure at or below the lowest backpressure has no lower backpressure to compare with and never counts as
// turned over. A state whose figures are not finite (never the case after a
// pass that completed) is beyond the fit.
FitRange check_fit_range(const PlantState& solved);

// check_fit_range(solved).is_beyond_fit.
bool is_beyond_fit(const PlantState& solved);

// The correction quartic at `backpressure_inhg`, in double precision.
double hr_corr_at_pct(const std::array<Single, 5>& hrc, double backpressure_inhg);

// The largest value of the correction quartic on [from_inhg, to_inhg],
// from_inhg <= to_inhg: the larger of its ends and of its local maxima
// inside.
double peak_hr_corr_pct(const std::array<Single, 5>& hrc, double from_inhg, double to_inhg);

}  // namespace corvale
