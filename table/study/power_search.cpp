/*
 * Finds the highest power at which a point's plant pass keeps within the limits, by solving one
 * pass per candidate from the point's own power downward. A searcher sets the inputs on its start,
 * makes a key of them and asks the shared memory, which runs the search only for a key that has no
 * answer and is not being searched. A second, exhaustive scan judges every candidate and picks
 * from the full list. The remaining functions carry a search's outcome over to a table row.
 */
#include "table/study/power_search.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/figures.h"
#include "model/plant_pass.h"
#include "table/common/result_places.h"

namespace corvale {
namespace {

constexpr int lowest_candidate_k = 250;

// The order of the words is that of operator_input_table, so two points share a key only when
// every one of those inputs has the same bits.
SearchKey search_key(const PlantState& s) {
  SearchKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = single_bits(s.*operator_input_table[i].field);
  return key;
}

// How many candidates lie below `own`: the k from 250 up whose single is
// below it.
int candidates_below(float own) {
  // The product's floor is only a first guess, which the two loops correct by comparing the
  // candidates themselves. For an own power of 0.2505 the guess is 250, the second loop steps to
  // 251, and the result is 1: only 0.25 lies below. An own power of 0.25 or less gives 0.
  int k = static_cast<int>(std::floor(static_cast<double>(own) * 1000));
  if (k < lowest_candidate_k) k = lowest_candidate_k;
  while (k > lowest_candidate_k && power_candidate(k - 1) >= own) --k;
  while (power_candidate(k) < own) ++k;
  return k - lowest_candidate_k;
}

// The search's fixed part: the point's plant before any candidate.
PowerSearch new_search(const PlantState& point, const PowerLimits& limits) {
  PowerSearch found;
  found.backpressure = limits.backpressure;
  found.own_power_level = point.power_level.value();
  found.price_per_mwh = point.price_per_mwh.value();
  // With a price of 30 and a baseline of 100 this gives 30 * -100 * 24 = -72000. A Failure in the
  // arithmetic leaves 0 and does not stop the search.
  try {
    // The economics of a pass with no output.
    found.shutdown_gain_loss_per_day = stored((point.price_per_mwh * (0 - point.baseline_mwe)) * 24).value();
  } catch (const Failure&) {
    found.shutdown_gain_loss_per_day = 0;
  }
  return found;
}

PlantState at_power(PlantState s, float power_level) {
  s.power_level = power_level;
  return s;
}

// `passes`: the passes judged, counted.
PowerSearch search_down(const PlantState& point, const PowerLimits& limits, int& passes) {
  PowerSearch found = new_search(point, limits);
  ++passes;
  // `above` holds the breaks of the candidate judged last, which become the binding ones once the
  // next lower candidate keeps within the limits. Only this pass, at the point's own power,
  // reports its gross output.
  unsigned above = limit_breaks(point, limits, &found.own_gross_mwe);
  found.max_power_level = found.own_power_level;
  if (above == 0) return found;
  for (int i = candidates_below(found.own_power_level) - 1; i >= 0; --i) {
    const float power = power_candidate(lowest_candidate_k + i);
    ++passes;
    const unsigned breaks = limit_breaks(at_power(point, power), limits);
    found.max_power_level = power;
    if (breaks == 0) {
      found.binding = above;
      return found;
    }
    above = breaks;
  }
  // Here `above` belongs to the lowest candidate, or to the own power when no candidate lies below
  // it, and max_power_level already holds that same power.
  found.binding = above;
  found.is_limits_not_met = true;
  return found;
}

}  // namespace

float power_candidate(int k) {
  // The float of the double nearest k/1000, or a neighbour: 1000 x is exact
  // in double for a single x, so the distances compare exactly, and no
  // k/1000 lies halfway between two singles.
  const float guess = static_cast<float>(k / 1000.0);
  // The quotient is rounded to double and then to float, so both neighbours are tried too; the
  // strict comparison keeps the guess when distances are equal.
  float best = guess;
  for (float neighbour : {std::nextafter(guess, 0.0f), std::nextafter(guess, 2.0f)})
    if (std::fabs(1000.0 * neighbour - k) < std::fabs(1000.0 * best - k)) best = neighbour;
  return best;
}

// The state is taken by value, so solving it leaves the caller's point unsolved and fit for the
// next candidate. On the two early returns `gross_mwe` is not written, and an empty optional stays
// empty.
unsigned limit_breaks(PlantState s, const PowerLimits& limits, std::optional<float>* gross_mwe) {
  SilentHost host;
  NoDisplay display;
  try {
    run_plant_pass(s, host, display);
  } catch (const Failure&) {
    return stops_unable_to_compute;
  }
  if (s.not_converged == 1) return stops_not_converged;
  if (gross_mwe) *gross_mwe = s.gross_mwe.value();
  unsigned breaks = 0;
  // The trip is level 3 and the highest level a choice allows is 2, so a trip sets this bit under
  // each of the three choices.
  if (s.bp_alarm > limits.backpressure->highest_bp_level) breaks |= breaks_backpressure;
  if (limits.has_rise && s.dt_alarm == 1) breaks |= breaks_rise;
  if (limits.has_outlet && s.temp_alarm == 1) breaks |= breaks_outlet;
  return breaks;
}

std::size_t SearchMemory::KeyHash::operator()(const SearchKey& key) const {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t word : key) h = (h ^ word) * 1099511628211ull;
  // A product's low bits depend only on the low bits of its factors, and find() picks the shard by
  // the remainder of 64. Folding the upper half in lets the words' higher bits take part in that
  // choice.
  return static_cast<std::size_t>(h ^ (h >> 32));
}

