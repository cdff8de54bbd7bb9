/*
 * Runs the program under test in a child process on a new pseudo-terminal and drives it from
 * outside. What the program writes arrives at the master side, where `pump` records it, feeds it
 * to the emulated screen and sends the emulator's answers back. The waits are loops around `pump`,
 * so the program's output reaches the screen only while something pumps. The idle checks add the
 * thread states that Linux reports under /proc. The exit status is collected once and kept in
 * `status_`, which also tells the destructor whether a child is left to kill. Runs without a
 * terminal use plain pipes.
 */
#include "session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef CORVALE_BINARY
#error "CORVALE_BINARY must name the program under test"
#endif

namespace corvale::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it straight after the failing call, before anything else can change it.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// Follows the shell's convention: death by SIGTERM (15) gives 143, and so does a program that
// catches it and exits with 143.
int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// The program starts as from an interactive shell, whatever the test runner
// inherited: default signal dispositions, nothing blocked.
void reset_signals() {
  // Ignored signals stay ignored across execv, and the signal mask is inherited too, so both are
  // reset here.
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The arguments with `--plant FILE` before them when CORVALE_E2E_PLANT
// names FILE: the same sessions run on a plant read from a file, which
// must show the same screens as the built-in one.
std::vector<std::string> with_plant(const std::vector<std::string>& arguments) {
  const char* plant = std::getenv("CORVALE_E2E_PLANT");
  if (!plant) return arguments;
  // With FILE `p.toml`, `{"--x"}` becomes `{"--plant", "p.toml", "--x"}`. Only an unset variable
  // leaves the arguments alone; one set to nothing still adds the option.
  std::vector<std::string> all{"--plant", plant};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// Runs in the forked child. The argv pointers borrow from `arguments`, which must stay unchanged
// until execv.
[[noreturn]] void exec_program(const std::vector<std::string>& arguments) {
  reset_signals();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(CORVALE_BINARY));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(CORVALE_BINARY, argv.data());
  // Reached only if execv failed. `_exit` skips the exit handlers and stdio buffers copied from
  // the test runner, which would otherwise run or be flushed twice.
  _exit(127);
}

// Blocks until end of file, which comes only when every write end is closed, so the caller must
// close its own copy first.
void read_all(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

// `options_` is declared before `screen_`, so the screen is built from the member already filled,
// not from the moved-from parameter.
Session::Session(SessionOptions options) : options_(std::move(options)), screen_(options_.rows, options_.cols, options_.terminal) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) fail("openpty");
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // Goes to the emulator only: it is not counted in `received_`, and any answers to it are
  // dropped.
  screen_.feed(options_.leftover);
  // If the program inherited the master, closing it here would not hang up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, while the program cannot yet have changed anything.
  if (tcgetattr(master_, &initial_settings_) != 0) fail("tcgetattr");
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (options_.stdout_is_pipe && pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe");
  if (options_.stderr_is_pipe && pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    login_tty(slave);
    // Must follow login_tty, which puts the terminal on all three standard descriptors. The copy
    // made by dup2 is not close-on-exec, so it survives execv.
    if (options_.stdout_is_pipe) dup2(out_pipe[1], STDOUT_FILENO);
    if (options_.stderr_is_pipe) dup2(err_pipe[1], STDERR_FILENO);
    setenv("TERM", options_.term.c_str(), 1);
    exec_program(with_plant(options_.arguments));
  }
  if (options_.keeps_terminal_open) {
    slave_ = slave;
  } else {
    // With this copy closed, the end of the program closes the last slave side and shows up as a
    // hang-up on the master.
    close(slave);
  }
  if (options_.stdout_is_pipe) {
    close(out_pipe[1]);
    stdout_pipe_ = out_pipe[0];
  }
  if (options_.stderr_is_pipe) {
    // A write end left open here would keep `error_text` from ever seeing end of file.
    close(err_pipe[1]);
    stderr_pipe_ = err_pipe[0];
  }
}

Session::~Session() {
  // Once `status_` is set the child has been reaped and its pid may belong to another process, so
  // it must not be signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int raw;
    waitpid(pid_, &raw, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (stdout_pipe_ >= 0) close(stdout_pipe_);
  if (stderr_pipe_ >= 0) close(stderr_pipe_);
}

void Session::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write to terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::size_t Session::pump(std::chrono::milliseconds timeout) {
  if (master_ < 0) return 0;
  pollfd p{master_, POLLIN, 0};
  int n = poll(&p, 1, static_cast<int>(timeout.count()));
  // Input is tested before the hang-up, so output still buffered when the program ends is read
  // first.
  if (n <= 0 || !(p.revents & POLLIN)) {
    if (n > 0 && (p.revents & (POLLHUP | POLLERR))) {
      // The program closed its side; keep the master for its settings.
      struct timespec pause{0, 2'000'000};
      // After a hang-up poll returns at once; the pause keeps the waiting loops from spinning.
      nanosleep(&pause, nullptr);
    }
    return 0;
  }
  char buf[65536];
  ssize_t got = read(master_, buf, sizeof buf);
  if (got <= 0) return 0;
  std::string_view bytes(buf, static_cast<std::size_t>(got));
  received_.append(bytes);
  std::string answers = screen_.feed(bytes);
  if (options_.answers_queries && !answers.empty()) send(answers);
  return bytes.size();
}

bool Session::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  auto end = Clock::now() + deadline;
  for (;;) {
    // Checked before the time, so a condition that already holds succeeds even with a zero
    // deadline, and one last check follows the final pump.
    if (condition()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms) return false;
    // Slices of at most 20 ms let conditions that change without any output, such as a thread's
    // state, be checked again.
    pump(std::min(left, 20ms));
  }
}

// `text.size()` counts bytes but is used as a number of cells, so `text` should be ASCII.
bool Session::wait_for_text(int row, int col, std::string_view text, std::chrono::milliseconds deadline) {
  return wait_for([&] { return this->text(row, col, static_cast<int>(text.size())) == text; }, deadline);
}

bool Session::wait_for_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline) {
  auto end = Clock::now() + deadline;
  auto last = Clock::now();
  while (Clock::now() < end) {
    // Any byte restarts the quiet period.
    if (pump(10ms) > 0) last = Clock::now();
    if (Clock::now() - last >= quiet) return true;
  }
  return false;
}

