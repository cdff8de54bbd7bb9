// A batch of a study's points, copied out of their source with room for
// each one's solution: what lets points be solved side by side, on several
// threads, after the source has moved on.
//
// A source's point holds views that last only until its next point
// (point_source.h); a batch owns a copy of everything a point is made of
// (its inputs, their columns, its targets, its label, hours, line and
// place in its block), so its points stay valid until the batch is
// cleared, and a solution beside each once it is to be solved. A batch
// holds at most batch_points points, so a study of a million rows is
// solved a few thousand at a time in memory that does not grow with it.
//
// A batch also knows which of its points repeat one before them: the same
// inputs in the same order, each set to the same value bit for bit, and
// the same targets. Such points have the same solution (a solve depends on
// nothing else), and an hourly series repeats its conditions often (the
// example year's 8,760 hours hold 211 temperatures), so each is solved
// once, and its repeats read its solution (parallel_solve.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/study/point_solver.h"
#include "table/study/point_source.h"
#include "table/study/table_request.h"

namespace corvale {

// Most points a batch holds: enough that a batch's threads are started and
// waited for seldom, few enough that its copies stay small (about 1 MiB).
constexpr std::size_t batch_points = 4096;

class PointBatch {
 public:
  // Empties the batch; what it holds keeps its room for the next points.
  void clear();
  // Appends a copy of `point`.
  void add(const StudyPoint& point);
  // Keeps the first `count` points alone.
  void cut(std::size_t count);
  // Gives every point a solution and a row of its own, before it is
  // solved (parallel_solve.h does).
  void make_room_for_solutions();
  // Trades points with `other`: each batch keeps the room of its own
  // solutions, so that batches that only carry points between threads
  // never hold any.
  void swap_points(PointBatch& other);

  std::size_t size() const { return places_.size(); }
  bool is_full() const { return size() == batch_points; }
  // Point `at`, as its source gave it; its views last until clear().
  StudyPoint point(std::size_t at) const;
  // Point `at`'s solution, once make_room_for_solutions() has been called:
  // a repeat's is its first's, unless set_apart() gave it its own.
  SolvedPoint& solved(std::size_t at) { return solved_[repeats_[at].has_own ? at : repeats_[at].first]; }
  // Gives repeat `at` a solution of its own, a copy of its first's, for a
  // solver that changes each point's after it is solved (in order).
  void set_apart(std::size_t at);
  // Point `at`'s row as its solving thread made it (parallel_solve.h).
  std::string& row_bytes(std::size_t at) { return row_bytes_[at]; }
  // The batch's first point that point `at` repeats; `at` when it
  // repeats none before it.
  std::size_t first_of(std::size_t at) const { return repeats_[at].first; }
  // The next point after `at` that repeats the same first point; no_repeat
  // when none does.
  std::size_t next_repeat(std::size_t at) const { return repeats_[at].next; }
  static constexpr std::size_t no_repeat = SIZE_MAX;
  // The points that repeat none before them: those that are solved.
  std::size_t first_count() const { return firsts_; }

 private:
  // Where a point's parts stand in the batch's arrays.
  struct Place {
    std::size_t inputs_at;       // first of its inputs in inputs_
    std::size_t input_count;     // its inputs
    std::size_t columns_at;      // first of its input columns in columns_
    std::size_t column_count;    // its input columns (none for a sweep)
    std::size_t label_at;        // its label's first byte in labels_
    std::size_t label_size;      // its label's bytes
    double hours;                // h
    std::size_t index_in_block;  // place in its block
    long line;                   // line in its series file; 0 for a sweep
    std::size_t targets_at;      // first of its targets in targets_
    std::size_t target_count;    // its targets (none for a sweep)
  };

  std::vector<Place> places_;
  std::vector<InputSetting> inputs_;  // every point's, one after another
  std::vector<long> columns_;         // every point's, one after another
  std::vector<float> targets_;        // every point's, one after another
  std::string labels_;                // every point's, one after another
  // Where a point stands among those it repeats or that repeat it.
  struct Repeat {
    std::uint64_t hash;  // of its inputs and targets
    std::size_t first;   // the first point it repeats; itself when none
    std::size_t next;    // the next point that repeats the same one; no_repeat: none
    std::size_t last;    // a first point's last repeat so far; itself when none
    bool has_own;        // set apart: a repeat with a solution of its own
  };
  bool is_same_point(std::size_t a, std::size_t b) const;

  std::vector<Repeat> repeats_;            // one per point
  // The first points by their hash: place + 1, 0 for none; it holds the
  // first batch_points of them.
  std::vector<std::uint32_t> first_table_;
  std::size_t firsts_ = 0;  // points that repeat none
  std::vector<SolvedPoint> solved_;   // one per point; kept beyond size() for the next points
  std::vector<std::string> row_bytes_;  // one per point, as solved_
};

// Clears `batch` and fills it with the next points of `source`, as many as
// it holds: false when the source had none left.
bool fill_batch(PointSource& source, PointBatch& batch);

}  // namespace corvale
