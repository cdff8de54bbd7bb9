// The program's entry: checks that it runs on a terminal with no
// arguments, takes the terminal over and runs the simulator.
//
// Exit status: 0 on a normal end (Alt-X, Ctrl-C) and for `--help` and
// `--version` (the project's version, not the exit line's version text),
// which print to standard output; 1 after "Unable to compute!"
// or another failure of the run, when standard input or output is not a
// terminal (the terminal is then left untouched) or when a system call of
// the terminal back end failed (reported on stderr after the terminal has
// been restored); 2 for any other command-line argument, with a line naming
// it (and the option it is nearest to, when one is near) and the usage
// text on stderr. The signal and hang-up ends of the back
// end exit with 128 plus the signal's number.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "services/console.h"
#include "services/nearest_name.h"
#include "services/project_version.h"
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
  std::printf("corvale %.*s\n", static_cast<int>(corvale::project_version.size()), corvale::project_version.data());
}

struct Option {
  std::string_view name;
  void (*print)();
};

constexpr Option options[] = {{"--help", print_usage}, {"--version", print_version}};

const Option* find_option(std::string_view name) {
  for (const Option& option : options)
    if (option.name == name) return &option;
  return nullptr;
}

// The line that names a first argument that is no option: an option
// written with a value (neither takes one), or the option nearest to it.
void refuse_unknown(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  if (arg.starts_with("--") && name.size() < arg.size() && find_option(name)) {
    std::fprintf(stderr, "corvale: %.*s takes no value: give %.*s alone\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(name.size()), name.data());
    return;
  }
  std::string_view names[std::size(options)];
  for (std::size_t i = 0; i < std::size(options); ++i) names[i] = options[i].name;
  if (std::optional<std::string_view> nearest = corvale::nearest_name(arg, names))
    std::fprintf(stderr, "corvale: unknown option '%.*s'; did you mean %.*s?\n", static_cast<int>(arg.size()), arg.data(),
                 static_cast<int>(nearest->size()), nearest->data());
  else
    std::fprintf(stderr, "corvale: unknown option '%.*s'\n", static_cast<int>(arg.size()), arg.data());
}

// A command line of arguments other than one option: a line naming the
// argument at fault, then the usage, on stderr. That is the first argument
// when it is no option, else the one after it, which a lone option leaves
// no room for.
int refuse_arguments(char** argv) {
  if (!find_option(argv[1]))
    refuse_unknown(argv[1]);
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
