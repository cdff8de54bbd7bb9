// The highest power within the limits at a point: the search behind
// --max-power.
//
// The candidates are the reactor powers an operator's steps reach, the
// singles nearest k/1000 for whole k from 250 up, below the point's own
// power, and the point's own power on top. A candidate is judged by one
// complete pass from the study's start with the point's inputs and the
// candidate's power (power_limits.h says what keeps within the limits).
//
// The figures are not monotone in power: the iterations settle a step
// earlier or later from one power to the next, and far from design (low
// flows, high backpressures where the heat-rate correction turns over,
// recirculation) the passes jump between solutions, stop converging and
// converge again, so a power within the limits can lie above powers that
// break them. No candidate is skipped on the strength of the ones beside
// it: the search goes down from the top, and the first candidate within
// the limits is the answer. It is fast because of what it does not do per
// candidate (no row, no fit check) and because an hourly series repeats
// its conditions: the searcher remembers the answers of the points it has
// searched, keyed by the exact inputs, which determine the answer, in one
// memory shared by every thread that solves the study's rows; a point
// that another thread is searching is waited for, not searched again.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include "model/plant_state.h"
#include "table/study/power_limits.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {

// The candidate of whole k: the single nearest k/1000.
float power_candidate(int k);

// The inputs that decide a search, as bits: every input a study sets.
using SearchKey = std::array<std::uint32_t, std::size(operator_input_table)>;

// The answers of one study's searches, shared by the threads that solve
// its rows: in shards, each behind its own lock, so that threads seldom
// meet; an answer being searched is marked, and a thread that wants it
// waits for it. A shard that is full forgets its answers.
class SearchMemory {
 public:
  // The answer for `key`, searched by `search` (called without a lock)
  // only when no thread has it or is searching it.
  template <class Search>
  PowerSearch find(const SearchKey& key, const Search& search);
  // Searches made and the passes they judged, so far.
  std::uint64_t searches() const;
  std::uint64_t passes() const;

  // Answers kept at most in a shard, and the shards.
  static constexpr std::size_t most_per_shard = 1 << 9;
  static constexpr std::size_t shard_count = 64;

 private:
  struct KeyHash {
    std::size_t operator()(const SearchKey& key) const;
  };
  struct Answer {
    bool is_found = false;  // false: a thread is searching it
    PowerSearch found;
  };
  struct Shard {
    mutable std::mutex lock;
    std::condition_variable answer_found;
    std::unordered_map<SearchKey, Answer, KeyHash> answers;
    std::uint64_t searches = 0;
    std::uint64_t passes = 0;
  };
  PowerSearch found_by(Shard& shard, const SearchKey& key, PowerSearch found, int passes);
  void forget(Shard& shard, const SearchKey& key);

  std::array<Shard, shard_count> shards_;
};

// The searches of one study: its start, its limits and the memory of
// answers its owner hands it (the run's, shared by its threads), which
// must outlive it. find() may be called from several threads at once.
class PowerSearcher {
 public:
  PowerSearcher(const PlantState& start, const PowerLimits& limits, SearchMemory& memory);
  // The search at the point that sets `inputs` on top of the start.
  PowerSearch find(std::span<const InputSetting> inputs) const;
  const PlantState& start() const { return start_; }
  const PowerLimits& limits() const { return limits_; }
  const SearchMemory& memory() const { return memory_; }

 private:
  const PlantState& start_;
  PowerLimits limits_;
  SearchMemory& memory_;
};

template <class Search>
PowerSearch SearchMemory::find(const SearchKey& key, const Search& search) {
  Shard& shard = shards_[KeyHash{}(key) % shard_count];
  {
    std::unique_lock<std::mutex> hold(shard.lock);
    for (;;) {
      const auto known = shard.answers.find(key);
      if (known == shard.answers.end()) break;
      if (known->second.is_found) return known->second.found;
      shard.answer_found.wait(hold);
    }
    if (shard.answers.size() >= most_per_shard) std::erase_if(shard.answers, [](const auto& a) { return a.second.is_found; });
    shard.answers.emplace(key, Answer{});
  }
  int passes_judged = 0;
  PowerSearch found;
  try {
    found = search(passes_judged);
  } catch (...) {
    forget(shard, key);
    throw;
  }
  return found_by(shard, key, found, passes_judged);
}

// The same answer by judging every candidate, the definition the search is
// tested against.
PowerSearch scan_max_power(const PlantState& start, std::span<const InputSetting> inputs, const PowerLimits& limits);

// What keeps the pass at the point `s` (inputs set, not yet solved) from
// the limits: LimitBreak bits, 0 when it keeps within them. `gross_mwe`
// receives the gross output as the screen shows it (0 in a trip) when the
// pass converged.
unsigned limit_breaks(PlantState s, const PowerLimits& limits, std::optional<float>* gross_mwe = nullptr);

// Marks the row solved at the power `found` gave as a shutdown when no
// power keeps within the limits.
void note_search(TableRow& row, const PowerSearch& found);

// The gross output the limits take from a row solved at its highest power
// by `power`: what the point makes at its own power (nothing in a trip)
// less what the row makes (nothing in a shutdown), and 0 where the row
// makes at least as much; none when the output at its own power is
// unknown (that pass failed or did not converge).
std::optional<float> lost_mwe(const TableRow& row, const PowerSearch& power);

}  // namespace corvale
