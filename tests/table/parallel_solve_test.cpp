// Points solved a batch at a time on several threads: a batch keeps its
// own copy of each point after the source has moved on, every point is
// solved into its own solution whatever the number of threads (a point
// that repeats one before it solved once, its solution copied), and a
// solve that throws on a worker comes back to the calling thread as the
// first failure in the batch's order, with every point before it solved.
#include "table/study/parallel_solve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "table/study/point_batch.h"

namespace corvale {
namespace {

const OperatorInput& input_named(std::string_view name) { return *find_operator_input(name); }

// What a point of ReusingSource is, by its place in the source.
struct ExpectedPoint {
  std::vector<InputSetting> inputs;
  std::string label;
  double hours;
  std::size_t index_in_block;
  long line;
  std::vector<long> input_columns;
};

ExpectedPoint expected_point(std::size_t at) {
  ExpectedPoint p{{}, "p" + std::to_string(at * 37), static_cast<double>(at) + 0.5, at % 7, static_cast<long>(at) + 2, {}};
  // From one to three inputs, so that the points' parts are of unequal
  // sizes; each point its own (none repeats another).
  p.inputs.push_back({&input_named("intake_temp_f"), static_cast<float>(at)});
  if (at % 3 > 0) p.inputs.push_back({&input_named("circ_gpm"), static_cast<float>(at * 10)});
  if (at % 3 > 1) p.inputs.push_back({&input_named("cleanliness"), static_cast<float>(at % 5) / 10});
  for (std::size_t i = 0; i < p.inputs.size(); ++i) p.input_columns.push_back(static_cast<long>(at + i));
  return p;
}

// A source of `count` points that writes each into the same buffers, as
// the real sources do: a point's views show the next point once next() is
// called again.
class ReusingSource final : public PointSource {
 public:
  explicit ReusingSource(std::size_t count) : count_(count) {}
  void rewind() override { next_ = 0; }
  bool next(StudyPoint& point) override {
    if (next_ == count_) return false;
    const std::size_t at = next_++;
    current_ = expected_point(at);
    point = StudyPoint{current_.inputs, current_.label, current_.hours, current_.index_in_block, current_.line,
                       current_.input_columns};
    return true;
  }
  std::string place(const StudyPoint&, const OperatorInput&) const override { return "the point"; }

 private:
  std::size_t count_;
  std::size_t next_ = 0;
  ExpectedPoint current_;
};

void expect_point(const StudyPoint& got, std::size_t at) {
  const ExpectedPoint e = expected_point(at);
  ASSERT_EQ(got.inputs.size(), e.inputs.size());
  for (std::size_t i = 0; i < e.inputs.size(); ++i) {
    EXPECT_EQ(got.inputs[i].input, e.inputs[i].input);
    EXPECT_EQ(got.inputs[i].value, e.inputs[i].value);
  }
  EXPECT_EQ(got.label, e.label);
  EXPECT_EQ(got.hours, e.hours);
  EXPECT_EQ(got.index_in_block, e.index_in_block);
  EXPECT_EQ(got.line, e.line);
  EXPECT_EQ(std::vector<long>(got.input_columns.begin(), got.input_columns.end()), e.input_columns);
}

TEST(PointBatch, KeepsEveryPointAsTheSourceGaveItAfterTheSourceMovedOn) {
  ReusingSource source(2 * batch_points + 3);
  PointBatch batch;
  std::size_t first = 0;
  for (std::size_t expected_size : {batch_points, batch_points, std::size_t{3}}) {
    ASSERT_TRUE(fill_batch(source, batch));
    ASSERT_EQ(batch.size(), expected_size);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      SCOPED_TRACE("point " + std::to_string(first + i));
      expect_point(batch.point(i), first + i);
    }
    first += batch.size();
  }
  EXPECT_FALSE(fill_batch(source, batch));
  EXPECT_EQ(batch.size(), 0u);
}

// A solver that writes what it reads of each point into its solution, and
// throws, naming the point, for the labels it is given.
class RecordingSolver final : public PointSolver {
 public:
  explicit RecordingSolver(std::vector<std::string> throwing_labels) : throwing_(std::move(throwing_labels)) {}
  bool checks_points() const override { return false; }
  void check(const StudyPoint&, const PointSource&) const override {}
  void solve(const StudyPoint& point, SolvedPoint& solved) const override {
    for (const std::string& label : throwing_)
      if (point.label == label) throw std::runtime_error("solve of " + label);
    solved.row = TableRow{};
    solved.row.figures[0] = static_cast<float>(point.line);
    solved.row.figures[1] = static_cast<float>(point.label.size());
  }

