#include "table/study/target_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvale {
namespace {

// Golden-section steps of the refinement of a near miss.
constexpr int refinement_steps = 16;
// Near misses refined, nearest the target first.
constexpr int refined_misses = 2;
// Values tried between the neighbours of a sample with no figure.
constexpr int gap_probes = 4;
// Passes spent looking on where a bracket's bisection ended at a jump.
constexpr int exploring_passes = 128;
// A jump at most this share of the spread of the figures seen marks a
// figure of many small pieces; a larger one (a trip, say) is taken as the
// one place where the figure crosses the target, and not looked around.
constexpr double small_jump_share = 0.25;

struct Sample {
  float value;
  std::optional<float> figure;
};

class Search {
 public:
  Search(double target, double tolerance, const FigureOf& figure_of)
      : target_(target), tolerance_(tolerance), figure_of_(figure_of) {
    seen.reserve(64);
  }

  Sample at(float value) {
    ++result.passes;
    const Sample s{value, figure_of_(value)};
    seen.insert(std::upper_bound(seen.begin(), seen.end(), value,
                                 [](float v, const Sample& t) { return v < t.value; }),
                s);
    return s;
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

  // Where every bracket's bisection ended at a jump over the target, the
  // figure is made of smooth pieces with jumps between them (an
  // iteration's count of steps changing), and a piece may still cross the
  // target between values tried: looks on, a pass at a time, until a value
  // meets it or `budget` passes are spent. First any neighbouring values
  // (of all tried) with figures on either side of the target that are not
  // neighbouring singles, by bisection; then the widest gap next to a
  // figure no further from the target than the largest jump seen, halved.
  bool explore(int budget) {
    for (; budget > 0; --budget) {
      double jump = 0;
      const Sample* before = nullptr;
      for (const Sample& s : seen) {
        if (!s.figure) continue;
        if (before && side(*before) != side(s) && std::nextafter(before->value, INFINITY) == s.value)
          jump = std::max(jump, std::fabs(static_cast<double>(*s.figure) - *before->figure));
        before = &s;
      }
      double lowest = std::numeric_limits<double>::infinity(), highest = -std::numeric_limits<double>::infinity();
      for (const Sample& s : seen) {
        if (!s.figure) continue;
        lowest = std::min<double>(lowest, *s.figure);
        highest = std::max<double>(highest, *s.figure);
      }
      if (jump > small_jump_share * (highest - lowest)) jump = 0;
      std::optional<float> next;
      double widest = 0;
      for (std::size_t i = 0; i < seen.size(); ++i) {
        if (!seen[i].figure) continue;
        std::size_t j = i + 1;
        while (j < seen.size() && !seen[j].figure) ++j;
        if (j == seen.size()) break;
        // A bracket across values that did not converge is left: the
        // crossing may lie where passes fail, as bisection found.
        const bool is_bracket = side(seen[i]) != side(seen[j]);
        if (is_bracket && j > i + 1) continue;
        if (!is_bracket && std::min(miss(seen[i]), miss(seen[j])) > jump) continue;
        // The widest gap between the values tried from one to the other.
        std::optional<float> mid;
        double gap = 0;
        for (std::size_t k = i; k < j; ++k) {
          const float m = static_cast<float>((static_cast<double>(seen[k].value) + seen[k + 1].value) / 2);
          if (m <= seen[k].value || m >= seen[k + 1].value) continue;
          const double width = static_cast<double>(seen[k + 1].value) - seen[k].value;
          if (width > gap) gap = width, mid = m;
        }
        if (!mid) continue;
        if (is_bracket) {
          next = mid;  // the lowest bracket left, bisected
          break;
        }
        if (gap > widest) widest = gap, next = mid;
      }
      if (!next) return false;
      if (take(at(*next))) return true;
    }
    return false;
  }

  TargetSearch result;
  std::vector<Sample> seen;  // every value tried, in order of value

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
  if (search.explore(exploring_passes)) return search.result;
  // Why no value met it. Where a pass failed or did not converge, the
  // figure may have crossed the target unseen.
  const bool has_all_converged =
      std::all_of(search.seen.begin(), search.seen.end(), [](const Sample& s) { return s.figure.has_value(); });
  if (!has_all_converged) return search.result;
  int sides = 0;
  for (const Sample& s : search.seen) sides |= search.side(s) > 0 ? 1 : 2;
  if (sides == 3) {
    // Every pass converged, on either side of the target, and none met it.
    search.result.outcome = TargetOutcome::jumps_over;
    return search.result;
  }
  search.result.outcome = sides == 1 ? TargetOutcome::below_range : TargetOutcome::above_range;
  // The end of the range whose figure is nearer the target: the lower
  // figure when every figure lies above it, the higher when below; the
  // figures compared themselves, as a target far off leaves no difference
  // in their distances from it.
  const Sample& first = samples.front();
  const Sample& last = samples.back();
  const bool is_low_nearer = sides == 1 ? *first.figure < *last.figure : *first.figure > *last.figure;
  const Sample& nearest = is_low_nearer || *first.figure == *last.figure ? first : last;
  search.result.value = nearest.value;
  search.result.figure = nearest.figure;
  search.result.is_level = *first.figure == *last.figure;
  return search.result;
}

}  // namespace corvale
