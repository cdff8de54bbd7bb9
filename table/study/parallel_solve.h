// A study's points solved on several threads, a batch at a time: the
// calling thread and jobs - 1 workers take the batch's points in order, a
// run of the next ones not yet taken at a time, and solve each into that
// point's own solution, until none is left. The workers can be handed a
// batch (start) while the calling thread does other work (takes the rows
// of the batch before, reads the next), which then joins them (finish).
// Two batches may be handed over at once: a worker that finds no point
// left in the older goes on to the newer at once, instead of waiting for
// the older's last points to be solved by others, so that no thread idles
// at the end of each batch.
// The thread that solves a point also makes its row's text, when the run
// gives a way to (PointFinish), so that formatting is spread over the
// threads as solving is. A point's solution depends on that point alone
// (what a solver remembers, the highest power's answers, is exact), so
// which thread solved it changes nothing in it; the sinks then take the
// points on the calling thread in their order, and the table is the same
// for every number of jobs. A point that repeats one before it in its
// batch (point_batch.h) is solved once: its repeats read the first's
// solution (a copy of their own when the solver goes on to change each
// point's in order), and the thread that solves the first makes each
// one's row, so that a series that repeats its conditions is not solved
// hour by hour, and no two threads ever solve the same point of a batch.
//
// With one job no thread is started: the calling thread solves the points
// one after another. Workers are started as the work calls for them, each
// once, live as long as the object, and wait for the next batch in
// between (cheaper than threads started for each batch). A batch with
// points enough to keep every thread busy starts or wakes them all at
// once. A smaller one (an hourly series whose repeats leave a few hundred
// points to solve, many of them already searched) wakes or starts one
// worker, and each thread, once it has solved a run of the batch's points,
// brings in one more when the points left, at the time the run took a
// point, would still give every thread, the new one among them,
// thread_grain of work; one is brought in at a time. A thread brought onto another
// processor starts with its caches cold, which costs some half a
// millisecond here, so a small study is spread over the threads its work
// repays, not over every processor for a few milliseconds each. The run
// makes them only to solve its rows: the chart's file is made before
// them, and renamed, and its drawing process forked, after they have
// ended.
//
// A solve that throws does not end the program from a worker: the
// exception is carried to the calling thread and returned there, for the
// first point (in the batch's order) whose solve threw, with every point
// before it solved, as on one thread.
//
// Threads the system cannot start (too many, or no memory left for their
// stacks) are fewer threads, never a fault: the run goes on with those
// started. Workers are started only while the process could still have
// solve_room_bytes more, the room the run keeps for its own needs (a
// limit on its memory, as `ulimit -v` sets, is filled by the stacks of
// threads first); without that room it solves on the calling thread alone.
//
// An interrupt, when given, is asked on the calling thread as it joins a batch
// and after each point it solves; when it answers true, every thread stops
// at the point it is solving and the batch comes back empty with
// SolveInterrupted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "table/study/point_batch.h"
#include "table/study/point_solver.h"

namespace corvale {

// The jobs of a run that names none: one per processor, at least 1, at
// most max_solve_jobs.
int default_solve_jobs();

// The points (that repeat none) per thread of a batch that wakes every
// worker at once.
constexpr std::size_t points_to_wake_all = 64;

// The least work that brings one more thread onto a smaller batch.
constexpr std::chrono::steady_clock::duration thread_grain = std::chrono::milliseconds(3);

// The memory the run keeps besides its workers' stacks.
constexpr std::size_t solve_room_bytes = std::size_t{32} << 20;

// Asked on the calling thread, between points, whether the run is to stop.
using SolveInterrupt = std::function<bool()>;

// What a solve stopped by its interrupt returns; a series in memory throws
// it from its feed to stop the run the same way.
class SolveInterrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

// What the thread that solved a point does next with it: makes its row's
// bytes. `thread`: 0 for the calling thread, 1 up for the workers, below
// threads().
using PointFinish =
    std::function<void(std::size_t thread, const StudyPoint& point, const SolvedPoint& solved, std::string& bytes)>;

class ParallelSolve {
 public:
  // `jobs`: threads to solve on, the calling one among them, at least 1.
  // `finish`, when given, follows each point's solve on its thread.
  ParallelSolve(const PointSolver& solver, int jobs, PointFinish finish = {});
  ~ParallelSolve();
  ParallelSolve(const ParallelSolve&) = delete;
  ParallelSolve& operator=(const ParallelSolve&) = delete;

