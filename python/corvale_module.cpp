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
// Rows. The rows of a table are taken from the run as it solves them, and
// the frame is built of them as pandas.read_csv reads the program's CSV:
// each field's text as the CSV writes it, read by the rules of pandas'
// default reader (its digits gathered into a double, then scaled by a power
// of ten, which is not always the double nearest the text; a figure's
// %.9g digits are found from its single without the text), a column of
// whole numbers int64 (float64 of the whole numbers where a field is
// empty), a column of texts (the label, the statuses) objects with NaN for
// an empty or missing field, one that is all empty float64 NaN. A column
// that pandas would read otherwise (texts that are all numbers or truth
// values, a whole number beyond int64) is handed back as CSV for pandas to
// read itself. Numbers are read on several threads after the run, without
// the interpreter's lock.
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

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services/plant_file.h"
#include "model/figures.h"
#include "table/common/decimal_text.h"
#include "table/study/power_limits.h"
#include "table/common/result_places.h"
#include "table/study/row_sinks.h"
#include "table/series/series_builder.h"
#include "table/common/status_words.h"
#include "table/study/row_status.h"
#include "table/study/table_columns.h"
#include "table/study/table_point.h"
#include "table/study/table_run.h"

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

// ---- Fields as pandas.read_csv reads them ----

bool is_csv_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_csv_digit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

// The powers of ten pandas' reader scales by, each the double nearest it.
const std::array<double, 309>& powers_of_ten() {
  static const std::array<double, 309> powers = [] {
    std::array<double, 309> table{};
    for (int n = 0; n < 309; ++n) {
      const std::string text = "1e" + std::to_string(n);
      std::from_chars(text.data(), text.data() + text.size(), table[static_cast<std::size_t>(n)]);
    }
    return table;
  }();
  return powers;
}

// A field read as pandas' default reader reads a number: blanks around it
// skipped, at most 17 digits gathered into a double one by one, the rest
// counted in the exponent, then the double multiplied or divided by a power
// of ten. None when the whole field is not such a number or it overflows.
std::optional<double> csv_reader_double(std::string_view field) {
  const char* p = field.data();
  const char* const end = p + field.size();
  constexpr int max_digits = 17;
  while (p < end && is_csv_blank(*p)) ++p;
  bool is_negative = false;
  if (p < end && (*p == '-' || *p == '+')) is_negative = *p++ == '-';
  // The digits gathered as a whole number while they are at most 15, below
  // 2^53, where the double's own sums are exact and give the same.
  constexpr int exact_digits = 15;
  std::uint64_t whole = 0;
  double number = 0;
  long exponent = 0;
  int digits = 0;
  auto gather = [&](char digit) {
    if (digits < exact_digits) {
      whole = whole * 10 + static_cast<std::uint64_t>(digit - '0');
    } else {
      if (digits == exact_digits) number = static_cast<double>(whole);
      number = number * 10. + (digit - '0');
    }
    ++digits;
  };
  for (; is_csv_digit(p, end); ++p) {
    if (digits < max_digits)
      gather(*p);
    else
      ++exponent;
  }
  if (p < end && *p == '.') {
    ++p;
    long decimals = 0;
    for (; digits < max_digits && is_csv_digit(p, end); ++p, ++decimals) gather(*p);
    if (digits >= max_digits)
      while (is_csv_digit(p, end)) ++p;
    exponent -= decimals;
  }
  if (digits == 0) return std::nullopt;
  if (digits <= exact_digits) number = static_cast<double>(whole);
  if (is_negative) number = -number;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* const mark = p++;
    bool is_below = false;
    if (p < end && (*p == '-' || *p == '+')) is_below = *p++ == '-';
    long n = 0;
    int exponent_digits = 0;
    for (; exponent_digits < max_digits && is_csv_digit(p, end); ++p, ++exponent_digits) n = n * 10 + (*p - '0');
    exponent += is_below ? -n : n;
    if (exponent_digits == 0) p = mark;  // not a number: the field is not used up
  }
  const std::array<double, 309>& e = powers_of_ten();
  if (exponent > 308) return std::nullopt;
  if (exponent > 0) {
    number *= e[static_cast<std::size_t>(exponent)];
  } else if (exponent < -308) {
    if (exponent < -616) {
      number = 0;
    } else {
      number /= e[static_cast<std::size_t>(-308 - exponent)];
      number /= e[308];
    }
  } else {
    number /= e[static_cast<std::size_t>(-exponent)];
  }
  if (std::isinf(number)) return std::nullopt;
  while (p < end && is_csv_blank(*p)) ++p;
  if (p != end) return std::nullopt;
  return number;
}

