// The program's entry: checks that it runs on a terminal with no
// arguments, takes the terminal over and runs the simulator.
//
// Exit status: 0 on a normal end (Alt-X, Ctrl-C) and for `--help` and
// `--version`, which print to standard output; 1 after "Unable to compute!"
// or another failure of the run, when standard input or output is not a
// terminal (the terminal is then left untouched) or when a system call of
// the terminal back end failed (reported on stderr after the terminal has
// been restored); 2 for any other command-line argument, with a line naming
// it and the usage text on stderr. The signal and hang-up ends of the back
// end exit with 128 plus the signal's number.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "services/console.h"
#include "services/terminal/terminal.h"
#include "services/terminal/tty_device.h"

namespace {

constexpr const char* usage_text =
    "usage: corvale [--help | --version]\n"
    "CORVALE steam plant simulator: the secondary steam plant and seawater-cooled\n"
    "condenser of a nuclear station on an 80x25 colour text screen. It reads no\n"
    "files, keeps no settings and needs a terminal of at least 80x25.\n"
    "Row 2 warns of figures to doubt: in light red when a solution hit its\n"
    "iteration limit, else in yellow when the point lies beyond the range the\n"
    "turbine curves were fitted to. The figures are shown as computed either way.\n"
    "Keys:\n"
    "  F1/F2    reactor power -/+0.1%        F3/F4    circulating flow -/+1%\n"
    "  F5/F6    intake temperature -/+0.5 F  F7/F8    cleanliness -/+0.01\n"
    "  F9/F10   recirculation -/+0.01        Alt-2/3  hotwell deviation -/+0.1 F\n"
    "  Alt-4/5  air leak +/-0.01 in.Hg       Alt-1    zero the gain/loss\n"
    "  Alt-C    reset design parameters      Alt-R    refresh the screen\n"
    "  Alt-H/J  help pages                   Alt-X    exit\n"
    "  Ctrl-C   stop at once (Ctrl-Break)    Ctrl-Z   suspend\n";

int run() {
  static corvale::TtyDevice device(STDIN_FILENO, STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  static corvale::Terminal terminal(device, corvale::dialect_for_term(term ? term : ""));
  static corvale::Console console(&terminal);
  static corvale::Program program(console);
  try {
    terminal.start_input(console.keyboard);
    return corvale::start_program(program);
  } catch (...) {
    terminal.restore();
    throw;
  }
}

void print_usage() { std::fputs(usage_text, stdout); }

void print_version() {
  std::printf("corvale %.*s\n", static_cast<int>(corvale::program_version.size()), corvale::program_version.data());
}

struct Option {
  const char* name;
  void (*print)();
};

constexpr Option options[] = {{"--help", print_usage}, {"--version", print_version}};

const Option* find_option(const char* name) {
  for (const Option& option : options)
    if (std::strcmp(option.name, name) == 0) return &option;
  return nullptr;
}

// A command line of arguments other than one option: a line naming the
// argument at fault, then the usage, on stderr. That is the first argument
// when it is no option, else the one after it, which a lone option leaves
// no room for.
int refuse_arguments(char** argv) {
  if (!find_option(argv[1]))
    std::fprintf(stderr, "corvale: unknown option '%s'\n", argv[1]);
  else
    std::fprintf(stderr, "corvale: unexpected argument '%s' after %s\n", argv[2], argv[1]);
  std::fputs(usage_text, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    if (const Option* option = find_option(argv[1])) {
      option->print();
      return 0;
    }
  }
  if (argc > 1) return refuse_arguments(argv);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "corvale: standard %s is not a terminal; run it in a terminal of at least 80x25\n",
                 isatty(STDIN_FILENO) ? "output" : "input");
    return 1;
  }
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvale: %s\n", e.what());
  } catch (...) {
    std::fputs("corvale: the terminal failed\n", stderr);
  }
  return 1;
}