 private:
  std::vector<std::string> throwing_;
};

void expect_solved(PointBatch& batch, std::size_t first) {
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const ExpectedPoint e = expected_point(first + i);
    ASSERT_EQ(batch.solved(i).row.figures[0], static_cast<float>(e.line)) << "point " << first + i;
    ASSERT_EQ(batch.solved(i).row.figures[1], static_cast<float>(e.label.size())) << "point " << first + i;
  }
}

// Every point solved into its own solution, batch after batch, by the same
// threads.
// The label of point `at` of ReusingSource.
std::string label_of(std::size_t at) { return expected_point(at).label; }

TEST(ParallelSolve, SolvesEveryPointOfEachBatchIntoItsOwnSolution) {
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const RecordingSolver solver({});
    ParallelSolve solving(solver, jobs);
    ReusingSource source(batch_points + 100);
    PointBatch batch;
    std::size_t first = 0;
    while (fill_batch(source, batch)) {
      EXPECT_EQ(solving.solve(batch), nullptr);
      expect_solved(batch, first);
      first += batch.size();
    }
    EXPECT_EQ(first, batch_points + 100);
  }
}

// Two batches in turn, as the run uses them: one solved by the workers
// while the next is read. Each point's row is made on the thread that
// solved it, from its own solution, whatever the threads; and a batch
// started and never finished (a run that stops) ends with the object.
TEST(ParallelSolve, RowsAreMadeOnTheSolvingThreadsWhileTheNextBatchIsRead) {
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const RecordingSolver solver({});
    std::vector<std::size_t> rows_made(static_cast<std::size_t>(jobs), 0);
    std::size_t threads = 0;
    PointBatch batches[2];  // outlives the solve that may still hold one
    ParallelSolve solving(solver, jobs, [&](std::size_t thread, const StudyPoint& point, const SolvedPoint& solved,
                                            std::string& bytes) {
      ASSERT_LT(thread, threads);
      ++rows_made[thread];
      bytes = std::string(point.label) + "=" + std::to_string(static_cast<long>(solved.row.figures[0]));
    });
    threads = solving.threads();
    ASSERT_LE(threads, static_cast<std::size_t>(jobs));
    ReusingSource source(3 * batch_points + 100);
    ASSERT_TRUE(fill_batch(source, batches[0]));
    std::size_t first = 0, taken = 0;
    for (;;) {
      PointBatch& batch = batches[taken % 2];
      PointBatch& next = batches[(taken + 1) % 2];
      solving.start(batch);
      const bool has_next = fill_batch(source, next);
      ASSERT_EQ(solving.finish(batch), nullptr);
      expect_solved(batch, first);
      for (std::size_t i = 0; i < batch.size(); ++i)
        ASSERT_EQ(batch.row_bytes(i), label_of(first + i) + "=" + std::to_string(expected_point(first + i).line));
      first += batch.size();
      ++taken;
      if (!has_next) break;
    }
    EXPECT_EQ(first, 3 * batch_points + 100);
    std::size_t made = 0;
    for (std::size_t count : rows_made) made += count;
    EXPECT_EQ(made, first);
    // Started, never finished.
    ReusingSource more(batch_points);
    ASSERT_TRUE(fill_batch(more, batches[0]));
    solving.start(batches[0]);
  }
}


// A solve that throws: the batch is cut to the points before the first that
// threw, each solved, and that one's exception comes back, however many
// threads there are and whichever found its failure first. The next batch
// starts afresh.
TEST(ParallelSolve, SolveThatThrowsComesBackAsTheFirstFailureWithThePointsBeforeItSolved) {
  struct Case {
    std::vector<std::size_t> throwing;  // points whose solve throws
    std::size_t first_failed;
  };
  const Case cases[] = {
      {{0}, 0},
      {{2000}, 2000},
      {{batch_points - 1}, batch_points - 1},
      {{3000, 100, 3500}, 100},  // the first in the batch's order, not the first found
      {{4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007, 4008}, 4000},
  };
  for (int jobs : {1, 3, 8}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + ", first failed " + std::to_string(c.first_failed));
      std::vector<std::string> labels;
      for (std::size_t at : c.throwing) labels.push_back(label_of(at));
      const RecordingSolver solver(labels);
      ParallelSolve solving(solver, jobs);
      ReusingSource source(2 * batch_points);
      PointBatch batch;
      ASSERT_TRUE(fill_batch(source, batch));
      const std::exception_ptr failure = solving.solve(batch);
      ASSERT_NE(failure, nullptr);
      try {
        std::rethrow_exception(failure);
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "solve of " + label_of(c.first_failed));
      }
      EXPECT_EQ(batch.size(), c.first_failed);
      expect_solved(batch, 0);
      ASSERT_TRUE(fill_batch(source, batch));
      EXPECT_EQ(solving.solve(batch), nullptr);
      EXPECT_EQ(batch.size(), batch_points);
      expect_solved(batch, batch_points);
    }
  }
}

