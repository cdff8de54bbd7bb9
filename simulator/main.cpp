// The program's entry: reads the command line (none, or the plant's file
// and changed numbers, and a training session's scenario, speed and
// record), checks that it runs on a
// terminal, takes the terminal over and runs the simulator; after a
// session ended by Alt-X, prints its debrief once the terminal is restored.
//
// Exit status: 0 on a normal end (Alt-X, Ctrl-C) and for `--help` and
// `--version` (the project's version, not the exit line's version text),
// which print to standard output; 1 after "Unable to compute!"
// or another failure of the run, when standard input or output is not a
// terminal (the terminal is then left untouched) or when a system call of
// the terminal back end failed (reported on stderr after the terminal has
// been restored); 2 for any other command-line argument, with a line naming
// it (and the option it is nearest to, when one is near) and the usage
// text on stderr. The signal and hang-up ends of the back end exit with 128
// plus the signal's number. A faulty plant file or --set, a faulty scenario
// file, an existing record file or a bad --speed are refused with status 2 before the terminal is
// touched; a record that could not be written is reported after it is
// restored, with status 1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/debrief.h"
#include "simulator/lifecycle.h"
#include "simulator/program.h"
#include "simulator/session_waker.h"
#include "simulator/training_session.h"
#include "services/console.h"
#include "services/nearest_name.h"
#include "services/plant_file.h"
#include "services/project_version.h"
#include "services/terminal/terminal.h"
#include "services/terminal/tty_device.h"

