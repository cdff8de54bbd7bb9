// The point at the highest power within the limits (--max-power): the
// search's answer (power_search.h), with the row solved at that power.
//
// Its columns: the power found, what binds it (the limits' names joined by
// '+', or what stopped the next step) and the output the limits take; with
// a changed case the changed case's own beside them. A row that meets the
// limits at no power is a shutdown, its status "limits not met". Its
// totals, what the limits cost: the hours derated and of shutdown, the
// output lost (lost_mwe) times the hours and its value at each row's price
// (or, where the pass at the point's own power failed or did not converge,
// the hours of a loss unknown), and the hours each limit binds; the
// changed case's loss counts in the differences only where both losses
// are known. The chart's strip shows what bound each row's power, and its
// title says the power is the highest within the limits, a line under it
// naming them.
#pragma once

#include <string_view>
#include <vector>

#include "model/plant_state.h"
#include "table/study/point_solver.h"
#include "table/study/power_search.h"

namespace corvale {

class MaxPowerSolver final : public PointSolver {
 public:
  // `memory`: the run's memory of answers, shared by its threads.
  MaxPowerSolver(const PlantState& start, const PowerLimits& limits, SearchMemory& memory)
      : searcher_(start, limits, memory) {}
  void declare(TableLayout& layout) const override;
  const SolverTotals* totals() const override;
  void solve(const StudyPoint& point, SolvedPoint& solved) const override;

 private:
  PowerSearcher searcher_;
};

// The option that asks for the highest power.
inline constexpr std::string_view max_power_option = "--max-power";

// The chart figures of the highest power's columns, by their CSV names.
std::vector<std::string> max_power_chart_figures();

}  // namespace corvale
