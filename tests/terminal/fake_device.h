// A terminal device for tests: input and signals are queued by the test,
// everything the back end does is logged in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "services/terminal/terminal_device.h"

namespace corvale {

// Plays the terminal for a back end under test, with the test on one side and the back end on the
// other. The test's calls queue events that wait() hands out one at a time in arrival order, while
// the back end's calls add to the log that the test reads or waits on. Both sides share one mutex
// and one condition variable, so they may run in different threads. A wake is a flag rather than a
// queued event, and a hang-up affects writes only once wait() has delivered it.
class FakeDevice final : public TerminalDevice {
 public:
  // The log: "raw", "restore", "suspend", "end N", and written bytes as
  // "write <bytes>".
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::string written() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const std::string& entry : log_)
      if (entry.starts_with("write ")) all += entry.substr(6);
    return all;
  }
  void clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
  }
  bool has_ended() const {
    std::lock_guard lock(mutex_);
    return end_status_ >= 0;
  }
  int end_status() const {
    std::lock_guard lock(mutex_);
    return end_status_;
  }

  void type(std::string bytes) { push({DeviceEvent::Kind::input, std::move(bytes), 0}); }
  void send_signal(int signal) { push({DeviceEvent::Kind::signal, {}, signal}); }
  void hang_up() { push({DeviceEvent::Kind::hang_up, {}, 0}); }
  void set_size(TerminalSize s) {
    std::lock_guard lock(mutex_);
    size_ = s;
  }
  // Answers a device-attributes query as soon as one is written.
  void answer_device_attributes(bool answers) {
    std::lock_guard lock(mutex_);
    answers_ = answers;
  }

  // The next write sends only its first `sent_bytes` bytes and then fails
  // as a write error other than a hang-up does; later writes succeed.
  void fail_next_write_after(std::size_t sent_bytes) {
    std::lock_guard lock(mutex_);
    failing_write_sends_ = sent_bytes;
  }

  // Wait (in real time) until the bytes written hold `part`, or the log an
  // entry that starts with `entry`.
  bool wait_for_write(std::string_view part, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000)) {
    std::unique_lock lock(mutex_);
    // The written bytes are joined on each check, so a part split over two writes is still found.
    // Bytes already in the log count at once.
    return changed_.wait_for(lock, deadline, [&] {
      std::string all;
      for (const std::string& e : log_)
        if (e.starts_with("write ")) all += e.substr(6);
      return all.find(part) != std::string::npos;
    });
  }
  bool wait_for_entry(std::string_view entry, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      for (const std::string& e : log_)
        if (e.starts_with(entry)) return true;
      return false;
    });
  }

  void write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    if (is_hung_up_) throw TerminalHangUp();
    if (failing_write_sends_) {
      log_.push_back("write " + std::string(bytes.substr(0, *failing_write_sends_)));
      failing_write_sends_.reset();
      changed_.notify_all();
      throw std::system_error(std::make_error_code(std::errc::no_buffer_space), "write");
    }
    log_.push_back("write " + std::string(bytes));
    // The query must lie within one call's bytes to be answered. The answer goes straight into
    // events_ because push() would lock the mutex already held here.
    if (answers_ && bytes.find("\x1b[c") != std::string_view::npos)
      events_.push_back({DeviceEvent::Kind::input, "\x1b[?62c", 0});
    changed_.notify_all();
  }
  DeviceEvent wait(int timeout_ms) override {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return !events_.empty() || is_woken_; };
    // A negative timeout waits without limit, and zero only looks at what is already there.
    // Running out of time returns a default event.
    if (timeout_ms < 0) {
      changed_.wait(lock, ready);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
      return {};
    }
    // A wake goes before queued events, which stay for later calls. Several wakes before one
    // wait() are reported once.
    if (is_woken_) {
      is_woken_ = false;
      return {DeviceEvent::Kind::woken, {}, 0};
    }
    DeviceEvent e = events_.front();
    events_.pop_front();
    if (e.kind == DeviceEvent::Kind::hang_up) is_hung_up_ = true;
    return e;
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    is_woken_ = true;
    changed_.notify_all();
  }
  TerminalSize size() override {
    std::lock_guard lock(mutex_);
    return size_;
  }
  void enter_raw_mode() override { note("raw"); }
  void restore_line_settings() override { note("restore"); }
  void suspend_process() override { note("suspend"); }
  std::int64_t now_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Records the status and returns, so the caller keeps running after it.
  void end_process(int status) override {
    std::lock_guard lock(mutex_);
    end_status_ = status;
    log_.push_back("end " + std::to_string(status));
    changed_.notify_all();
  }

 private:
  void push(DeviceEvent e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    changed_.notify_all();
  }
  void note(std::string entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  // Serves both wait() and the test's own waits. Their conditions differ, so notify_all is used:
  // waking a single thread could pick the one that still has nothing to do.
  std::condition_variable changed_;
  std::deque<DeviceEvent> events_;
  std::vector<std::string> log_;
  TerminalSize size_{};
  bool is_woken_ = false;
  bool is_hung_up_ = false;
  bool answers_ = false;
  // Stays -1 until end_process() is called; has_ended() takes a status of 0 or more as an end.
  int end_status_ = -1;
  std::optional<std::size_t> failing_write_sends_;
};

}  // namespace corvale