// An interrupt that answers true stops the batch: it comes back empty with
// SolveInterrupted, on one thread after the very point the interrupt was
// asked after; the next batch starts afresh.
TEST(ParallelSolve, InterruptStopsTheBatchAndTheNextStartsAfresh) {
  for (int jobs : {1, 3, 8}) {
    for (std::size_t stop_at : {1, 5}) {
      // On several threads the calling one may solve no point: only the
      // question before the batch is sure to be asked.
      if (jobs > 1 && stop_at > 1) continue;
      SCOPED_TRACE("jobs " + std::to_string(jobs) + ", true at question " + std::to_string(stop_at));
      const RecordingSolver solver({});
      ParallelSolve solving(solver, jobs);
      ReusingSource source(2 * batch_points);
      PointBatch batch;
      ASSERT_TRUE(fill_batch(source, batch));
      std::size_t asked = 0;
      const std::exception_ptr failure = solving.solve(batch, [&] { return ++asked == stop_at; });
      ASSERT_NE(failure, nullptr);
      EXPECT_THROW(std::rethrow_exception(failure), SolveInterrupted);
      EXPECT_EQ(batch.size(), 0u);
      EXPECT_EQ(asked, stop_at);
      ASSERT_TRUE(fill_batch(source, batch));
      EXPECT_EQ(solving.solve(batch, [] { return false; }), nullptr);
      EXPECT_EQ(batch.size(), batch_points);
      expect_solved(batch, batch_points);
    }
  }
}

// Which points repeat one before them: the same inputs in the same order
// with the same bits, and the same targets. Each repeat names the first,
// and the first's repeats follow one another in the batch's order.
TEST(PointBatch, FindsThePointsThatRepeatOneBeforeThem) {
  const OperatorInput* intake = &input_named("intake_temp_f");
  const OperatorInput* circ = &input_named("circ_gpm");
  const OperatorInput* clean = &input_named("cleanliness");
  struct Case {
    std::vector<InputSetting> inputs;
    std::vector<float> targets;
    std::size_t first;  // the point it repeats; itself when none
  };
  const Case cases[] = {
      {{{intake, 50}}, {}, 0},
      {{{intake, 60}}, {}, 1},
      {{{intake, 50}}, {}, 0},
      {{{intake, 50}, {circ, 300000}}, {}, 3},
      {{{circ, 300000}, {intake, 50}}, {}, 4},  // the same values set in another order
      {{{clean, 0.0f}}, {}, 5},
      {{{clean, -0.0f}}, {}, 6},  // equal, not the same bits
      {{{intake, 50}}, {1.5f}, 7},
      {{{intake, 50}}, {1.5f}, 7},
      {{{intake, 50}}, {}, 0},
      {{}, {}, 10},
      {{}, {}, 10},
      {{{intake, 50}, {circ, 300000}}, {}, 3},
  };
  PointBatch batch;
  for (std::size_t round = 0; round < 2; ++round) {  // the second after clear(), from an empty table
    SCOPED_TRACE("round " + std::to_string(round));
    batch.clear();
    for (std::size_t at = 0; at < std::size(cases); ++at) {
      StudyPoint point;
      point.inputs = cases[at].inputs;
      point.targets = cases[at].targets;
      point.line = static_cast<long>(at);
      batch.add(point);
    }
    std::vector<std::size_t> last_repeat(std::size(cases), PointBatch::no_repeat);
    for (std::size_t at = 0; at < std::size(cases); ++at) {
      SCOPED_TRACE("point " + std::to_string(at));
      EXPECT_EQ(batch.first_of(at), cases[at].first);
      // The next repeat of the same first point, found by looking ahead.
      std::size_t next = PointBatch::no_repeat;
      for (std::size_t later = at + 1; later < std::size(cases) && next == PointBatch::no_repeat; ++later)
        if (cases[later].first == cases[at].first && later != cases[later].first) next = later;
      EXPECT_EQ(batch.next_repeat(at), next);
    }
  }
  // Cut before a repeat, a point kept names none beyond the end.
  batch.cut(9);
  EXPECT_EQ(batch.next_repeat(2), PointBatch::no_repeat);
  EXPECT_EQ(batch.next_repeat(0), 2u);
}

