/*
 * Merges wake-ups, signals and terminal input into single events by polling three descriptors, and
 * sends output with blocking or non-blocking descriptors alike. The constructor saves the line
 * settings, from which raw mode is derived and to which the line later returns. It also blocks the
 * watched signals before opening their descriptor, so that they queue for wait instead of taking
 * their default action.
 */
#include "services/terminal/tty_device.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace corvale {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

bool is_hang_up(int error) { return error == EIO || error == ENXIO || error == EPIPE || error == ENOTTY; }

sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, s);
  return set;
}

}  // namespace

TtyDevice::TtyDevice(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  if (!isatty(in_fd_)) throw NotATerminal("standard input is not a terminal");
  if (!isatty(out_fd_)) throw NotATerminal("standard output is not a terminal");
  if (tcgetattr(in_fd_, &found_) != 0) fail("tcgetattr");
  sigset_t set = watched_signals();
  // pthread_sigmask returns its error number and does not set errno, so fail cannot be used here.
  if (int e = pthread_sigmask(SIG_BLOCK, &set, nullptr)) throw std::system_error(e, std::generic_category(), "pthread_sigmask");
  signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC);
  if (signal_fd_ < 0) fail("signalfd");
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) {
    // The destructor does not run when a constructor throws, so the descriptor already open is
    // closed here.
    close(signal_fd_);
    fail("eventfd");
  }
}

TtyDevice::~TtyDevice() {
  close(wake_fd_);
  close(signal_fd_);
}

void TtyDevice::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may accept only part: if 40 of 100 bytes go out, the loop continues with the
      // remaining 60.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      // Waits at most 100 ms for room. The result is ignored because the next write shows whether
      // the terminal accepts bytes.
      poll(&p, 1, 100);
    } else if (n == 0 || is_hang_up(errno)) {
      throw TerminalHangUp();
    } else {
      fail("write");
    }
  }
}

DeviceEvent TtyDevice::wait(int timeout_ms) {
  pollfd fds[3] = {{wake_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}, {in_fd_, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 3, timeout_ms < 0 ? -1 : timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("poll");
    if (n == 0) return {DeviceEvent::Kind::timeout, {}, 0};
    break;
  }
  // Each call returns one event, wake-ups first, then signals, then input. Whatever else is ready
  // stays in its descriptor for the next call.
  if (fds[0].revents) {
    std::uint64_t count;
    // Reading resets the counter to zero, so several wakes made before this point yield a single
    // woken event.
    [[maybe_unused]] ssize_t r = read(wake_fd_, &count, sizeof count);
    return {DeviceEvent::Kind::woken, {}, 0};
  }
  if (fds[1].revents) {
    signalfd_siginfo info;
    ssize_t r = read(signal_fd_, &info, sizeof info);
    if (r == static_cast<ssize_t>(sizeof info)) return {DeviceEvent::Kind::signal, {}, static_cast<int>(info.ssi_signo)};
    if (r < 0 && errno != EAGAIN && errno != EINTR) fail("read signal");
    return {DeviceEvent::Kind::timeout, {}, 0};
  }
  if (fds[2].revents & (POLLNVAL)) return {DeviceEvent::Kind::hang_up, {}, 0};
  char buf[4096];
  ssize_t r = read(in_fd_, buf, sizeof buf);
  if (r > 0) return {DeviceEvent::Kind::input, std::string(buf, static_cast<std::size_t>(r)), 0};
  if (r == 0 || is_hang_up(errno)) return {DeviceEvent::Kind::hang_up, {}, 0};
  if (errno == EINTR || errno == EAGAIN) return {DeviceEvent::Kind::timeout, {}, 0};
  fail("read");
}

void TtyDevice::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(wake_fd_, &one, sizeof one);
}

TerminalSize TtyDevice::size() {
  winsize ws{};
  // A terminal that does not know its size is taken to have the page's.
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

void TtyDevice::enter_raw_mode() {
  // Built from the saved settings, not the current ones, so a repeated call gives the same raw
  // mode even if another program changed the line meanwhile.
  termios raw = found_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // With a minimum of one byte and no timer, a read returns as soon as anything has arrived.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Typed-ahead keys stay: they are the program's first key presses.
  if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
    if (is_hang_up(errno)) throw TerminalHangUp();
    fail("tcsetattr");
  }
}

void TtyDevice::restore_line_settings() {
  // Unread input is dropped, so that nothing meant for the program (late
  // replies of the terminal above all) reaches the shell.
  if (tcsetattr(in_fd_, TCSAFLUSH, &found_) != 0) {
    if (is_hang_up(errno)) throw TerminalHangUp();
    fail("tcsetattr");
  }
}

void TtyDevice::suspend_process() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  signal(SIGTSTP, SIG_DFL);
  sigset_t old;
  // While blocked, the signal would stay pending instead of stopping the process. It is unblocked
  // for this thread only, and the earlier mask is put back after resumption so that wait receives
  // later ones.
  pthread_sigmask(SIG_UNBLOCK, &stop, &old);
  raise(SIGTSTP);  // stops the whole process here until SIGCONT
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

std::int64_t TtyDevice::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// _exit skips destructors, atexit handlers and stdio flushing, so the terminal must be restored
// before this call.
void TtyDevice::end_process(int status) { _exit(status); }

}  // namespace corvale
