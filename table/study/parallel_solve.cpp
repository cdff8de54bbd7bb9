#include "table/study/parallel_solve.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace corvale {

int default_solve_jobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(processors, 1u, static_cast<unsigned>(max_solve_jobs)));
}

ParallelSolve::ParallelSolve(const PointSolver& solver, int jobs, PointFinish finish)
    : solver_(solver),
      finish_(std::move(finish)),
      sets_repeats_apart_(solver.solves_in_order()),
      capacity_(static_cast<std::size_t>(std::max(jobs, 1) - 1)) {
  try {
    workers_.reserve(capacity_);
  } catch (const std::bad_alloc&) {
    capacity_ = 0;
  }
}

bool ParallelSolve::start_worker() {
  std::lock_guard<std::mutex> hold(start_lock_);
  if (is_start_refused_ || workers_.size() >= capacity_) return false;
  // The room is held, as address space only, while the worker starts, so
  // that its stack cannot take it. (An anonymous mapping takes no file:
  // its descriptor is -1, which cppcheck 2.10 takes for a fault.)
  // cppcheck-suppress invalidFunctionArg
  void* room = ::mmap(nullptr, solve_room_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) {
    is_start_refused_ = true;
    return false;
  }
  try {
    const std::size_t thread = workers_.size() + 1;
    workers_.emplace_back([this, thread] { work(thread); });
    started_.store(workers_.size(), std::memory_order_relaxed);
  } catch (const std::system_error&) {
    is_start_refused_ = true;
  }
  ::munmap(room, solve_room_bytes);
  return !is_start_refused_;
}

// A batch still being solved (the run stopped while the workers had one)
// is given up: its points left are taken by no one.
ParallelSolve::~ParallelSolve() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    for (Slot& slot : slots_) slot.first_failed.store(0, std::memory_order_relaxed);
    batch_done_.wait(hold, [this] { return slots_[0].workers_busy == 0 && slots_[1].workers_busy == 0; });
    is_ending_ = true;
  }
  batch_ready_.notify_all();
  std::lock_guard<std::mutex> hold(start_lock_);
  for (std::thread& worker : workers_) worker.join();
}

std::exception_ptr ParallelSolve::solve(PointBatch& batch, const SolveInterrupt& interrupt) {
  start(batch);
  return finish(batch, interrupt);
}

void ParallelSolve::start(PointBatch& batch) {
  batch.make_room_for_solutions();
  {
    std::lock_guard<std::mutex> hold(lock_);
    Slot& slot = slots_[slots_[0].batch ? 1 : 0];
    slot.batch = &batch;
    slot.started = ++batches_started_;
    slot.failure = nullptr;
    slot.first_failed.store(batch.size(), std::memory_order_relaxed);
    slot.next_point.store(0, std::memory_order_relaxed);
  }
  // A batch with points enough for every thread wakes them all; a smaller
  // one wakes one worker, and the threads that solve its points wake
  // others, one at a time, while the points left are worth them.
  if (batch.first_count() >= threads() * points_to_wake_all) {
    batch_ready_.notify_all();
    while (start_worker()) {
    }
  } else {
    wake_one();
  }
}

// A worker asleep is woken; with none asleep, one more is started, while
// the run may have more.
void ParallelSolve::wake_one() {
  if (capacity_ == 0 || is_waking_.exchange(true, std::memory_order_relaxed)) return;
  if (sleeping_.load(std::memory_order_relaxed) > 0)
    batch_ready_.notify_one();
  else if (!start_worker())
    is_waking_.store(false, std::memory_order_relaxed);
}

ParallelSolve::Slot& ParallelSolve::slot_of(const PointBatch& batch) {
  std::lock_guard<std::mutex> hold(lock_);
  return slots_[slots_[0].batch == &batch ? 0 : 1];
}

std::exception_ptr ParallelSolve::finish(PointBatch& batch, const SolveInterrupt& interrupt) {
  Slot& slot = slot_of(batch);
  if (interrupt && interrupt()) {
    std::lock_guard<std::mutex> hold(lock_);
    slot.first_failed.store(0, std::memory_order_relaxed);
    slot.failure = std::make_exception_ptr(SolveInterrupted());
  }
  solve_taken(slot, batch, 0, interrupt ? &interrupt : nullptr);
  std::unique_lock<std::mutex> hold(lock_);
  batch_done_.wait(hold, [&slot] { return slot.workers_busy == 0; });
  slot.batch = nullptr;
  batch.cut(slot.first_failed.load(std::memory_order_relaxed));
  return slot.failure;
}

ParallelSolve::Slot* ParallelSolve::slot_with_points() {
  Slot* found = nullptr;
  for (Slot& slot : slots_)
    if (slot.batch && slot.next_point.load(std::memory_order_relaxed) < slot.first_failed.load(std::memory_order_relaxed) &&
        (!found || slot.started < found->started))
      found = &slot;
  return found;
}

