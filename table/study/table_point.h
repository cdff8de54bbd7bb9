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
// and runs one pass (run_plant_pass), whose display is the row. A row
// shows what the main screen would show: in a trip (backpressure level 3)
// the gross output and heat rate read 0, and the model's figures, read
// before the trip display, are kept beside them. Figures are the stored
// singles. A row also says whether its point lies beyond the range the
// turbine curves were fitted to (model/fit_range.h), judged on the model's
// figures before the trip display.
//
// A changed case (--change) solves each point again with its inputs
// changed: the delta added to the point's value of the input as a key
// press adds its step (in extended precision, stored as a single), then
// held within the input's key limits as a key holds it (an input without
// keys is not held).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/figures.h"
#include "model/plant_host.h"
#include "model/plant_state.h"
#include "table/study/power_limits.h"
#include "table/study/table_request.h"

namespace corvale {

enum class PointStatus {
  settled,            // both iterations met their test
  not_converged,      // an iteration ended at its bound; figures are its last step's
  unable_to_compute,  // the pass failed; no figures
};

struct TableRow {
  std::array<float, 2> swept_values{};  // values of the swept inputs, outer first
  PointStatus status = PointStatus::settled;
  // The stored singles of result_figures, in its order: as the screen shows
  // them (gross output and heat rate 0 in a trip), then the model's own.
  std::array<float, result_figure_count> figures{};
  bool is_beyond_fit = false;              // the point lies beyond the curves' fitted range
  // What a solver found of the point besides its figures: that no power
  // keeps it within its limits (a shutdown, whose plant makes nothing: the
  // gain or loss per day of no output against the baseline), or that no
  // inputs solve it (no figures; the solver's status says why).
  std::optional<float> shutdown_gain_loss_per_day;
  bool has_no_solution = false;
};

// Whether the row met its limits at no power: a shutdown, whose plant
// makes nothing, whatever its figures at the lowest step.
inline bool is_shutdown(const TableRow& row) { return row.shutdown_gain_loss_per_day.has_value(); }

// The row's output (`gross_mwe_place`) or its value per day
// (`value_per_day_place`) as the totals count it: nothing in a shutdown,
// the figure otherwise; none when the row adds nothing to the totals (it
// failed, or it has no solution).
std::optional<float> counted_output(const TableRow& row, std::size_t place);

// The request's plant (request.plant) after the baseline pass, with its
// design inputs, then the request's fixed point inputs, set for the next
// pass, carrying the plant's limits; its not_converged
// flag tells whether the baseline pass converged (a pass that does not is
// captured all the same, as Alt-1 would capture it). Throws
// TableUsageError when the baseline pass fails.
PlantState table_start_state(const TableRequest& request);

// The inputs a solver sets on a point: the point's own, then those it
// adds over them (fitted, changed, the power found), each by an append
// that makes room for it, however many a point has.
// A point's inputs are held in place up to `held_in_place`, and beyond
// that on the heap: a point is solved on every solving thread, which
// allocations would make meet in the heap.
class PointInputs {
 public:
  static constexpr std::size_t held_in_place = 32;
  void append(std::span<const InputSetting> settings) {
    for (const InputSetting& setting : settings) append(setting);
  }
  void append(const InputSetting& setting) {
    if (overflow_.empty() && count_ < held_in_place) {
      in_place_[count_++] = setting;
      return;
    }
    if (overflow_.empty()) overflow_.assign(in_place_.begin(), in_place_.begin() + static_cast<std::ptrdiff_t>(count_));
    overflow_.push_back(setting);
  }
  std::span<const InputSetting> settings() const {
    if (!overflow_.empty()) return overflow_;
    return std::span<const InputSetting>(in_place_.data(), count_);
  }

 private:
  std::array<InputSetting, held_in_place> in_place_{};
  std::size_t count_ = 0;
  std::vector<InputSetting> overflow_;
};

// One pass from `start` with `swept` set on top of its inputs. The row's
// swept values are those of `swept`, in order.
TableRow solve_point(const PlantState& start, std::span<const InputSetting> swept);

// A row that could not be computed, with no figures and the swept values
// of `swept` as solve_point gives them: the row of a point no inputs
// solve (its fits not met), and every pass's row until the pass completes.
TableRow unsolved_row(std::span<const InputSetting> swept);

// The change of gain or loss per unit of the swept input `axis` from one
// row to the next, as a single; empty when either row is not settled or
// the quotient is no finite single.
std::optional<float> marginal_gain(const TableRow& before, const TableRow& after, int axis);

// An input's value at the point that sets `point` on top of `start`: its
// last setting there (as apply_inputs leaves it), else the start's.
float value_at(const PlantState& start, std::span<const InputSetting> point, const OperatorInput& input);

// Sets each input of `settings` in the plant.
void apply_inputs(PlantState& s, std::span<const InputSetting> settings);

// The inputs of the changed case of the point that sets `point` on top of
// `start`, into `changed`: one setting per change, in order. Throws
// TableUsageError (naming `where`) when a change takes the circulating
// flow, which no key limit holds, or an input without keys outside its
// limits (the price to 0 or below).
void changed_inputs(const PlantState& start, std::span<const InputSetting> point, std::span<const InputChange> changes,
                    std::string_view where, std::vector<InputSetting>& changed);

}  // namespace corvale
