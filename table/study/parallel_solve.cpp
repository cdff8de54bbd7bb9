#include "table/study/parallel_solve.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace corvale {

int default_solve_jobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(processors, 1u, static_cast<unsigned>(max_solve_jobs)));
}

ParallelSolve::ParallelSolve(const PointSolver& solver, int jobs, PointFinish finish)
    : solver_(solver), finish_(std::move(finish)) {
  const std::size_t wanted = static_cast<std::size_t>(std::max(jobs, 1) - 1);
  if (wanted == 0) return;
  // The room is held, as address space only, while the workers start, so
  // that their stacks cannot take it. (An anonymous mapping takes no file:
  // its descriptor is -1, which cppcheck 2.10 takes for a fault.)
  // cppcheck-suppress invalidFunctionArg
  void* room = ::mmap(nullptr, solve_room_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return;
  try {
    workers_.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) workers_.emplace_back([this, i] { work(i + 1); });
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  ::munmap(room, solve_room_bytes);
}

// A batch still being solved (the run stopped while the workers had one)
// is given up: its points left are taken by no one.
ParallelSolve::~ParallelSolve() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    first_failed_.store(0, std::memory_order_relaxed);
    batch_done_.wait(hold, [this] { return workers_busy_ == 0; });
    is_ending_ = true;
  }
  batch_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::exception_ptr ParallelSolve::solve(PointBatch& batch, const SolveInterrupt& interrupt) {
  start(batch);
  return finish(batch, interrupt);
}

void ParallelSolve::start(PointBatch& batch) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    batch_ = &batch;
    failure_ = nullptr;
    first_failed_.store(batch.size(), std::memory_order_relaxed);
    next_point_.store(0, std::memory_order_relaxed);
    workers_busy_ = workers_.size();
    ++batches_started_;
  }
  if (!workers_.empty()) batch_ready_.notify_all();
}

std::exception_ptr ParallelSolve::finish(PointBatch& batch, const SolveInterrupt& interrupt) {
  if (interrupt && interrupt()) {
    std::lock_guard<std::mutex> hold(lock_);
    first_failed_.store(0, std::memory_order_relaxed);
    failure_ = std::make_exception_ptr(SolveInterrupted());
  }
  solve_taken(batch, 0, interrupt ? &interrupt : nullptr);
  std::unique_lock<std::mutex> hold(lock_);
  batch_done_.wait(hold, [this] { return workers_busy_ == 0; });
  batch_ = nullptr;
  batch.cut(first_failed_.load(std::memory_order_relaxed));
  return failure_;
}

// A worker's life: each batch as it is handed over, until the end.
void ParallelSolve::work(std::size_t thread) {
  std::uint64_t batches_seen = 0;
  for (;;) {
    PointBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> hold(lock_);
      batch_ready_.wait(hold, [&] { return is_ending_ || batches_started_ != batches_seen; });
      if (is_ending_) return;
      batches_seen = batches_started_;
      batch = batch_;
    }
    solve_taken(*batch, thread, nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    if (--workers_busy_ == 0) batch_done_.notify_one();
  }
}

// Takes the batch's next points and solves them, until none is left
// before the end or before the first point whose solve threw. Points are
// taken a run at a time, each run a share of those left (half of them
// spread over the threads), so that the threads meet at the counter seldom
// while many points are left and are handed the last points one by one.
// The first point that threw only moves towards the batch's start, and
// every point before it is solved by the thread that took it: the failure
// that comes back is the one a single thread would meet. An interrupt moves
// it to the batch's start.
void ParallelSolve::solve_taken(PointBatch& batch, std::size_t thread, const SolveInterrupt* interrupt) {
  const std::size_t thread_count = threads();
  std::size_t at = next_point_.load(std::memory_order_relaxed);
  for (;;) {
    std::size_t end = 0;
    do {
      end = first_failed_.load(std::memory_order_relaxed);
      if (at >= end) return;
      end = std::min(end, at + std::max<std::size_t>(1, (batch.size() - at) / (2 * thread_count)));
    } while (!next_point_.compare_exchange_weak(at, end, std::memory_order_relaxed));
    for (; at < end && at < first_failed_.load(std::memory_order_relaxed); ++at) {
      try {
        const StudyPoint point = batch.point(at);
        solver_.solve(point, batch.solved(at));
        if (finish_) finish_(thread, point, batch.solved(at), batch.row_bytes(at));
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock_);
        if (at < first_failed_.load(std::memory_order_relaxed)) {
          first_failed_.store(at, std::memory_order_relaxed);
          failure_ = std::current_exception();
        }
      }
      if (interrupt && (*interrupt)()) {
        std::lock_guard<std::mutex> hold(lock_);
        first_failed_.store(0, std::memory_order_relaxed);
        failure_ = std::make_exception_ptr(SolveInterrupted());
        return;
      }
    }
    at = next_point_.load(std::memory_order_relaxed);
  }
}

}  // namespace corvale
