// A relay between a real terminal and one program, for finding out what the
// terminal sends and what the program draws.
//
// The proxy runs on the terminal's own pseudo-terminal (put in raw mode, so
// every byte passes unchanged) and starts the program on a new one of the
// same size. Bytes go both ways untouched; the terminal itself answers the
// program's queries. Each direction is written to the log, and what the
// program drew is read through libvterm and written to the log as a screen
// whenever it changes. Log lines, times in milliseconds since the proxy
// started:
//
//   PROXY <ms> <pid> <TERM>            the proxy started (TERM as the terminal set it)
//   START <ms> <pid> <rows> <cols>     the program was started
//   IN <ms> <hex bytes>                one read from the terminal
//   OUT <ms> <count> <clears>          one read from the program; clears: ESC [ 2 J in it
//   MODE <ms> <what>                   the program asked for a keyboard mode
//   SCREEN <ms>                        then per row "T|text" and "C|colours", then "END"
//   SIZE <ms> <rows> <cols>            the terminal changed size
//   EXIT <ms> <status>                 the program ended (128 + N for signal N)
//   LEFTOVER <ms>                      the leftover was written (see SIGUSR2)
//
// Colours are one character per cell: the palette index 0-f of the
// foreground, '-' for the default, '*' for anything else. SIGUSR2 writes
// `leftover` to the terminal behind the program's back, as another process
// writing to the terminal would (cursor and colours saved and restored).
// SIGUSR1 starts the program again once it has ended;
// SIGTERM ends the program if it runs and then the proxy. The proxy goes on
// after the program ends, so the terminal's window stays open and the last
// screen stays readable.
//
// Usage: key_log_proxy LOG -- PROGRAM [ARG...]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char leftover[] = "\x1b" "7\x1b[12;30HLEFTOVER\x1b" "8";

int signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  (void)!write(signal_pipe[1], &b, 1);
  errno = saved;
}

long long started_ns = 0;

long long now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

double elapsed_ms() { return static_cast<double>(now_ns() - started_ns) / 1e6; }

struct Relay {
  FILE* log = nullptr;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int rows = 25, cols = 80;
  int master = -1;
  pid_t child = -1;
  std::string last_dump;
  std::vector<char*> argv;
};

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        poll(&pf, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void discard_output(const char*, std::size_t, void*) {}

int note_csi(const char* leader, const long args[], int argcount, const char*, char command, void* user) {
  Relay& r = *static_cast<Relay*>(user);
  if (!leader || leader[0] != '>') return 0;
  long first = argcount > 0 && !CSI_ARG_IS_MISSING(args[0]) ? CSI_ARG(args[0]) : 0;
  if (command == 'u') {
    std::fprintf(r.log, "MODE %.1f progressive %ld\n", elapsed_ms(), first);
    return 1;
  }
  if (command == 'm' && first == 4) {
    long level = argcount > 1 && !CSI_ARG_IS_MISSING(args[1]) ? CSI_ARG(args[1]) : 0;
    std::fprintf(r.log, "MODE %.1f modifyOtherKeys %ld\n", elapsed_ms(), level);
    return 1;
  }
  return 0;
}

const VTermParserCallbacks csi_fallbacks = [] {
  VTermParserCallbacks cb{};
  cb.csi = note_csi;
  return cb;
}();

char colour_code(const VTermScreenCell& c) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&c.fg)) return '-';
  if (!VTERM_COLOR_IS_INDEXED(&c.fg) || c.fg.indexed.idx > 15) return '*';
  return "0123456789abcdef"[c.fg.indexed.idx];
}

void append_utf8(std::string& s, std::uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12 & 0x0F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The screen as log lines; written only when it differs from the last one.
void dump_screen(Relay& r) {
  std::string dump;
  for (int row = 0; row < r.rows; ++row) {
    std::string text = "T|", colours = "C|";
    for (int col = 0; col < r.cols; ++col) {
      VTermScreenCell c{};
      vterm_screen_get_cell(r.screen, VTermPos{row, col}, &c);
      append_utf8(text, c.chars[0] ? c.chars[0] : ' ');
      colours += colour_code(c);
    }
    dump += text + "\n" + colours + "\n";
  }
  if (dump == r.last_dump) return;
  r.last_dump = dump;
  std::fprintf(r.log, "SCREEN %.1f\n%sEND\n", elapsed_ms(), dump.c_str());
}

void log_input(Relay& r, const char* p, std::size_t n) {
  std::string hex;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(p[i]));
    hex += b;
  }
  std::fprintf(r.log, "IN %.1f %s\n", elapsed_ms(), hex.c_str());
  std::fflush(r.log);
}