  // Solves every point of `batch` into its solution. When a solve throws,
  // the batch is cut to the points before the first that threw, all
  // solved, and its exception is returned; otherwise null. When
  // `interrupt` answers true the batch is cut to nothing and
  // SolveInterrupted returned.
  std::exception_ptr solve(PointBatch& batch, const SolveInterrupt& interrupt = {});

  // The same in two halves: start() hands `batch` to the workers, who
  // begin on it at once (after the points of a batch started before it);
  // finish() joins them on the calling thread until `batch` is solved and
  // returns what solve() returns. At most two batches are started and not
  // yet finished at a time, and neither changes until its finish()
  // returns.
  void start(PointBatch& batch);
  std::exception_ptr finish(PointBatch& batch, const SolveInterrupt& interrupt = {});

  // The threads that may solve, the calling one among them: workers are
  // started as the batches' work calls for them.
  std::size_t threads() const { return capacity_ + 1; }

 private:
  // A batch handed to the threads, from start() until its finish().
  struct Slot {
    // Under lock_:
    PointBatch* batch = nullptr;   // null: the slot is free
    std::uint64_t started = 0;     // its place among the batches started
    std::size_t workers_busy = 0;  // workers taking its points now
    std::exception_ptr failure;    // the exception of the first point whose solve threw; null: none threw
    // Read without the lock, a cache line apart: the counter every thread
    // moves, the end every thread reads at each point.
    std::atomic<std::size_t> next_point{0};  // the batch's first point not yet taken
    char apart[64] = {};
    std::atomic<std::size_t> first_failed{0};  // the first point whose solve threw (stored under lock_); the batch's size: none
  };

  void work(std::size_t thread);
  // Wakes one sleeping worker, unless none sleeps or one is being woken.
  void wake_one();
  void wake_for(const Slot& slot, std::size_t next, std::chrono::steady_clock::duration run_time,
                std::size_t run_points);
  // The slot started first of those with points not yet taken; null: none. Under lock_.
  Slot* slot_with_points();
  Slot& slot_of(const PointBatch& batch);
  void solve_taken(Slot& slot, PointBatch& batch, std::size_t thread, const SolveInterrupt* interrupt);

  const PointSolver& solver_;
  PointFinish finish_;
  bool sets_repeats_apart_;  // the solver changes each point's solution in order: a repeat needs its own
  // Starts one more worker, when the run may have one more and the system
  // gives it; false otherwise.
  bool start_worker();
  std::size_t capacity_;                // workers the run may start
  std::mutex start_lock_;               // over the workers' start and their end
  std::vector<std::thread> workers_;    // started, under start_lock_
  bool is_start_refused_ = false;       // the system refused a worker (under start_lock_): no more are tried
  std::atomic<std::size_t> started_{0};  // workers started, read without the lock
  std::mutex lock_;
  std::condition_variable batch_ready_;  // points to solve, or the end
  std::condition_variable batch_done_;   // a slot's workers have all left it
  Slot slots_[2];
  // Under lock_:
  std::uint64_t batches_started_ = 0;  // batches handed to the workers so far
  bool is_ending_ = false;             // the workers are to return
  // Workers waiting for points, and whether one has been woken and has not
  // yet woken (changed under lock_, read without it).
  std::atomic<std::size_t> sleeping_{0};
  std::atomic<bool> is_waking_{false};
};

}  // namespace corvale
