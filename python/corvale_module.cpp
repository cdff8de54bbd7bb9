// The Python module's native part, `corvale._corvale`: corvale-table's own
// run, with a series given as columns in memory instead of a file.
//
// A column is numbers (a numpy array of doubles or of whole numbers) or
// texts (a label column). Its fields go to the series builder as a file's would:
// a number as the shortest decimal that reads back as the same double (the
// text a CSV writer such as pandas' gives it), so the rows are checked by
// the tool's own rules and solved by its own code. The columns are read
// where they lie, with the interpreter's lock released for the whole run.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/figures.h"
#include "table/series_builder.h"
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

// The fields of the columns, as a file would give them: the header on line
// 1, row i on line i + 2, each field at its column's number.
void feed_frame(const std::vector<FrameColumn>& frame, SeriesBuilder& builder) {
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
  }
}

// Runs corvale-table with `args`, its output to `out_path`; `columns`,
// when given, is the series the arguments name with --series. Returns
// (status, messages).
std::tuple<int, std::string> run(const std::vector<std::string>& args, const py::object& columns,
                                 const std::string& out_path) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::optional<std::vector<FrameColumn>> frame;
  if (!columns.is_none()) frame = frame_columns(columns.cast<py::list>());
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  if (!out) {
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, out_path.c_str());
    throw py::error_already_set();
  }
  std::ostringstream err;
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    if (frame) {
      const SeriesFeed feed = [&frame](SeriesBuilder& builder) { feed_frame(*frame, builder); };
      status = run_table(views, feed, out, err);
    } else {
      status = run_table(views, out, err);
    }
  }
  return {status, err.str()};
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
  m.def("run", &corvale::run, py::arg("args"), py::arg("columns"), py::arg("out_path"),
        "Runs corvale-table with args, its output to out_path; columns: None, or a list of (name, numbers "
        "or list of str) for --series; returns (status, messages).");
  m.def("input_names", &corvale::input_names, "The inputs a study sets, in the order of the screen.");
}
