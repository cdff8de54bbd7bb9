/*
 * Runs a callable in a forked child and turns what the child leaves behind, its exit status and
 * standard error text, into a ChildOutcome. The parent drains the error pipe to its end before it
 * waits for the child, and failure_text later reduces the collected text to one line. The child's
 * own path ends inside run_child, so it never returns to the caller's code.
 */
#include "table/chart/chart_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

namespace corvale {
namespace {

constexpr std::size_t most_message_bytes = 65536;

ChildOutcome not_started(std::string_view what, int error) {
  return {false, -1, std::string(what) + ": " + std::strerror(error)};
}

// In the child: the standard streams set, `work` run, the process ended.
[[noreturn]] void run_child(const std::function<int()>& work, int error_fd) {
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
  }
  ::dup2(error_fd, STDERR_FILENO);
  // Stays 1 if `work` throws, since the assignment below is then never reached.
  int code = 1;
  try {
    code = work();
  } catch (const std::exception& e) {
    write_all(STDERR_FILENO, e.what());
  } catch (...) {
  }
  ::_exit(code);
}

// Everything the child writes on `fd` until it closes it, up to the limit.
std::string read_all(int fd) {
  std::string message;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return message;
    // Past the limit the bytes are dropped but still read, so a talkative child does not block on
    // a full pipe.
    if (message.size() < most_message_bytes) message.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ChildOutcome run_apart(const std::function<int()>& work) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return not_started("cannot start PLplot", errno);
  pid_t pid = ::fork();
  if (pid < 0) {
    // Saved first because the closes below may change errno.
    int error = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return not_started("cannot start PLplot", error);
  }
  if (pid == 0) run_child(work, pipe_fds[1]);
  ::close(pipe_fds[1]);
  // The read ends only once every write end is closed, hence the parent's close above. Waiting
  // first could deadlock with a child blocked on a full pipe.
  ChildOutcome outcome{false, -1, read_all(pipe_fds[0])};
  ::close(pipe_fds[0]);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // Without its status (SIGCHLD ignored reaps the child unseen) the
  // drawing cannot be called a success.
  if (waited < 0) return not_started("cannot learn how PLplot ended", errno);
  // A child ended by a signal skips this and keeps is_ok false and exit_code -1.
  if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
    outcome.is_ok = outcome.exit_code == 0;
  }
  return outcome;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string failure_text(const ChildOutcome& outcome) {
  const std::string& message = outcome.message;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < message.size()) {
    // With no newline left, find gives npos and min clamps it to the size: "a\nb" yields "a" (0 to
    // 1), then "b" (2 to 3), and start 4 ends the loop.
    std::size_t end = std::min(message.find('\n', start), message.size());
    std::string line = message.substr(start, end - start);
    if (!line.empty() && line.find("***") == std::string::npos && line != "Program aborted") lines.push_back(line);
    start = end + 1;
  }
  if (!lines.empty()) return lines.back();
  return outcome.exit_code < 0 ? "PLplot ended abnormally" : "PLplot failed";
}

}  // namespace corvale
