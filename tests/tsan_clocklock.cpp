// Linked into every program of a ThreadSanitizer build, and only there.
//
// libstdc++ 12 takes a timed mutex against a steady-clock deadline through
// pthread_mutex_clocklock, which the ThreadSanitizer runtimes of GCC 12 and
// clang 14 do not intercept: the runtime never sees the lock, reports its
// unlock as the unlock of a mutex nobody holds, and would take everything
// done under it for unsynchronised. This definition stands in for the C
// library's and locks through pthread_mutex_timedlock, which the runtime
// does intercept, with the deadline carried over to the system clock. A
// change of the system clock during the wait moves its end; nothing in a
// test depends on that.
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr std::int64_t ns_per_s = 1'000'000'000;

std::int64_t to_ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * ns_per_s + t.tv_nsec; }

}  // namespace

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline) noexcept {
  if (clock == CLOCK_REALTIME) return pthread_mutex_timedlock(mutex, deadline);
  timespec now_on_clock{};
  timespec now_real{};
  if (clock_gettime(clock, &now_on_clock) != 0 || clock_gettime(CLOCK_REALTIME, &now_real) != 0) return EINVAL;
  std::int64_t real_deadline_ns = to_ns(now_real) + (to_ns(*deadline) - to_ns(now_on_clock));
  timespec real_deadline{};
  real_deadline.tv_sec = static_cast<time_t>(real_deadline_ns / ns_per_s);
  real_deadline.tv_nsec = static_cast<long>(real_deadline_ns % ns_per_s);
  return pthread_mutex_timedlock(mutex, &real_deadline);
}
