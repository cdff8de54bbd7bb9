#include "table/target_search.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvale {
namespace {

// Golden-section steps of the refinement of a near miss.
constexpr int refinement_steps = 16;
// Near misses refined, nearest the target first.
constexpr int refined_misses = 2;
// Values tried between the neighbours of a sample with no figure.
constexpr int gap_probes = 4;

struct Sample {
  float value;
  std::optional<float> figure;
};

class Search {
 public:
  Search(double target, double tolerance, const FigureOf& figure_of)
      : target_(target), tolerance_(tolerance), figure_of_(figure_of) {}

  Sample at(float value) {
    ++result.passes;
    return {value, figure_of_(value)};
  }
  bool meets(const Sample& s) const { return meets_target(s.figure, target_, tolerance_); }
  // 1 above the target, -1 below; for a sample with a figure.
  int side(const Sample& s) const { return static_cast<double>(*s.figure) > target_ ? 1 : -1; }
  double miss(const Sample& s) const { return std::fabs(static_cast<double>(*s.figure) - target_); }

  bool take(const Sample& s) {
    if (!meets(s)) return false;
    result.outcome = TargetOutcome::met;
    result.value = s.value;
    result.figure = s.figure;
    return true;
  }

  // Narrows a bracket (figures on either side of the target) until a value
  // meets the target; false when the figure jumps over it between two
  // neighbouring singles, or no pass converges inside.
  bool bisect(Sample a, Sample b) {
    while (true) {
      const float mid = static_cast<float>((static_cast<double>(a.value) + b.value) / 2);
      if (mid <= a.value || mid >= b.value) return false;
      Sample m = at(mid);
      if (!m.figure) {
        // Look a quarter of the way in from either end before giving up.
        bool found = false;
        for (double share : {0.25, 0.75}) {
          const float probe = static_cast<float>(a.value + share * (static_cast<double>(b.value) - a.value));
          if (probe <= a.value || probe >= b.value) continue;
          m = at(probe);
          if (m.figure) {
            found = true;
            break;
          }
        }
        if (!found) return false;
      }
      if (take(m)) return true;
      if (side(m) == side(a))
        a = m;
      else
        b = m;
    }
  }

  // Looks between `low` and `high` (either may be the near miss `best`) for
  // a value nearer the target than `best`, by golden sections of the miss.
  bool refine(Sample best, float low, float high) {
    constexpr double ratio = 0.6180339887498949;
    double left = low, right = high;
    for (int step = 0; step < refinement_steps && right - left > 0; ++step) {
      const double inner_left = right - ratio * (right - left);
      const double inner_right = left + ratio * (right - left);
      const Sample l = at(static_cast<float>(inner_left));
      const Sample r = at(static_cast<float>(inner_right));
      for (const Sample& s : {l, r}) {
        if (take(s)) return true;
        if (s.figure && side(s) != side(best)) {
          if (s.value < best.value ? bisect(s, best) : bisect(best, s)) return true;
        }
      }
      const double l_miss = l.figure ? miss(l) : INFINITY;
      const double r_miss = r.figure ? miss(r) : INFINITY;
      if (l_miss <= r_miss)
        right = inner_right;
      else
        left = inner_left;
    }
    return false;
  }

  TargetSearch result;

 private:
  double target_, tolerance_;
  const FigureOf& figure_of_;
};

}  // namespace

TargetSearch search_target(float low, float high, double target, double tolerance, const FigureOf& figure_of) {
  Search search(target, tolerance, figure_of);
  std::vector<Sample> samples;
  for (int i = 0; i < target_samples; ++i) {
    const float value = i + 1 == target_samples
                            ? high
                            : static_cast<float>(low + (static_cast<double>(high) - low) * i / (target_samples - 1));
    if (!samples.empty() && value <= samples.back().value) continue;
    samples.push_back(search.at(value));
  }
  // Where a sample has no figure, passes fail or do not converge nearby,
  // and the figure may take any value between the ones that do: look
  // inside each such gap for values that converge.
  std::vector<Sample> probes;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i].figure) continue;
    const double from = samples[i == 0 ? i : i - 1].value;
    const double to = samples[i + 1 == samples.size() ? i : i + 1].value;
    for (int k = 1; k <= gap_probes; ++k) {
      const float value = static_cast<float>(from + (to - from) * k / (gap_probes + 1));
      if (value != samples[i].value) probes.push_back(search.at(value));
    }
  }
  samples.insert(samples.end(), probes.begin(), probes.end());
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.value < b.value; });
  // The brackets and the samples that meet the target, lowest first.
  const Sample* previous = nullptr;
  for (const Sample& s : samples) {
    if (!s.figure) continue;
    if (search.take(s)) return search.result;
    if (previous && search.side(*previous) != search.side(s) && search.bisect(*previous, s)) return search.result;
    previous = &s;
  }
  // Near misses: between a sample's neighbours the figure may touch the
  // target, or cross it and come back.
  std::vector<std::size_t> defined;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].figure) defined.push_back(i);
  std::sort(defined.begin(), defined.end(),
            [&](std::size_t a, std::size_t b) { return search.miss(samples[a]) < search.miss(samples[b]); });
  for (std::size_t n = 0; n < defined.size() && n < static_cast<std::size_t>(refined_misses); ++n) {
    const std::size_t i = defined[n];
    const float from = samples[i == 0 ? i : i - 1].value;
    const float to = samples[i + 1 == samples.size() ? i : i + 1].value;
    if (search.refine(samples[i], from, to)) return search.result;
  }
  if (defined.empty()) return search.result;  // not converged anywhere sampled
  // Above or below the range only when every sample gives a figure: where
  // passes fail, the figure may have crossed the target unseen.
  if (defined.size() < samples.size()) return search.result;
  int sides = 0;
  for (std::size_t i : defined) sides |= search.side(samples[i]) > 0 ? 1 : 2;
  const Sample& nearest = samples[defined.front()];
  search.result.value = nearest.value;
  search.result.figure = nearest.figure;
  if (sides == 1) search.result.outcome = TargetOutcome::below_range;
  if (sides == 2) search.result.outcome = TargetOutcome::above_range;
  return search.result;  // both sides and no crossing: the figure jumps over the target
}

}  // namespace corvale