namespace {

constexpr const char* usage_text =
    "usage: corvale [--help | --version]\n"
    "       corvale [--plant FILE] [--set KEY=VALUE]...\n"
    "               [--scenario FILE [--speed N]] [--record FILE]\n"
    "CORVALE steam plant simulator: the secondary steam plant and seawater-cooled\n"
    "condenser of a nuclear station on an 80x25 colour text screen. It reads only\n"
    "the files its options name, keeps no settings and needs a terminal of at\n"
    "least 80x25.\n"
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
    "  Ctrl-C   stop at once (Ctrl-Break)    Ctrl-Z   suspend\n"
    "Plant:\n"
    "  --plant FILE     the plant's data from FILE, a TOML file such as\n"
    "                   plants/corvale.toml (the built-in plant)\n"
    "  --set KEY=VALUE  change one number of the plant, such as\n"
    "                   --set limits.outlet_f=100; repeatable\n"
    "Training:\n"
    "  --scenario FILE  drive the inputs FILE names from its rows, a series file\n"
    "                   as corvale-table --series reads it; Alt-P freezes it\n"
    "  --speed N        simulated seconds per real second, 1 to 100000 (60)\n"
    "  --record FILE    write the session to FILE, a new series file\n";

// The training session of the command line; none without its options.
std::unique_ptr<corvale::TrainingSession> session;

// The plant of the command line: the built-in one without --plant and --set.
corvale::PlantData plant;

int run() {
  static corvale::TtyDevice device(STDIN_FILENO, STDOUT_FILENO);
  const char* term = std::getenv("TERM");
  static corvale::Terminal terminal(device, corvale::dialect_for_term(term ? term : ""));
  static corvale::Console console(&terminal);
  static corvale::Program program(console);
  program.plant_data = plant;
  std::unique_ptr<corvale::SessionWaker> waker;
  if (session) {
    waker = std::make_unique<corvale::SessionWaker>([] { console.keyboard.post_event(); });
    session->wake_at = [&waker](std::optional<corvale::RealTime> when) { waker->wake_at(when); };
    program.session = session.get();
  }
  int status;
  try {
    terminal.start_input(console.keyboard);
    status = corvale::start_program(program);
  } catch (...) {
    terminal.restore();
    throw;
  }
  if (session && program.is_ended_by_exit_key && status == 0)
    std::fputs(corvale::debrief_text(corvale::debrief_of(session->flown, plant)).c_str(), stdout);
  if (session && session->record && !session->record->failure().empty()) {
    std::fprintf(stderr, "corvale: %s\n", session->record->failure().c_str());
    status = 1;
  }
  return status;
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

// The options of a training session, each with its value.
struct SessionArguments {
  const char* scenario = nullptr;
  const char* speed = nullptr;
  const char* record = nullptr;
  const char* plant = nullptr;
  std::vector<std::string_view> sets;  // --set, in order
};

struct ValueOption {
  const char* name;
  const char* SessionArguments::*value;
};

constexpr ValueOption value_options[] = {
    {"--scenario", &SessionArguments::scenario},
    {"--speed", &SessionArguments::speed},
    {"--record", &SessionArguments::record},
    {"--plant", &SessionArguments::plant},
};

// The line that names a first argument that is no option: an option
// written with a value (--help and --version take none), or the option
// nearest to it.
void refuse_unknown(std::string_view arg) {
  const std::string_view name = arg.substr(0, arg.find('='));
  if (arg.starts_with("--") && name.size() < arg.size() && find_option(name)) {
    std::fprintf(stderr, "corvale: %.*s takes no value: give %.*s alone\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(name.size()), name.data());
    return;
  }
  std::string_view names[std::size(options) + std::size(value_options) + 1];
  std::size_t count = 0;
  for (const Option& option : options) names[count++] = option.name;
  for (const ValueOption& option : value_options) names[count++] = option.name;
  names[count++] = "--set";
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

// Reads the session's options; false, with a line naming the fault and
// the usage on stderr, for any other argument, an option without its
// value or given twice, or a --speed without a scenario.
bool read_session_arguments(int argc, char** argv, SessionArguments& arguments) {
  const char* fault = nullptr;
  for (int i = 1; i < argc && !fault; ++i) {
    // The value follows as the next argument, or after an equals sign.
    const std::string_view arg = argv[i];
    const std::string_view name = arg.substr(0, arg.find('='));
    const char* inline_value = name.size() < arg.size() ? argv[i] + name.size() + 1 : nullptr;
    const ValueOption* found = nullptr;
    for (const ValueOption& option : value_options)
      if (option.name == name) found = &option;
    if (name == "--set" && (inline_value || i + 1 < argc)) {
      arguments.sets.emplace_back(inline_value ? inline_value : argv[++i]);
    } else if (name == "--set") {
      std::fputs("corvale: --set needs a value\n", stderr);
      fault = "--set";
    } else if (!found) {
      refuse_unknown(arg);
      fault = argv[i];
    } else if (!inline_value && i + 1 == argc) {
      std::fprintf(stderr, "corvale: %s needs a value\n", found->name);
      fault = found->name;
    } else if (arguments.*found->value) {
      std::fprintf(stderr, "corvale: %s is given twice\n", found->name);
      fault = found->name;
    } else {
      arguments.*found->value = inline_value ? inline_value : argv[++i];
    }
  }
  if (!fault && arguments.speed && !arguments.scenario) {
    std::fputs("corvale: --speed needs --scenario\n", stderr);
    fault = arguments.speed;
  }
  if (fault) std::fputs(usage_text, stderr);
  return !fault;
}

// A whole number of simulated seconds per real second within the speeds a
// scenario runs at.
bool read_speed(const char* text, double& speed) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || static_cast<double>(value) < corvale::lowest_speed ||
      static_cast<double>(value) > corvale::highest_speed) {
    std::fprintf(stderr, "corvale: --speed must be a whole number from %.0f to %.0f, not '%s'\n", corvale::lowest_speed,
                 corvale::highest_speed, text);
    return false;
  }
  speed = static_cast<double>(value);
  return true;
}

// The plant is read first, before the terminal is taken: a faulty file or
// --set is refused with its place.
bool read_plant(const SessionArguments& arguments) {
  try {
    plant = corvale::load_plant(arguments.plant ? arguments.plant : "", arguments.sets);
  } catch (const corvale::PlantFileError& e) {
    std::fprintf(stderr, "corvale: %s\n", e.what());
    return false;
  }
  return true;
}

// The scenario is read before anything else is done, so that a faulty
// file is refused before the terminal is taken.
bool make_session(const SessionArguments& arguments) {
  if (!arguments.scenario && !arguments.record) return true;
  session = std::make_unique<corvale::TrainingSession>();
  if (arguments.scenario) {
    session->clock.speed = corvale::default_speed;
    if (arguments.speed && !read_speed(arguments.speed, session->clock.speed)) return false;
    try {
      session->scenario = corvale::read_scenario(arguments.scenario, plant.limits);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "corvale: %s\n", e.what());
      return false;
    }
  }
  return true;
}

// The record is created once the terminal is known, so that a run that
// cannot start leaves no file.
bool open_record(const SessionArguments& arguments) {
  if (!arguments.record) return true;
  try {
    session->record = std::make_unique<corvale::SessionRecord>(arguments.record);
  } catch (const corvale::RecordError& e) {
    std::fprintf(stderr, "corvale: %s\n", e.message.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    if (const Option* option = find_option(argv[1])) {
      option->print();
      return 0;
    }
  }
  if (argc > 1 && find_option(argv[1])) return refuse_arguments(argv);
  SessionArguments arguments;
  if (!read_session_arguments(argc, argv, arguments) || !read_plant(arguments) || !make_session(arguments)) return 2;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "corvale: standard %s is not a terminal; run it in a terminal of at least 80x25\n",
                 isatty(STDIN_FILENO) ? "output" : "input");
    return 1;
  }
  if (!open_record(arguments)) return 2;
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvale: %s\n", e.what());
  } catch (...) {
    std::fputs("corvale: the terminal failed\n", stderr);
  }
  return 1;
}
