// One point of a what-if table: one settled solution of the plant, as the
// simulator's next pass would compute it, reduced to a row of figures.
//
// The table starts as the simulator does (design reset, curve constants),
// with a host that polls nothing and draws nothing. The baseline is the
// corrected output of a pass at the design inputs, captured by that pass as
// the simulator's first pass captures it; or, when baseline inputs are
// given, the output of a complete pass at those inputs, captured as Alt-1
// captures it after the screen is drawn (so 0 if that pass trips the
// reactor). Every point then starts from that state with its own inputs
// and runs one pass: solve_plant, then evaluate_alarms. A row shows what
// the main screen would show: in a trip (backpressure level 3) the gross
// output and heat rate read 0, and the model's figures are kept beside
// them. Figures are the stored singles.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "model/plant_host.h"
#include "model/plant_state.h"
#include "table/table_request.h"

namespace corvale {

// A host for a program without a screen or keys.
class SilentHost final : public PlantHost {
 public:
  void step() override {}
  void locate(int, int) override {}
  void write_text(std::string_view) override {}
  void clear_screen() override {}
};

enum class PointStatus {
  settled,            // both iterations met their test
  not_converged,      // an iteration ended at its bound; figures are its last step's
  unable_to_compute,  // the pass failed; no figures
};

struct TableRow {
  std::array<float, 2> swept_values{};  // values of the swept inputs, outer first
  PointStatus status = PointStatus::settled;
  float gross_mwe = 0;          // as the screen shows it (0 in a trip), MW
  float heat_rate = 0;          // gross heat rate as the screen shows it (0 in a trip), Btu/kWh
  float steam_flow = 0;         // main steam flow, lbm/hr
  float backpressure = 0;       // condenser backpressure, in.Hg
  float cond_dt_f = 0;          // condenser water temperature rise, deg F
  float cond_out_f = 0;         // condenser outlet water temperature, deg F
  float ocean_dt_f = 0;         // discharge minus intake temperature, deg F
  float discharge_gpm = 0;      // flow discharged to the ocean, gpm
  float value_per_day = 0;      // dollar value of a day's output
  float gain_loss_per_day = 0;  // dollars per day against the baseline
  float bp_alarm = 0;           // backpressure level 0 to 3
  float dt_alarm = 0;           // 1: condenser rise at its permit limit
  float temp_alarm = 0;         // 1: condenser outlet above its permit limit
  float model_gross_mwe = 0;    // corrected output of the pass, also in a trip, MW
  float model_heat_rate = 0;    // gross heat rate of the pass, also in a trip, Btu/kWh
  std::optional<float> marginal_per_unit;  // gain or loss change, $/day per unit of the inner swept input
};

// The plant after the baseline pass, with the design inputs, then the
// request's fixed point inputs, set for the next pass. Throws
// TableUsageError when the baseline pass fails or does not converge.
PlantState table_start_state(const TableRequest& request);

// One pass from `start` with `swept` set on top of its inputs. The row's
// swept values are those of `swept`, in order; its marginal is empty.
TableRow solve_point(const PlantState& start, std::span<const InputSetting> swept);

// The change of gain or loss per unit of the swept input `axis` from one
// row to the next, as a single; empty when either row is not settled or
// the quotient is no finite single.
std::optional<float> marginal_gain(const TableRow& before, const TableRow& after, int axis);

// Sets each input of `settings` in the plant.
void apply_inputs(PlantState& s, std::span<const InputSetting> settings);

}  // namespace corvale