// A source of points that set intake_temp_f to value_of(at), each with a
// label of its own ("p" and its place).
class ValueSource final : public PointSource {
 public:
  ValueSource(std::size_t count, float (*value_of)(std::size_t)) : count_(count), value_of_(value_of) {}
  void rewind() override { next_ = 0; }
  bool next(StudyPoint& point) override {
    if (next_ == count_) return false;
    const std::size_t at = next_++;
    setting_ = {&input_named("intake_temp_f"), value_of_(at)};
    label_ = "p" + std::to_string(at);
    point = StudyPoint{std::span(&setting_, 1), label_, 1, 0, static_cast<long>(at) + 2, {}};
    return true;
  }
  std::string place(const StudyPoint&, const OperatorInput&) const override { return "the point"; }

 private:
  std::size_t count_;
  float (*value_of_)(std::size_t);
  std::size_t next_ = 0;
  InputSetting setting_{};
  std::string label_;
};

// Counts its solves, and throws for the value it is given; it may solve
// in order too (and so change each point's solution after it is solved).
class CountingSolver final : public PointSolver {
 public:
  explicit CountingSolver(float throwing_value = -1, bool solves_in_order = false)
      : throwing_value_(throwing_value), solves_in_order_(solves_in_order) {}
  bool solves_in_order() const override { return solves_in_order_; }
  void solve(const StudyPoint& point, SolvedPoint& solved) const override {
    const float value = point.inputs[0].value;
    if (value == throwing_value_) throw std::runtime_error("solve of " + std::to_string(value));
    solved.row = TableRow{};
    solved.row.figures[0] = value;
    solved.row.figures[1] = static_cast<float>(++solves_);
  }
  std::size_t solves() const { return solves_; }

 private:
  float throwing_value_;
  bool solves_in_order_;
  mutable std::atomic<std::size_t> solves_{0};
};

// The first 200 points repeat 50 values, the next 800 are new, and those
// after them repeat those 800 again.
float repeating_then_new(std::size_t at) {
  if (at < 200) return static_cast<float>(at % 50);
  return static_cast<float>(at < 1000 ? at : 200 + at % 800);
}

// A point that repeats one before it in its batch is solved once: each
// repeat has the first's solution (its solve's number too) and a row made
// from its own point, whatever the threads; the next batch solves its
// first points again. A solver that solves in order as well gives each
// repeat a copy of its own, to change.
TEST(ParallelSolve, PointThatRepeatsOneBeforeItIsSolvedOnceAndGivenItsSolution) {
  const auto every_97th = [](std::size_t at) { return static_cast<float>(at % 97); };
  for (int jobs : {1, 3, 8})
  for (bool in_order : {false, true}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs) + (in_order ? ", in order" : ""));
    const CountingSolver solver(-1, in_order);
    ParallelSolve solving(solver, jobs, [](std::size_t, const StudyPoint& point, const SolvedPoint& solved,
                                           std::string& bytes) {
      bytes = std::string(point.label) + "=" + std::to_string(static_cast<long>(solved.row.figures[0]));
    });
    ValueSource source(batch_points + 500, every_97th);
    PointBatch batch;
    std::size_t first = 0, batches = 0;
    while (fill_batch(source, batch)) {
      ASSERT_EQ(solving.solve(batch), nullptr);
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::size_t at = first + i;
        ASSERT_EQ(batch.solved(i).row.figures[0], every_97th(at)) << "point " << at;
        ASSERT_EQ(batch.solved(i).row.figures[1], batch.solved(batch.first_of(i)).row.figures[1]) << "point " << at;
        ASSERT_EQ(batch.row_bytes(i), "p" + std::to_string(at) + "=" + std::to_string(at % 97)) << "point " << at;
        ASSERT_EQ(&batch.solved(i) == &batch.solved(batch.first_of(i)), !in_order || batch.first_of(i) == i)
            << "point " << at;
      }
      first += batch.size();
      ++batches;
      EXPECT_EQ(solver.solves(), 97 * batches);
    }
    EXPECT_EQ(first, batch_points + 500);
  }
}

// A point whose solve throws, after repeats of points before it: the
// batch is cut to the points before it, each repeat with its first's
// solution, and its failure comes back; its own repeats after it are
// never solved.
TEST(ParallelSolve, FailureAfterRepeatsCutsTheBatchAtItsFirstOccurrence) {
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const CountingSolver solver(300);
    ParallelSolve solving(solver, jobs);
    ValueSource source(batch_points, repeating_then_new);
    PointBatch batch;
    ASSERT_TRUE(fill_batch(source, batch));
    const std::exception_ptr failure = solving.solve(batch);
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
    ASSERT_EQ(batch.size(), 300u);
    for (std::size_t at = 0; at < batch.size(); ++at)
      ASSERT_EQ(batch.solved(at).row.figures[0], repeating_then_new(at)) << "point " << at;
  }
}

}  // namespace
}  // namespace corvale