void start_program(Relay& r) {
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) ws = winsize{25, 80, 0, 0};
  r.rows = ws.ws_row;
  r.cols = ws.ws_col;
  vterm_set_size(r.vt, r.rows, r.cols);
  vterm_screen_reset(r.screen, 1);
  r.last_dump.clear();
  pid_t pid = forkpty(&r.master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::fprintf(r.log, "EXIT %.1f forkpty-failed\n", elapsed_ms());
    return;
  }
  if (pid == 0) {
    signal(SIGCHLD, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    signal(SIGUSR1, SIG_DFL);
    signal(SIGUSR2, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    execvp(r.argv[0], r.argv.data());
    _exit(127);
  }
  fcntl(r.master, F_SETFL, fcntl(r.master, F_GETFL) | O_NONBLOCK);
  r.child = pid;
  std::fprintf(r.log, "START %.1f %d %d %d\n", elapsed_ms(), static_cast<int>(pid), r.rows, r.cols);
  std::fflush(r.log);
}

// Everything the program wrote, to the terminal and to the screen model.
// False once the program's side is closed.
bool relay_output(Relay& r) {
  char buf[65536];
  bool is_open = true;
  for (;;) {
    ssize_t n = read(r.master, buf, sizeof buf);
    if (n > 0) {
      write_all(STDOUT_FILENO, buf, static_cast<std::size_t>(n));
      int clears = 0;
      for (const char* p = buf; (p = static_cast<const char*>(memmem(p, static_cast<std::size_t>(buf + n - p), "\x1b[2J", 4))); p += 4) ++clears;
      std::fprintf(r.log, "OUT %.1f %zd %d\n", elapsed_ms(), n, clears);
      vterm_input_write(r.vt, buf, static_cast<std::size_t>(n));
      vterm_screen_flush_damage(r.screen);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    is_open = false;  // EIO: the program's side is closed
    break;
  }
  dump_screen(r);
  std::fflush(r.log);
  return is_open;
}

void reap(Relay& r) {
  int status = 0;
  if (r.child < 0 || waitpid(r.child, &status, WNOHANG) != r.child) return;
  if (r.master >= 0) {
    relay_output(r);
    close(r.master);
    r.master = -1;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(r.log, "EXIT %.1f %d\n", elapsed_ms(), code);
  std::fflush(r.log);
  r.child = -1;
}

void resize(Relay& r) {
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return;
  r.rows = ws.ws_row;
  r.cols = ws.ws_col;
  vterm_set_size(r.vt, r.rows, r.cols);
  if (r.master >= 0) ioctl(r.master, TIOCSWINSZ, &ws);
  std::fprintf(r.log, "SIZE %.1f %d %d\n", elapsed_ms(), r.rows, r.cols);
  std::fflush(r.log);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: key_log_proxy LOG -- PROGRAM [ARG...]\n");
    return 2;
  }
  started_ns = now_ns();
  Relay r;
  r.log = std::fopen(argv[1], "a");
  if (!r.log) {
    std::perror(argv[1]);
    return 1;
  }
  const char* term = std::getenv("TERM");
  std::fprintf(r.log, "PROXY %.1f %d %s\n", elapsed_ms(), static_cast<int>(getpid()), term && *term ? term : "-");
  for (int i = 3; i < argc; ++i) r.argv.push_back(argv[i]);
  r.argv.push_back(nullptr);

  termios saved{};
  bool is_tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (is_tty) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGCHLD, SIGWINCH, SIGUSR1, SIGUSR2, SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &sa, nullptr);

  r.vt = vterm_new(25, 80);
  vterm_set_utf8(r.vt, 1);
  vterm_output_set_callback(r.vt, discard_output, nullptr);
  r.screen = vterm_obtain_screen(r.vt);
  vterm_screen_set_unrecognised_fallbacks(r.screen, &csi_fallbacks, &r);
  vterm_screen_reset(r.screen, 1);
  start_program(r);

  bool is_done = false;
  while (!is_done) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}, {r.master, POLLIN, 0}};
    if (poll(fds, r.master >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      unsigned char sigs[64];
      ssize_t n = read(signal_pipe[0], sigs, sizeof sigs);
      for (ssize_t i = 0; i < n; ++i) {
        switch (sigs[i]) {
          case SIGCHLD: reap(r); break;
          case SIGWINCH: resize(r); break;
          case SIGUSR1:
            if (r.child < 0) start_program(r);
            break;
          case SIGUSR2:
            write_all(STDOUT_FILENO, leftover, sizeof leftover - 1);
            vterm_input_write(r.vt, leftover, sizeof leftover - 1);
            vterm_screen_flush_damage(r.screen);
            std::fprintf(r.log, "LEFTOVER %.1f\n", elapsed_ms());
            dump_screen(r);
            std::fflush(r.log);
            break;
          default:
            is_done = true;
            break;
        }
      }
    }
    if (r.master >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!relay_output(r)) {
        close(r.master);
        r.master = -1;
        reap(r);
      }
    }
    if (fds[0].revents & POLLIN) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        log_input(r, buf, static_cast<std::size_t>(n));
        if (r.master >= 0) write_all(r.master, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        is_done = true;  // the terminal went away
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      is_done = true;
    }
  }
  if (r.child > 0) {
    kill(r.child, SIGTERM);
    for (int i = 0; i < 50 && r.child > 0; ++i) {
      usleep(20'000);
      if (r.master >= 0) relay_output(r);
      reap(r);
    }
  }
  if (is_tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fclose(r.log);
  return 0;
}
