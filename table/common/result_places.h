// The places in result_figures (and so in TableRow::figures) of the
// figures the study tool reads by their meaning: totals, differences,
// statuses, marginals, the chart's default figures. Each is found once,
// by its CSV name, in the one table of figures (model/figures.h).
#pragma once

#include <cstddef>

#include "model/figures.h"

namespace corvale {

inline constexpr std::size_t gross_mwe_place = result_index("gross_mwe");
inline constexpr std::size_t value_per_day_place = result_index("value_per_day");
inline constexpr std::size_t gain_loss_place = result_index("gain_loss_per_day");
inline constexpr std::size_t bp_alarm_place = result_index("bp_alarm");
inline constexpr std::size_t dt_alarm_place = result_index("dt_alarm");
inline constexpr std::size_t temp_alarm_place = result_index("temp_alarm");
inline constexpr std::size_t model_gross_mwe_place = result_index("model_gross_mwe");

}  // namespace corvale
