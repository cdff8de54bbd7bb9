// The Python module's native part, `corvale._corvale`: corvale-table's own
// run, with a series given as columns in memory instead of a file.
//
// A column is numbers (a numpy array of doubles or of whole numbers) or
// texts (a label column). Its fields go to the series builder as a file's would:
// a number as the shortest decimal that reads back as the same double (the
// text a CSV writer such as pandas' gives it), so the rows are checked by
// the tool's own rules and solved by its own code. The columns are read
// where they lie, with the interpreter's lock released for the whole run.
//
// Interrupts. For a run on the interpreter's main thread SIGINT has a
// handler of the run's own, which only notes it, so that no handler the
// run installs (a chart's, which removes its new file and ends the
// process) meets it. After each row checked and each point the calling
// thread solves, a noted SIGINT is handed to the interpreter as if it had
// just arrived, and (then, and about every 20 ms) the interpreter's signal
// handlers run, with its lock taken. One that raises (KeyboardInterrupt
// for SIGINT) stops the run, its files removed, and the exception is
// raised from the call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/figures.h"
#include "table/result_places.h"
#include "table/series_builder.h"
#include "table/table_output.h"
#include "table/table_point.h"
#include "table/table_run.h"

namespace py = pybind11;

namespace corvale {
namespace {

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Integers = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// A column: doubles, whole numbers (written exactly, as a label of large
// numbers must be) or texts.
struct FrameColumn {
  std::string name;
  std::optional<Numbers> numbers;
  std::optional<Integers> integers;
  std::vector<std::string> texts;
  std::size_t size() const {
    if (numbers) return static_cast<std::size_t>(numbers->size());
    if (integers) return static_cast<std::size_t>(integers->size());
    return texts.size();
  }
};

// The columns, all of one length: the rows are read from each.
std::vector<FrameColumn> frame_columns(const py::list& columns) {
  std::vector<FrameColumn> frame;
  for (const py::handle item : columns) {
    const py::tuple pair = item.cast<py::tuple>();
    FrameColumn column{pair[0].cast<std::string>(), std::nullopt, std::nullopt, {}};
    if (py::isinstance<py::list>(pair[1]))
      column.texts = pair[1].cast<std::vector<std::string>>();
    else if (py::isinstance<py::array_t<std::int64_t>>(pair[1]))
      column.integers = pair[1].cast<Integers>();
    else
      column.numbers = pair[1].cast<Numbers>();
    frame.push_back(std::move(column));
  }
  for (const FrameColumn& column : frame) {
    if (column.size() == frame[0].size()) continue;
    std::string sizes;
    for (const FrameColumn& c : frame) {
      if (!sizes.empty()) sizes += ", ";
      sizes += c.name;
      sizes += ' ';
      sizes += std::to_string(c.size());
    }
    throw py::value_error("the columns are of different lengths: " + sizes);
  }
  return frame;
}

// How often the run runs the interpreter's signal handlers.
constexpr std::chrono::milliseconds interrupt_period{20};

// Set by the run's SIGINT handler, in whichever thread it runs.
volatile std::sig_atomic_t is_sigint_noted = 0;
extern "C" void note_sigint(int) { is_sigint_noted = 1; }

// The interrupt of a run. Called from the interpreter's main thread while
// the interpreter handles SIGINT itself, it holds SIGINT for the run: its
// own handler notes it, and the earlier handler is put back at the end. A
// run that makes a chart installs the chart's handler (which would remove
// its new file and end the process) before its first batch: the run's own
// is put back over it there, once.
class RunInterrupt {
 public:
  RunInterrupt(bool is_main_thread, bool makes_chart) {
    ::sigaction(SIGINT, nullptr, &earlier_);
    const bool is_python_handler = (earlier_.sa_flags & SA_SIGINFO) ||
                                   (earlier_.sa_handler != SIG_IGN && earlier_.sa_handler != SIG_DFL);
    is_held_ = is_main_thread && is_python_handler;
    awaits_chart_handler_ = is_held_ && makes_chart;
    is_sigint_noted = 0;
    if (is_held_) hold();
  }
  ~RunInterrupt() {
    if (is_held_) ::sigaction(SIGINT, &earlier_, nullptr);
  }
  RunInterrupt(const RunInterrupt&) = delete;
  RunInterrupt& operator=(const RunInterrupt&) = delete;

  // Whether the run is to stop. Without the interpreter's lock.
  bool operator()() {
    if (error_) return true;
    if (awaits_chart_handler_) {
      struct sigaction now {};
      ::sigaction(SIGINT, nullptr, &now);
      if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != note_sigint) {
        hold();
        awaits_chart_handler_ = false;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (!is_sigint_noted && now < next_check_) return false;
    next_check_ = now + interrupt_period;
    py::gil_scoped_acquire locked;
    if (is_sigint_noted) {
      is_sigint_noted = 0;
      // As if it had just arrived: the interpreter's handler runs next.
      PyErr_SetInterruptEx(SIGINT);
    }
    if (PyErr_CheckSignals() != 0) error_.emplace();
    return error_.has_value();
  }

  // The exception a signal handler raised, if any. With the lock.
  void raise_any() {
    if (error_) throw std::move(*error_);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }

 private:
  void hold() {
    struct sigaction ours {};
    ours.sa_handler = note_sigint;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGINT, &ours, nullptr);
  }

