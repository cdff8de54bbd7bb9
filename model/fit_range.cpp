// The fit check of a solved point.
//
// The peak of the correction quartic q over [lo, hi] lies at an end or
// where the slope q' (a cubic) falls through 0. The turning points of q'
// are the roots of q'' (a quadratic, solved in closed form); between them
// q' is monotone, so each piece holds at most one root of q', found by
// bisection to the last bit of a double. Near a maximum q is flat, so the
// root's error enters q squared: the peak is exact to rounding, far inside
// the 0.1-point tolerance, with no scan step to choose.
#include "model/fit_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace corvale {
namespace {

// Halvings that close any interval of doubles to neighbours: about 2100
// from the largest magnitudes down to the smallest subnormals.
constexpr int bisection_step_bound = 2200;

using Coefficients = std::array<double, 5>;  // c0..c4 of the quartic, percent per in.Hg^k

Coefficients widened(const std::array<Single, 5>& hrc) {
  Coefficients c{};
  for (std::size_t k = 0; k < c.size(); ++k) c[k] = hrc[k].value();
  return c;
}

double quartic(const Coefficients& c, double x) { return (((c[4] * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0]; }

double slope(const Coefficients& c, double x) { return ((4 * c[4] * x + 3 * c[3]) * x + 2 * c[2]) * x + c[1]; }

// Real roots of a x^2 + b x + c, in any order; a line when a is 0.
struct Roots {
  std::array<double, 2> at{};
  std::size_t count = 0;
};

Roots quadratic_roots(double a, double b, double c) {
  if (a == 0) return b == 0 ? Roots{} : Roots{{-c / b}, 1};
  const double discriminant = b * b - 4 * a * c;
  if (discriminant < 0) return {};
  // The root formed without cancellation, and the other from the product.
  const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
  if (q == 0) return {{0.0}, 1};
  return {{q / a, c / q}, 2};
}

// The root of q' on [a, b], where q' is monotone and changes sign.
double slope_root(const Coefficients& c, double a, double b) {
  const bool is_rising = slope(c, a) < 0;
  for (int step = 0; step < bisection_step_bound; ++step) {
    const double mid = a + (b - a) / 2;
    if (mid <= a || mid >= b) break;
    if ((slope(c, mid) < 0) == is_rising) a = mid; else b = mid;
  }
  return a;
}

double peak_of(const Coefficients& c, double lo, double hi) {
  // Ends of the pieces on which q' is monotone: the interval's, and in
  // between, in order, the turning points of q' inside it.
  const Roots turns = quadratic_roots(12 * c[4], 6 * c[3], 2 * c[2]);
  std::array<double, 4> ends{lo};
  std::size_t end_count = 1;
  for (std::size_t i = 0; i < turns.count; ++i)
    if (turns.at[i] > lo && turns.at[i] < hi) ends[end_count++] = turns.at[i];
  if (end_count == 3 && ends[2] < ends[1]) std::swap(ends[1], ends[2]);
  ends[end_count++] = hi;
  double peak = std::max(quartic(c, lo), quartic(c, hi));
  for (std::size_t i = 0; i + 1 < end_count; ++i) {
    const double a = ends[i], b = ends[i + 1];
    peak = std::max(peak, quartic(c, a));
    if ((slope(c, a) < 0) != (slope(c, b) < 0)) peak = std::max(peak, quartic(c, slope_root(c, a, b)));
  }
  return peak;
}

}  // namespace

double hr_corr_at_pct(const std::array<Single, 5>& hrc, double backpressure_inhg) {
  return quartic(widened(hrc), backpressure_inhg);
}

double peak_hr_corr_pct(const std::array<Single, 5>& hrc, double from_inhg, double to_inhg) {
  return peak_of(widened(hrc), from_inhg, to_inhg);
}

FitRange check_fit_range(const PlantState& solved) {
  const FitLimits& limits = solved.fit;
  const double b = solved.backpressure.value();
  FitRange fit{};
  fit.hr_corr_pct = hr_corr_at_pct(solved.hrc, b);
  fit.peak_hr_corr_pct = b > limits.lowest_backpressure_inhg
                             ? peak_hr_corr_pct(solved.hrc, limits.lowest_backpressure_inhg, b)
                                                          : fit.hr_corr_pct;
  fit.is_turned_over = fit.hr_corr_pct < fit.peak_hr_corr_pct - limits.tolerance_pct;
  fit.is_output_positive = solved.gross_mwe.value() > 0 && solved.heat_rej.value() > 0;
  const bool is_finite = std::isfinite(fit.hr_corr_pct) && std::isfinite(fit.peak_hr_corr_pct);
  fit.is_beyond_fit = fit.is_turned_over || !fit.is_output_positive || !is_finite;
  return fit;
}

bool is_beyond_fit(const PlantState& solved) { return check_fit_range(solved).is_beyond_fit; }

}  // namespace corvale