namespace {

std::string task_dir(pid_t pid, pid_t task) { return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(task); }

bool is_task_sleeping(pid_t pid, pid_t task) {
  std::ifstream stat(task_dir(pid, task) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The line reads like `12 (name) S 1 ...`. The name may itself hold spaces and parentheses, so
  // the state is found two characters after the last `)`. A thread that has gone gives an empty
  // line and counts as not sleeping.
  std::size_t end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < line.size() && line[end_of_name + 2] == 'S';
}

// On Linux the main thread's id equals the process id.
bool is_main_thread_sleeping(pid_t pid) { return is_task_sleeping(pid, pid); }

bool is_every_thread_sleeping(pid_t pid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    pid_t task = static_cast<pid_t>(std::stol(entry.path().filename().string()));
    if (!is_task_sleeping(pid, task)) return false;
  }
  // If the process is gone the listing fails and the loop sees no entries; that must not pass for
  // all asleep.
  return !error;
}

// How often the main thread has gone to sleep of its own accord.
std::uint64_t main_thread_sleeps(pid_t pid) {
  std::ifstream status(task_dir(pid, pid) + "/status");
  constexpr std::string_view key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
  return 0;
}

}  // namespace

bool Session::wait_until_idle(std::chrono::milliseconds deadline) {
  return wait_for([&] { return wait_for_quiet(20ms) && is_main_thread_sleeping(pid_); }, deadline);
}

bool Session::send_and_wait_until_idle(std::string_view bytes, std::chrono::milliseconds deadline) {
  if (!wait_until_idle(deadline)) return false;
  // Counted before sending: if the count were taken afterwards, the program might already have
  // woken and slept again, and the wait would look for a rise that never comes. A count of 12 here
  // must reach at least 13.
  std::uint64_t sleeps = main_thread_sleeps(pid_);
  send(bytes);
  return wait_for(
      [&] { return main_thread_sleeps(pid_) > sleeps && wait_for_quiet(20ms) && is_every_thread_sleeping(pid_); },
      deadline);
}

std::string Session::text(int row, int col, int length) const {
  std::string s;
  // Stops at the right edge: on 80 columns, 5 cells from column 78 give 3.
  for (int c = col; c < col + length && c <= screen_.cols(); ++c) s += to_utf8(screen_.cell(row, c).ch);
  return s;
}

void Session::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The emulator changes first, so the redraw that SIGWINCH prompts meets a screen of the new
  // size.
  screen_.resize(rows, cols);
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) fail("TIOCSWINSZ");
}

void Session::close_terminal() {
  if (master_ >= 0) close(master_);
  // Makes `pump` return 0 at once and keeps the destructor from closing the descriptor again.
  master_ = -1;
}

bool Session::is_running() {
  if (status_) return false;
  int raw;
  pid_t r = waitpid(pid_, &raw, WNOHANG);
  // waitpid reports an ended child only once, so the result is stored for later calls.
  if (r == pid_) status_ = decode_status(raw);
  return !status_;
}

std::optional<int> Session::wait_exit(std::chrono::milliseconds deadline) {
  auto end = Clock::now() + deadline;
  while (is_running()) {
    if (Clock::now() >= end) return std::nullopt;
    // Pumping goes on during the wait, since a program blocked on a full terminal could not end.
    // With the terminal closed `pump` does not wait, so the pause paces the loop.
    if (master_ < 0 || pump(5ms) == 0) {
      struct timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  // Whatever the program wrote last is still in the terminal's buffer.
  while (pump(0ms) > 0) {
  }
  return status_;
}

termios Session::line_settings() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) fail("tcgetattr");
  return t;
}

// Blocks until the program's end of the pipe is closed, so call it after `wait_exit`. The text is
// kept, and later calls return it again.
std::string Session::error_text() {
  if (stderr_pipe_ >= 0) {
    read_all(stderr_pipe_, error_);
    close(stderr_pipe_);
    stderr_pipe_ = -1;
  }
  return error_;
}

void Session::write_from_elsewhere(std::string_view bytes) {
  if (slave_ < 0) return;
  while (!bytes.empty()) {
    // Bytes written on the slave side come out of the master like the program's own, so they also
    // count in `received_`.
    ssize_t n = ::write(slave_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int Session::unread_input() const {
  int n = 0;
  // -1 keeps "cannot tell" apart from 0, an empty queue.
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0) return -1;
  return n;
}

bool same_line_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

ProcessResult run_without_terminal(const std::vector<std::string>& arguments) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) fail("pipe");
  pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // A new session has no controlling terminal, so the program cannot reach the runner's through
    // /dev/tty.
    setsid();
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // Passed on without `with_plant`, so the program sees exactly the arguments the test gives.
    exec_program(arguments);
  }
  close(out[1]);
  close(err[1]);
  ProcessResult r;
  read_all(out[0], r.out);
  read_all(err[0], r.err);
  close(out[0]);
  close(err[0]);
  int raw;
  // Waits only after both pipes are drained; a program stuck on a full pipe would never end.
  waitpid(pid, &raw, 0);
  r.status = decode_status(raw);
  return r;
}

}  // namespace corvale::e2e
