#pragma once

// The status words of a row, in one place: the output prints them, the
// limits, the fits and the charts name them.

#include <string_view>

namespace corvale {

inline constexpr std::string_view unable_to_compute_text = "Unable to compute";
inline constexpr std::string_view not_converged_status = "not converged";
inline constexpr std::string_view tripped_status = "tripped";
inline constexpr std::string_view beyond_fit_status = "beyond fit";
inline constexpr std::string_view limits_not_met_status = "limits not met";
// How the status of a point whose fits were not met begins.
inline constexpr std::string_view no_solution_status = "no solution";

}  // namespace corvale
