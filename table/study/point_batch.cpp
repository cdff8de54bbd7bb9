/*
 * Copies points into flat arrays, with a Place holding each one's offsets and sizes, and rebuilds
 * a point as views over them. Each point added is hashed and looked up in an open-addressed table,
 * which links a repeat to its first and to the repeat before it. Solutions sit in separate arrays
 * that clearing, cutting and swapping leave alone, so room for them must be made after the points
 * are in and before a solution is read or set apart.
 */
#include "table/study/point_batch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace corvale {
namespace {

// Slots of the table of first points: a power of two, at most half full.
constexpr std::size_t first_table_size = std::bit_ceil(2 * batch_points);

// Comparing bits keeps 0.0 and -0.0 apart, and lets a NaN match one of the same bits, which ==
// would not.
std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::uint64_t mixed(std::uint64_t h, std::uint64_t word) { return (h ^ word) * 1099511628211ull; }

// A point's inputs and targets, hashed by what makes them the same point:
// each input, its value's bits, and each target's bits.
std::uint64_t point_hash(const StudyPoint& point) {
  std::uint64_t h = 1469598103934665603ull;
  for (const InputSetting& setting : point.inputs) {
    h = mixed(h, reinterpret_cast<std::uintptr_t>(setting.input));
    h = mixed(h, bits_of(setting.value));
  }
  h = mixed(h, point.targets.size());
  for (float target : point.targets) h = mixed(h, bits_of(target));
  // Slots come from the low bits, but multiplying carries differences only upwards, and round
  // floats differ mostly in their high bits; folding those down keeps such points from crowding
  // into the same slots.
  return h ^ (h >> 31);
}

}  // namespace

void PointBatch::clear() {
  places_.clear();
  inputs_.clear();
  columns_.clear();
  targets_.clear();
  labels_.clear();
  repeats_.clear();
  std::fill(first_table_.begin(), first_table_.end(), 0u);
  firsts_ = 0;
}

bool PointBatch::is_same_point(std::size_t a, std::size_t b) const {
  const StudyPoint pa = point(a);
  const StudyPoint pb = point(b);
  const auto same_setting = [](const InputSetting& x, const InputSetting& y) {
    return x.input == y.input && bits_of(x.value) == bits_of(y.value);
  };
  const auto same_target = [](float x, float y) { return bits_of(x) == bits_of(y); };
  return std::ranges::equal(pa.inputs, pb.inputs, same_setting) && std::ranges::equal(pa.targets, pb.targets, same_target);
}

void PointBatch::add(const StudyPoint& point) {
  // The offsets are the arrays' sizes before this point's parts go in, so the place must be
  // recorded first: with 6 inputs held, a point of 2 gets inputs_at 6 and input_count 2.
  places_.push_back(Place{inputs_.size(), point.inputs.size(), columns_.size(), point.input_columns.size(),
                          labels_.size(), point.label.size(), point.hours, point.index_in_block, point.line,
                          targets_.size(), point.targets.size()});
  inputs_.insert(inputs_.end(), point.inputs.begin(), point.inputs.end());
  columns_.insert(columns_.end(), point.input_columns.begin(), point.input_columns.end());
  targets_.insert(targets_.end(), point.targets.begin(), point.targets.end());
  labels_ += point.label;
  // Which point before it this one repeats, found by its hash in the
  // table of first points (beyond a batch's points, none: the table would
  // fill).
  const std::size_t at = repeats_.size();
  repeats_.push_back(Repeat{point_hash(point), at, no_repeat, at, false});
  Repeat& added = repeats_.back();
  if (firsts_ >= batch_points) {
    ++firsts_;
    return;
  }
  if (first_table_.empty()) first_table_.assign(first_table_size, 0u);
  // Probing ends at a match or an empty slot, and one is always empty since at most 4096 of the
  // 8192 are taken; the mask wraps slot 8191 round to 0.
  for (std::size_t slot = added.hash & (first_table_size - 1);; slot = (slot + 1) & (first_table_size - 1)) {
    const std::uint32_t held = first_table_[slot];
    if (held == 0) {
      first_table_[slot] = static_cast<std::uint32_t>(at + 1);
      ++firsts_;
      return;
    }
    Repeat& first = repeats_[held - 1];
    // The hash only rules points out cheaply; equal hashes still need the full comparison, which
    // can read this point because its parts are already stored.
    if (first.hash == added.hash && is_same_point(held - 1, at)) {
      added.first = held - 1;
      // A first's last starts as itself, so the same line makes the first link and later ones: if
      // 0, 3 and 7 are alike, 0 leads to 3 and 3 to 7, without walking the chain.
      repeats_[first.last].next = at;
      first.last = at;
      return;
    }
  }
}

void PointBatch::make_room_for_solutions() {
  if (solved_.size() < places_.size()) solved_.resize(places_.size());
  if (row_bytes_.size() < places_.size()) row_bytes_.resize(places_.size());
}

// Copies what the first's slot holds at this moment, so the first must be solved already; a first
// needs no copy, as it reads its own slot anyway.
void PointBatch::set_apart(std::size_t at) {
  const std::size_t first = repeats_[at].first;
  if (first == at) return;
  solved_[at] = solved_[first];
  repeats_[at].has_own = true;
}

void PointBatch::swap_points(PointBatch& other) {
  places_.swap(other.places_);
  inputs_.swap(other.inputs_);
  columns_.swap(other.columns_);
  targets_.swap(other.targets_);
  labels_.swap(other.labels_);
  repeats_.swap(other.repeats_);
  first_table_.swap(other.first_table_);
  std::swap(firsts_, other.firsts_);
}

// The points cut off take their place among the repeats with them: a
// point kept never names one beyond the batch's end.
void PointBatch::cut(std::size_t count) {
  if (count >= places_.size()) return;
  // The flat arrays keep the cut points' parts, which no place reaches any more.
  places_.resize(count);
  repeats_.resize(count);
  firsts_ = 0;
  for (std::size_t at = 0; at < count; ++at) {
    Repeat& repeat = repeats_[at];
    // A first stands before its repeats, so only next can point past the cut: with 0, 3 and 7
    // alike, cut(5) ends the chain at 3.
    if (repeat.next != no_repeat && repeat.next >= count) repeat.next = no_repeat;
    if (repeat.first == at) ++firsts_;
  }
}

// The views look into the batch's arrays, so an add() that makes one of them reallocate ends them
// too.
StudyPoint PointBatch::point(std::size_t at) const {
  const Place& p = places_[at];
  return StudyPoint{std::span(inputs_).subspan(p.inputs_at, p.input_count),
                    std::string_view(labels_).substr(p.label_at, p.label_size),
                    p.hours,
                    p.index_in_block,
                    p.line,
                    std::span(columns_).subspan(p.columns_at, p.column_count),
                    std::span(targets_).subspan(p.targets_at, p.target_count)};
}

bool fill_batch(PointSource& source, PointBatch& batch) {
  batch.clear();
  // Fullness is tested before next() is called; the other way round, a point would be taken from
  // the source and lost.
  StudyPoint point;
  while (!batch.is_full() && source.next(point)) batch.add(point);
  return batch.size() > 0;
}

}  // namespace corvale