  struct sigaction earlier_ {};
  bool is_held_ = false;
  bool awaits_chart_handler_ = false;  // the chart's handler has yet to be put aside
  std::chrono::steady_clock::time_point next_check_ = std::chrono::steady_clock::now() + interrupt_period;
  std::optional<py::error_already_set> error_;
};

// The fields of the columns, as a file would give them: the header on line
// 1, row i on line i + 2, each field at its column's number. Frames of no
// column give nothing, which the run refuses.
void feed_frame(const std::vector<FrameColumn>& frame, RunInterrupt& interrupt, SeriesBuilder& builder) {
  if (frame.empty()) return;
  SeriesPlace at;
  for (std::size_t c = 0; c < frame.size(); ++c) {
    at.column = static_cast<long>(c) + 1;
    builder.take_header_field(frame[c].name, at);
  }
  builder.end_header();
  const std::size_t rows = frame.empty() ? 0 : frame[0].size();
  char text[64];  // holds any double's shortest form and any whole number
  for (std::size_t row = 0; row < rows; ++row) {
    at.line = static_cast<long>(row) + 2;
    for (std::size_t c = 0; c < frame.size(); ++c) {
      const FrameColumn& column = frame[c];
      at.column = static_cast<long>(c) + 1;
      if (column.numbers || column.integers) {
        const char* end = column.numbers ? std::to_chars(text, text + sizeof text, column.numbers->data()[row]).ptr
                                         : std::to_chars(text, text + sizeof text, column.integers->data()[row]).ptr;
        builder.take_field(std::string_view(text, static_cast<std::size_t>(end - text)), at);
      } else {
        builder.take_field(column.texts[row], at);
      }
    }
    builder.end_row(at);
    if (interrupt()) throw SolveInterrupted();
  }
}

// Runs corvale-table with `args`, its output written to the open file
// `out_fd`; `columns`, when given, is the series the arguments name with
// --series. Returns (status, messages); an interrupt raises its exception.
std::tuple<int, std::string> run(const std::vector<std::string>& args, const py::object& columns, int out_fd) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::optional<std::vector<FrameColumn>> frame;
  if (!columns.is_none()) frame = frame_columns(columns.cast<py::list>());
  const int fd = ::dup(out_fd);
  if (fd < 0) {
    PyErr_SetFromErrno(PyExc_OSError);
    throw py::error_already_set();
  }
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out | std::ios::binary);
  std::ostream out(&file);
  std::ostringstream err;
  int status = 0;
  {
    const py::module_ threading = py::module_::import("threading");
    const bool makes_chart = std::find(args.begin(), args.end(), "--plot") != args.end();
    RunInterrupt interrupt(threading.attr("current_thread")().is(threading.attr("main_thread")()), makes_chart);
    {
      py::gil_scoped_release unlocked;
      const SolveInterrupt asked = [&interrupt] { return interrupt(); };
      const SeriesFeed feed = [&](SeriesBuilder& builder) { feed_frame(*frame, interrupt, builder); };
      status = run_table(views, frame ? &feed : nullptr, asked, out, err);
    }
    if (status == table_status_interrupted) interrupt.raise_any();
  }
  // Memory that ran out is the interpreter's MemoryError.
  if (status == table_status_write_error && err.str().find(table_out_of_memory_text) != std::string::npos) {
    PyErr_SetString(PyExc_MemoryError, std::string(table_out_of_memory_text).c_str());
    throw py::error_already_set();
  }
  return {status, err.str()};
}

// The marginal column of a sweep whose values are listed (run as a series
// of its points): for each row after the first of its block, the change of
// gain or loss per unit of the swept input since the row before, as the
// program's sweep gives it; None where it gives none. `statuses` are the
// rows' status column.
std::vector<std::optional<float>> marginal_gains(const std::vector<float>& gains, const std::vector<float>& values,
                                                 const std::vector<std::string>& statuses,
                                                 const std::vector<bool>& starts_block) {
  auto row_of = [&](std::size_t i) {
    TableRow row;
    row.swept_values[0] = values[i];
    row.figures[gain_loss_place] = gains[i];
    const std::string& status = statuses[i];
    if (status.find(unable_to_compute_text) != std::string::npos)
      row.status = PointStatus::unable_to_compute;
    else if (status.find(not_converged_status) != std::string::npos)
      row.status = PointStatus::not_converged;
    return row;
  };
  std::vector<std::optional<float>> marginals(gains.size());
  for (std::size_t i = 1; i < gains.size() && i < values.size() && i < statuses.size() && i < starts_block.size(); ++i)
    if (!starts_block[i]) marginals[i] = marginal_gain(row_of(i - 1), row_of(i), 0);
  return marginals;
}

std::vector<std::string> input_names() {
  std::vector<std::string> names;
  for (const OperatorInput& input : operator_inputs()) names.emplace_back(input.name);
  return names;
}

}  // namespace
}  // namespace corvale

PYBIND11_MODULE(_corvale, m) {
  m.doc() = "corvale-table's own run, its series given as columns in memory";
  m.def("run", &corvale::run, py::arg("args"), py::arg("columns"), py::arg("out_fd"),
        "Runs corvale-table with args, its output written to the open file out_fd; columns: None, or a list of "
        "(name, numbers or list of str) for --series; returns (status, messages). A signal handler that raises "
        "while it runs (KeyboardInterrupt at Ctrl-C) stops it and raises from it.");
  m.def("marginal_gains", &corvale::marginal_gains, py::arg("gains"), py::arg("values"), py::arg("statuses"),
        py::arg("starts_block"),
        "The marginal column of a sweep of listed values, from its rows' gain or loss, swept value and status; "
        "None on a block's first row and where the sweep gives none.");
  m.def("input_names", &corvale::input_names, "The inputs a study sets, in the order of the screen.");
}