// A field read as pandas reads a whole number: blanks around it skipped, a
// sign, digits; none when it is not one or does not fit in int64.
std::optional<std::int64_t> csv_reader_whole(std::string_view field) {
  std::size_t first = 0, last = field.size();
  while (first < last && is_csv_blank(field[first])) ++first;
  while (last > first && is_csv_blank(field[last - 1])) --last;
  if (first < last && field[first] == '+') ++first;
  const std::size_t digits = first < last && field[first] == '-' ? first + 1 : first;
  if (digits >= last) return std::nullopt;
  for (std::size_t i = digits; i < last; ++i)
    if (field[i] < '0' || field[i] > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(field.data() + first, field.data() + last, value);
  if (ec != std::errc() || end != field.data() + last) return std::nullopt;
  return value;
}

// The infinities pandas reads beside its numbers, in any letter case.
std::optional<double> csv_reader_infinity(std::string_view field) {
  std::string lower(field);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity")
    return std::numeric_limits<double>::infinity();
  if (lower == "-inf" || lower == "-infinity") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

// The texts pandas reads as missing (pandas' own list, given by the
// package).
struct Missing {
  explicit Missing(const std::vector<std::string>& texts) : texts(texts.begin(), texts.end()) {
    for (const std::string& text : texts)
      if (csv_reader_double(text)) is_any_a_number = true;
  }
  bool operator()(std::string_view field) const { return texts.count(std::string(field)) > 0; }
  std::unordered_set<std::string> texts;
  bool is_any_a_number = false;  // none is, in pandas' list: a number needs no look-up
};

// The texts pandas reads as truth values.
bool is_truth_text(std::string_view text) {
  return text == "True" || text == "TRUE" || text == "true" || text == "False" || text == "FALSE" || text == "false";
}

// Whether a field has a whole number's form: blanks, a sign, digits.
bool is_whole_form(std::string_view field) {
  std::size_t first = 0, last = field.size();
  while (first < last && is_csv_blank(field[first])) ++first;
  while (last > first && is_csv_blank(field[last - 1])) --last;
  if (first < last && (field[first] == '+' || field[first] == '-')) ++first;
  if (first == last) return false;
  for (std::size_t i = first; i < last; ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  return true;
}

// What pandas makes of a column of numbers: int64 when every field is a
// whole number; float64 otherwise, where a column of whole numbers and
// missing fields has each whole number's double (0 for "-0"); and it reads
// the column itself when a field is no number or a whole number beyond
// int64 (never, for the fields of singles).
struct NumbersForm {
  bool is_whole = true;  // every field not missing is a whole number
  bool has_missing = false;
  bool is_for_pandas = false;
  void join(const NumbersForm& other) {
    is_whole = is_whole && other.is_whole;
    has_missing = has_missing || other.has_missing;
    is_for_pandas = is_for_pandas || other.is_for_pandas;
  }
};

// A field of numbers as pandas reads it as a float64, its form added to
// `form`.
double read_number(std::string_view field, const Missing& missing, NumbersForm& form) {
  std::optional<double> value = csv_reader_double(field);
  if ((!value || missing.is_any_a_number) && missing(field)) {
    form.has_missing = true;
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (form.is_whole || is_whole_form(field)) {
    const bool is_whole = csv_reader_whole(field).has_value();
    if (!is_whole && is_whole_form(field)) form.is_for_pandas = true;
    if (!is_whole) form.is_whole = false;
  }
  if (!value) value = csv_reader_infinity(field);
  if (!value) form.is_for_pandas = true;
  return value ? *value : 0.0;
}

// ---- The rows taken from the run ----

// A column of the table as it is taken: the singles of a figure or an
// input, the hours, or the texts of the label and the statuses (each text
// kept once, the rows holding its number).
struct TakenColumn {
  enum class Kind { single, input_single, hours, label, text, status, changed_status };
  Kind kind;
  const TableColumn* column = nullptr;  // null for the statuses
  std::vector<float> singles;           // NaN where the field is empty
  std::vector<double> hours;
  std::vector<std::uint32_t> text_ids;
  std::deque<std::string> texts;                         // where they are, the keys of `ids`
  std::unordered_map<std::string_view, std::uint32_t> ids;
  void add_text(std::string_view text) {
    // A text as the row before's (a status, mostly) is found at once.
    if (!text_ids.empty() && texts[text_ids.back()] == text) {
      text_ids.push_back(text_ids.back());
      return;
    }
    auto at = ids.find(text);
    if (at == ids.end()) {
      texts.emplace_back(text);
      at = ids.emplace(texts.back(), static_cast<std::uint32_t>(texts.size() - 1)).first;
    }
    text_ids.push_back(at->second);
  }
};

class FrameRows final : public CsvRowTaker {
 public:
  explicit FrameRows(std::size_t expected_rows) : expected_rows_(expected_rows) {}
  void start(const TableLayout& layout) override {
    is_started_ = true;
    layout_ = &layout;
    heading_ = csv_heading(layout);
    for (const TableColumn& c : layout.columns) {
      TakenColumn::Kind kind = is_input_column(c) ? TakenColumn::Kind::input_single : TakenColumn::Kind::single;
      if (c.form == FieldForm::text) kind = c.is_label ? TakenColumn::Kind::label : TakenColumn::Kind::text;
      if (c.form == FieldForm::hours) kind = TakenColumn::Kind::hours;
      columns_.push_back(TakenColumn{kind, &c, {}, {}, {}, {}, {}});
    }
    columns_.push_back(TakenColumn{TakenColumn::Kind::status, nullptr, {}, {}, {}, {}, {}});
    if (layout.has_changed_status)
      columns_.push_back(TakenColumn{TakenColumn::Kind::changed_status, nullptr, {}, {}, {}, {}, {}});
    for (TakenColumn& column : columns_) {
      if (column.kind == TakenColumn::Kind::single || column.kind == TakenColumn::Kind::input_single)
        column.singles.reserve(expected_rows_);
      else if (column.kind == TakenColumn::Kind::hours)
        column.hours.reserve(expected_rows_);
      else
        column.text_ids.reserve(expected_rows_);
    }
  }
  void take(const TableLine& line) override {
    for (TakenColumn& column : columns_) {
      switch (column.kind) {
        case TakenColumn::Kind::single:
        case TakenColumn::Kind::input_single: {
          const std::optional<float> value = column_value(*column.column, line);
          column.singles.push_back(value ? *value : std::numeric_limits<float>::quiet_NaN());
          break;
        }
        case TakenColumn::Kind::hours: column.hours.push_back(line.hours); break;
        case TakenColumn::Kind::label: column.add_text(line.label); break;
        case TakenColumn::Kind::text: column.add_text(column.column->text(line, false)); break;
        case TakenColumn::Kind::status: column.add_text(row_status(*layout_, line.given)); break;
        case TakenColumn::Kind::changed_status:
          column.add_text(line.changed ? row_status(*layout_, *line.changed) : std::string());
          break;
      }
    }
    ++rows_;
  }
  bool is_started() const { return is_started_; }
  std::size_t rows() const { return rows_; }
  const std::string& heading() const { return heading_; }
  std::vector<TakenColumn>& columns() { return columns_; }

 private:
  std::size_t expected_rows_;
  bool is_started_ = false;
  std::size_t rows_ = 0;
  std::string heading_;
  std::vector<TakenColumn> columns_;
  const TableLayout* layout_ = nullptr;
};

// The CSV field of a column's row, as the program writes it.
void csv_text(const TakenColumn& column, std::size_t row, std::string& field) {
  field.clear();
  if (column.kind == TakenColumn::Kind::hours) {
    field = shortest_decimal(column.hours[row]);
    return;
  }
  const float value = column.singles[row];
  if (std::isnan(value)) return;  // an empty field where the row has no figure
  if (column.kind == TakenColumn::Kind::input_single)
    field = shortest_single(value);
  else
    append_nine_digits(field, value);
}

// An allocator that leaves what it makes unset: the values of a column are
// each written once, on the thread that reads their block.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using Doubles = std::vector<double, UnsetAllocator<double>>;

// A column of numbers as pandas reads it: float64 values, and its form.
struct ReadNumbers {
  Doubles values;
  NumbersForm form;
};

// A single's %.9g field as pandas reads it, without its text: the exact
// value rounded to nine significant digits (half to even, as the text is),
// N x 10^E with N's trailing zeros taken into E, then N multiplied or
// divided by 10^|E| as pandas does with the text's digits (nine at most,
// an exact double, and exact where the text has no exponent and E is not
// negative). `is_whole`: the text is a whole number (no point, no
// exponent: below 10^9 and E not negative). None where the rounding needs
// more than 128 bits (a single below about 10^-23) or the single is no
// finite number: its text is read instead.
std::optional<double> nine_digit_value(float single, bool& is_whole) {
  if (!std::isfinite(single)) return std::nullopt;
  if (single == 0) {
    is_whole = true;
    return std::signbit(single) ? -0.0 : 0.0;
  }
  using Wide = unsigned __int128;
  int binary_exponent = 0;
  const double magnitude = std::fabs(static_cast<double>(single));
  const double fraction = std::frexp(magnitude, &binary_exponent);  // magnitude = fraction x 2^binary_exponent
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 24));  // exact: a single has 24 bits
  const int shift = binary_exponent - 24;                                     // magnitude = mantissa x 2^shift
  static const std::array<Wide, 39> powers = [] {
    std::array<Wide, 39> table{};
    table[0] = 1;
    for (std::size_t n = 1; n < table.size(); ++n) table[n] = table[n - 1] * 10;
    return table;
  }();
  // The decimal exponent, guessed from the binary one and set right below.
  int decimal_exponent = static_cast<int>(std::floor((binary_exponent - 1) * 0.30102999566398120));
  for (int tries = 0; tries < 4; ++tries) {
    const int scale = 8 - decimal_exponent;  // N = round(magnitude x 10^scale)
    Wide digits;
    if (scale >= 0) {
      // mantissa x 10^scale below 2^128, and a shift within it. (A subnormal
      // single's scale is above 31; cppcheck 2.10 misses that.)
      // cppcheck-suppress knownConditionTrueFalse
      if (scale > 31 || -shift >= 127) return std::nullopt;
      const Wide scaled = static_cast<Wide>(mantissa) * powers[static_cast<std::size_t>(scale)];
      if (shift >= 0) {
        digits = scaled << shift;
      } else {
        const int down = -shift;
        digits = scaled >> down;
        const Wide rest = scaled - (digits << down);
        const Wide half = static_cast<Wide>(1) << (down - 1);
        if (rest > half || (rest == half && (digits & 1))) ++digits;
      }
    } else {
      const Wide whole = static_cast<Wide>(mantissa) << shift;  // shift > 0 here; below 2^128
      const Wide divisor = powers[static_cast<std::size_t>(-scale)];
      digits = whole / divisor;
      const Wide rest = whole - digits * divisor;
      if (rest * 2 > divisor || (rest * 2 == divisor && (digits & 1))) ++digits;
    }
    if (digits >= powers[9]) {
      ++decimal_exponent;
      continue;
    }
    if (digits < powers[8]) {
      --decimal_exponent;
      continue;
    }
    auto n = static_cast<std::uint64_t>(digits);
    int exponent = decimal_exponent - 8;
    while (n % 10 == 0) {
      n /= 10;
      ++exponent;
    }
    const std::array<double, 309>& e = powers_of_ten();
    double number = static_cast<double>(n);
    if (std::signbit(single)) number = -number;
    is_whole = decimal_exponent < 9 && exponent >= 0;
    return exponent >= 0 ? number * e[static_cast<std::size_t>(exponent)]
                         : number / e[static_cast<std::size_t>(-exponent)];
  }
  return std::nullopt;
}

// Rows `first` to `last` of a column of numbers, read into `values`; the
// flags of those rows returned.
NumbersForm read_rows(const TakenColumn& column, std::size_t first, std::size_t last, const Missing& missing,
                      double* values) {
  NumbersForm form;
  std::string field;
  for (std::size_t i = first; i < last; ++i) {
    if (column.kind == TakenColumn::Kind::single && !std::isnan(column.singles[i])) {
      bool is_whole = false;
      if (const std::optional<double> value = nine_digit_value(column.singles[i], is_whole)) {
        values[i] = *value;
        form.is_whole = form.is_whole && is_whole;
        continue;
      }
    }
    csv_text(column, i, field);
    values[i] = read_number(field, missing, form);
  }
  return form;
}

template <typename Values>
py::array_t<typename Values::value_type> numpy_of(Values&& values) {
  auto* kept = new Values(std::move(values));
  const py::capsule owner(kept, [](void* v) { delete static_cast<Values*>(v); });
  return py::array_t<typename Values::value_type>(static_cast<py::ssize_t>(kept->size()), kept->data(), owner);
}

// A column of numbers as pandas makes it of its form (see NumbersForm):
// int64, float64, or None when pandas reads it itself. A whole number's
// double is its field's whole number below 2^53; above it, the field
// (`field_of` a row) is read as a whole number afresh.
template <typename FieldOf>
py::object numbers_array(Doubles&& values, const NumbersForm& form, FieldOf field_of) {
  if (form.is_for_pandas) return py::none();
  if (!form.is_whole) return numpy_of(std::move(values));
  constexpr double exact_below = 9007199254740992.0;  // 2^53
  auto whole_of = [&](std::size_t i) -> std::int64_t {
    if (std::fabs(values[i]) < exact_below) return static_cast<std::int64_t>(values[i]);
    return *csv_reader_whole(field_of(i));
  };
  if (form.has_missing) {
    for (std::size_t i = 0; i < values.size(); ++i)
      if (!std::isnan(values[i])) values[i] = static_cast<double>(whole_of(i));
    return numpy_of(std::move(values));
  }
  std::vector<std::int64_t> wholes(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) wholes[i] = whole_of(i);
  return numpy_of(std::move(wholes));
}

// A column as CSV lines "0,FIELD", for pandas to read.
py::bytes csv_lines_of(const TakenColumn& column) {
  std::string csv, field;
  const std::size_t rows = column.kind == TakenColumn::Kind::hours ? column.hours.size() : column.singles.size();
  for (std::size_t i = 0; i < rows; ++i) {
    csv_text(column, i, field);
    csv += "0,";
    csv += field;
    csv += '\n';
  }
  return py::bytes(csv);
}

// A column of texts as pandas reads it: objects, NaN for a missing text;
// all missing, float64 NaN; as CSV lines ("0,FIELD") for pandas to read
// when no text of it is plainly text.
py::object read_texts(const TakenColumn& column, const Missing& missing) {
  std::vector<bool> is_missing(column.texts.size());
  bool has_plain_text = false, is_all_missing = true;
  for (std::size_t k = 0; k < column.texts.size(); ++k) {
    const std::string& text = column.texts[k];
    is_missing[k] = missing(text);
    if (is_missing[k]) continue;
    is_all_missing = false;
    const bool is_number = csv_reader_double(text) || csv_reader_infinity(text);
    if (!is_number && !is_truth_text(text)) has_plain_text = true;
  }
  const std::size_t rows = column.text_ids.size();
  if (is_all_missing) return numpy_of(std::vector<double>(rows, std::numeric_limits<double>::quiet_NaN()));
  if (!has_plain_text) {
    std::string csv;
    for (const std::uint32_t id : column.text_ids) {
      csv += "0,";
      csv += csv_field(column.texts[id]);
      csv += '\n';
    }
    return py::bytes(csv);
  }
  std::vector<py::object> objects;
  objects.reserve(column.texts.size());
  const py::float_ nan(std::numeric_limits<double>::quiet_NaN());
  for (std::size_t k = 0; k < column.texts.size(); ++k)
    objects.push_back(is_missing[k] ? py::object(nan) : py::object(py::str(column.texts[k])));
  py::array values(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(rows)});
  auto** cells = static_cast<PyObject**>(values.mutable_data());
  for (std::size_t i = 0; i < rows; ++i) {
    PyObject* object = objects[column.text_ids[i]].ptr();
    Py_INCREF(object);
    Py_XDECREF(cells[i]);
    cells[i] = object;
  }
  return values;
}

// The frame's columns of the rows taken: (heading, [values]) with each
// column's values a numpy array, or CSV lines for pandas to read. Numbers
// are read on up to one thread a column, without the interpreter's lock.
py::tuple frame_of(FrameRows& rows, const Missing& missing) {
  const std::vector<TakenColumn>& columns = rows.columns();
  std::vector<std::size_t> numeric;
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (columns[c].kind == TakenColumn::Kind::single || columns[c].kind == TakenColumn::Kind::input_single ||
        columns[c].kind == TakenColumn::Kind::hours)
      numeric.push_back(c);
  // The numbers a block of rows at a time, on as many threads as there
  // are blocks or cores.
  constexpr std::size_t block_rows = 1 << 16;
  const std::size_t row_count = rows.rows();
  const std::size_t blocks_per_column = (row_count + block_rows - 1) / block_rows;
  std::vector<ReadNumbers> read(columns.size());
  std::vector<NumbersForm> block_forms(numeric.size() * blocks_per_column);
  {
    py::gil_scoped_release unlocked;
    for (const std::size_t c : numeric) read[c].values.resize(row_count);
    std::atomic<std::size_t> next_block{0};
    auto work = [&] {
      for (std::size_t k; (k = next_block++) < block_forms.size();) {
        const std::size_t c = numeric[k / blocks_per_column];
        const std::size_t first = (k % blocks_per_column) * block_rows;
        block_forms[k] = read_rows(columns[c], first, std::min(row_count, first + block_rows), missing,
                                   read[c].values.data());
      }
    };
    const std::size_t threads = std::max<std::size_t>(
        1, std::min<std::size_t>(block_forms.size(), std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    for (std::size_t k = 0; k < block_forms.size(); ++k) read[numeric[k / blocks_per_column]].form.join(block_forms[k]);
  }
  py::list values;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (rows.rows() == 0) {
      // A CSV of its header alone: every column of objects.
      values.append(py::array(py::dtype("O"), std::vector<py::ssize_t>{0}));
    } else if (std::find(numeric.begin(), numeric.end(), c) != numeric.end()) {
      std::string field;
      py::object array = numbers_array(std::move(read[c].values), read[c].form, [&](std::size_t i) -> std::string_view {
        csv_text(columns[c], i, field);
        return field;
      });
      values.append(array.is_none() ? py::object(csv_lines_of(columns[c])) : array);
    } else {
      values.append(read_texts(columns[c], missing));
    }
  }
  return py::make_tuple(py::str(rows.heading()), values);
}

// Runs corvale-table with `args`; `columns`, when given, is the series the
// arguments name with --series; `missing_texts` are the texts pandas reads
// as missing. Returns (status, messages, output, rows): a CSV table's rows
// as (heading, [column values]) (see frame_of), None when the run gave no
// rows (its totals, or a fault, are in its output); an interrupt raises its
// exception.
std::tuple<int, std::string, py::bytes, py::object> run(const std::vector<std::string>& args, const py::object& columns,
                                                         const std::vector<std::string>& missing_texts) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::optional<std::vector<FrameColumn>> frame;
  if (!columns.is_none()) frame = frame_columns(columns.cast<py::list>());
  const Missing missing(missing_texts);
  std::ostringstream out, err;
  FrameRows rows(frame && !frame->empty() ? (*frame)[0].size() : 0);
  int status = 0;
  {
    const py::module_ threading = py::module_::import("threading");
    const bool makes_chart = std::find(args.begin(), args.end(), "--plot") != args.end();
    RunInterrupt interrupt(threading.attr("current_thread")().is(threading.attr("main_thread")()), makes_chart);
    {
      py::gil_scoped_release unlocked;
      const SolveInterrupt asked = [&interrupt] { return interrupt(); };
      const SeriesFeed feed = [&](SeriesBuilder& builder) { feed_frame(*frame, interrupt, builder); };
      status = run_table(views, frame ? &feed : nullptr, asked, &rows, out, err);
    }
    if (status == table_status_interrupted) interrupt.raise_any();
  }
  // Memory that ran out is the interpreter's MemoryError.
  if (status == table_status_write_error && err.str().find(table_out_of_memory_text) != std::string::npos) {
    PyErr_SetString(PyExc_MemoryError, std::string(table_out_of_memory_text).c_str());
    throw py::error_already_set();
  }
  py::object taken = py::none();
  if (status == table_status_ok && rows.is_started()) taken = frame_of(rows, missing);
  return {status, err.str(), py::bytes(out.str()), taken};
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

// A column of fields read as the frame's numbers are: int64 when each is
// a whole number, float64 otherwise; None when pandas is to read it.
py::object read_fields(const std::vector<std::string>& fields, const std::vector<std::string>& missing_texts) {
  const Missing missing(missing_texts);
  Doubles values;
  NumbersForm form;
  for (const std::string& field : fields) values.push_back(read_number(field, missing, form));
  return numbers_array(std::move(values), form, [&](std::size_t i) -> std::string_view { return fields[i]; });
}

// A column of singles read as the frame reads a figure's (%.9g) or, with
// `are_inputs`, an input's (the shortest decimal): int64 or float64 as
// pandas.read_csv reads the program's CSV of them; NaN an empty field.
py::object read_singles(const std::vector<float>& singles, bool are_inputs, const std::vector<std::string>& missing_texts) {
  const Missing missing(missing_texts);
  TakenColumn column{are_inputs ? TakenColumn::Kind::input_single : TakenColumn::Kind::single, nullptr, singles, {}, {}, {}, {}};
  Doubles values(singles.size());
  const NumbersForm form = read_rows(column, 0, singles.size(), missing, values.data());
  std::string field;
  return numbers_array(std::move(values), form, [&](std::size_t i) -> std::string_view {
    csv_text(column, i, field);
    return field;
  });
}

// Every number of the built-in plant by its key, as the shortest decimal
// that reads back as the number held reads in Python.
std::vector<std::pair<std::string, double>> plant_numbers() {
  std::vector<std::pair<std::string, double>> numbers;
  for (const PlantKey& key : plant_keys())
    numbers.emplace_back(std::string(key.name), std::stod(plant_number_text(key, builtin_plant)));
  return numbers;
}

// The solvers' own flags, by their option names ("--NAME").
std::vector<std::string> solver_flag_names() {
  std::vector<std::string> names;
  for (const SolverFlag& flag : solver_flags()) names.emplace_back(flag.name);
  return names;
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
  m.def("run", &corvale::run, py::arg("args"), py::arg("columns"), py::arg("missing_texts"),
        "Runs corvale-table with args; columns: None, or a list of (name, numbers or list of str) for --series; "
        "missing_texts: the texts pandas reads as missing. Returns (status, messages, output, rows): rows None, or "
        "a CSV table's rows as (heading, [values of each column: a numpy array as pandas.read_csv reads the "
        "column, or bytes of CSV lines '0,FIELD' for pandas to read]). A signal handler that raises while it runs "
        "(KeyboardInterrupt at Ctrl-C) stops it and raises from it.");
  m.def("marginal_gains", &corvale::marginal_gains, py::arg("gains"), py::arg("values"), py::arg("statuses"),
        py::arg("starts_block"),
        "The marginal column of a sweep of listed values, from its rows' gain or loss, swept value and status; "
        "None on a block's first row and where the sweep gives none.");
  m.def("read_fields", &corvale::read_fields, py::arg("fields"), py::arg("missing_texts"),
        "A column of CSV fields read as a frame's numbers are, as pandas.read_csv reads them: int64 when each is a "
        "whole number, float64 otherwise; None when pandas is to read it itself.");
  m.def("read_singles", &corvale::read_singles, py::arg("singles"), py::arg("are_inputs"), py::arg("missing_texts"),
        "A column of singles read as a frame's figures (or, with are_inputs, its inputs) are, as pandas.read_csv "
        "reads the program's CSV of them: int64 or float64; NaN an empty field.");
  m.def("input_names", &corvale::input_names, "The inputs a study sets, in the order of the screen.");
  m.def("plant_numbers", &corvale::plant_numbers,
        "Every number of the built-in plant as (KEY, value), KEY as a plant file and --set name it, in the order of "
        "the shipped file.");
  m.def("solver_flags", &corvale::solver_flag_names,
        "The flags of the solvers that declare one (\"--NAME\"), each a True or False option NAME of the functions.");
}