// A worker's life: the points of each batch handed over, the older batch's
// first, until the end.
void ParallelSolve::work(std::size_t thread) {
  is_waking_.store(false, std::memory_order_relaxed);
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    Slot* slot = nullptr;
    while (!is_ending_ && (slot = slot_with_points()) == nullptr) {
      sleeping_.fetch_add(1, std::memory_order_relaxed);
      batch_ready_.wait(hold);
      sleeping_.fetch_sub(1, std::memory_order_relaxed);
      is_waking_.store(false, std::memory_order_relaxed);
    }
    if (is_ending_) return;
    PointBatch& batch = *slot->batch;
    ++slot->workers_busy;
    hold.unlock();
    solve_taken(*slot, batch, thread, nullptr);
    hold.lock();
    if (--slot->workers_busy == 0) batch_done_.notify_all();
  }
}

// Takes the batch's next points and solves them, until none is left
// before the end or before the first point whose solve threw. A point
// that repeats one before it is skipped: the thread that solves the first
// makes their rows from its solution, in order (and gives each a copy of
// its own first, when the solver goes on to change each point's). Points are
// taken a run at a time, each run a share of those left (half of them
// spread over the threads), so that the threads meet at the counter seldom
// while many points are left and are handed the last points one by one.
// The first point that threw only moves towards the batch's start, and
// every point before it is solved by the thread that took it: the failure
// that comes back is the one a single thread would meet. An interrupt moves
// it to the batch's start.
void ParallelSolve::solve_taken(Slot& slot, PointBatch& batch, std::size_t thread, const SolveInterrupt* interrupt) {
  const std::size_t thread_count = threads();
  std::size_t at = slot.next_point.load(std::memory_order_relaxed);
  for (;;) {
    std::size_t end = 0;
    do {
      end = slot.first_failed.load(std::memory_order_relaxed);
      if (at >= end) return;
      end = std::min(end, at + std::max<std::size_t>(1, (batch.size() - at) / (2 * thread_count)));
    } while (!slot.next_point.compare_exchange_weak(at, end, std::memory_order_relaxed));
    const std::size_t run_from = at;
    const auto run_start = std::chrono::steady_clock::now();
    for (; at < end && at < slot.first_failed.load(std::memory_order_relaxed); ++at) {
      // A point that repeats one before it is solved with that one.
      if (batch.first_of(at) != at) continue;
      std::size_t failing = at;
      try {
        const StudyPoint point = batch.point(at);
        solver_.solve(point, batch.solved(at));
        if (finish_) finish_(thread, point, batch.solved(at), batch.row_bytes(at));
        for (std::size_t repeat = batch.next_repeat(at); repeat != PointBatch::no_repeat;
             repeat = batch.next_repeat(repeat)) {
          if (repeat >= slot.first_failed.load(std::memory_order_relaxed)) break;
          failing = repeat;
          if (sets_repeats_apart_) batch.set_apart(repeat);
          if (finish_) finish_(thread, batch.point(repeat), batch.solved(repeat), batch.row_bytes(repeat));
        }
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        if (failing < slot.first_failed.load(std::memory_order_relaxed)) {
          slot.first_failed.store(failing, std::memory_order_relaxed);
          slot.failure = std::current_exception();
        }
      }
      if (interrupt && (*interrupt)()) {
        std::lock_guard<std::mutex> hold(lock_);
        slot.first_failed.store(0, std::memory_order_relaxed);
        slot.failure = std::make_exception_ptr(SolveInterrupted());
        return;
      }
    }
    at = slot.next_point.load(std::memory_order_relaxed);
    wake_for(slot, at, std::chrono::steady_clock::now() - run_start, end - run_from);
  }
}

// The run just solved, `run_points` points in `run_time`, tells what a
// point of the batch takes; the points left (from `next` on) are worth
// one more thread when each of the threads would still have thread_grain
// of them.
void ParallelSolve::wake_for(const Slot& slot, std::size_t next, std::chrono::steady_clock::duration run_time,
                             std::size_t run_points) {
  const std::size_t end = slot.first_failed.load(std::memory_order_relaxed);
  if (next >= end || run_points == 0) return;
  const std::size_t started = started_.load(std::memory_order_relaxed);
  const std::size_t awake = started - std::min(started, sleeping_.load(std::memory_order_relaxed)) + 1;
  const auto left = run_time / static_cast<std::chrono::steady_clock::rep>(run_points) *
                    static_cast<std::chrono::steady_clock::rep>(end - next);
  if (left >= thread_grain * static_cast<std::chrono::steady_clock::rep>(awake + 1)) wake_one();
}

}  // namespace corvale