PowerSearch SearchMemory::found_by(Shard& shard, const SearchKey& key, PowerSearch found, int passes) {
  {
    std::lock_guard<std::mutex> hold(shard.lock);
    shard.answers[key] = Answer{true, found};
    shard.searches += 1;
    shard.passes += static_cast<std::uint64_t>(passes);
  }
  // One condition serves all keys of the shard, so every waiter is woken and looks up its own key
  // again.
  shard.answer_found.notify_all();
  return found;
}

// A search that threw leaves no mark: a thread waiting for it searches.
void SearchMemory::forget(Shard& shard, const SearchKey& key) {
  {
    std::lock_guard<std::mutex> hold(shard.lock);
    shard.answers.erase(key);
  }
  // Of the woken threads that want this key, the first to get the lock finds no entry and marks it
  // again; the others go back to waiting.
  shard.answer_found.notify_all();
}

// The shards are locked one after another, so a total taken while searches run need not match any
// single moment.
std::uint64_t SearchMemory::searches() const {
  std::uint64_t total = 0;
  for (const Shard& shard : shards_) {
    std::lock_guard<std::mutex> hold(shard.lock);
    total += shard.searches;
  }
  return total;
}

std::uint64_t SearchMemory::passes() const {
  std::uint64_t total = 0;
  for (const Shard& shard : shards_) {
    std::lock_guard<std::mutex> hold(shard.lock);
    total += shard.passes;
  }
  return total;
}

// The start is kept by reference and must outlive the searcher; the limits are copied.
PowerSearcher::PowerSearcher(const PlantState& start, const PowerLimits& limits, SearchMemory& memory)
    : start_(start), limits_(limits), memory_(memory) {}

PowerSearch PowerSearcher::find(std::span<const InputSetting> inputs) const {
  PlantState point = start_;
  apply_inputs(point, inputs);
  // The key holds neither the limits nor the rest of the start, so one memory must serve only
  // searches that share both.
  return memory_.find(search_key(point), [&](int& passes) { return search_down(point, limits_, passes); });
}

PowerSearch scan_max_power(const PlantState& start, std::span<const InputSetting> inputs, const PowerLimits& limits) {
  PlantState point = start;
  apply_inputs(point, inputs);
  PowerSearch found = new_search(point, limits);
  const int below = candidates_below(found.own_power_level);
  // Every candidate's breaks, lowest first, the point's own power last.
  std::vector<unsigned> breaks;
  breaks.reserve(static_cast<std::size_t>(below) + 1);
  for (int i = 0; i < below; ++i) breaks.push_back(limit_breaks(at_power(point, power_candidate(lowest_candidate_k + i)), limits));
  breaks.push_back(limit_breaks(point, limits, &found.own_gross_mwe));
  auto power_of = [&](std::size_t i) {
    return i + 1 == breaks.size() ? found.own_power_level : power_candidate(lowest_candidate_k + static_cast<int>(i));
  };
  // Goes from the own power, which is last, down to index 0; testing before the decrement lets the
  // unsigned index end there. If breaks are {0, 2, 0, 1}, index 2 is the answer and 1 is binding.
  for (std::size_t i = breaks.size(); i-- > 0;) {
    if (breaks[i] != 0) continue;
    found.max_power_level = power_of(i);
    found.binding = i + 1 < breaks.size() ? breaks[i + 1] : 0;
    return found;
  }
  found.max_power_level = power_of(0);
  found.binding = breaks[0];
  found.is_limits_not_met = true;
  return found;
}

void note_search(TableRow& row, const PowerSearch& found) {
  // Cleared first, so that a row used before keeps no figure from an earlier shutdown.
  row.shutdown_gain_loss_per_day.reset();
  if (found.is_limits_not_met) row.shutdown_gain_loss_per_day = found.shutdown_gain_loss_per_day;
}

std::optional<float> lost_mwe(const TableRow& row, const PowerSearch& power) {
  if (!power.own_gross_mwe) return std::nullopt;
  const float own = *power.own_gross_mwe;
  const float found = power.is_limits_not_met ? 0.0f : row.figures[gross_mwe_place];
  // With 1000 at its own power and 950 in the row the loss is 50; a row that makes 1010 gives 0,
  // not -10.
  if (found >= own) return 0.0f;
  Single lost;
  try {
    lost = Extended(own) - Extended(found);
  } catch (const Failure&) {
    return std::nullopt;
  }
  return lost.value();
}

}  // namespace corvale
