/*
 * Turns the fields of a series of plant inputs, handed over one at a time, into checked numeric
 * rows for a sink, and stops at the first fault with an error that names its place. A caller gives
 * the header fields, ends the header, then gives each row's fields and ends that row. Ending the
 * header settles what each column means and which slot its value goes to, and the row calls rely
 * on that column list. One set of value buffers serves all rows, while the row count and total
 * hours build up in the series itself.
 */
#include "table/series/series_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "services/nearest_name.h"
#include "table/common/decimal_text.h"
#include "services/shown_text.h"

namespace corvale {
namespace {

// Most bytes of a field or name quoted in a message.
constexpr std::size_t shown_text_bytes = 40;

// Only spaces and tabs count as blank; any other control character stays in the field and makes a
// number unreadable.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Label names match in any case, whereas input, hours and target names must match exactly.
bool is_label_name(std::string_view name) {
  return std::any_of(std::begin(series_label_names), std::end(series_label_names),
                     [&](std::string_view label) { return equal_in_any_case(name, label); });
}

// A field's text for a message: shown on one line (services/shown_text.h),
// cut after shown_text_bytes bytes.
std::string escaped(std::string_view text) { return shown_text(text, shown_text_bytes); }

// Built by appending, which keeps GCC 12's false -Wrestrict on
// literal + string away.
std::string shown(std::string_view text) {
  std::string out = "'";
  out += escaped(text);
  out += '\'';
  return out;
}

std::string input_names() {
  std::string names;
  for (const OperatorInput& input : operator_inputs()) names += (names.empty() ? "" : ", ") + std::string(input.name);
  return names;
}

std::string column_names() {
  return "an optional label first (label, time, date, ...), then any of " + input_names() + " and " +
         std::string(series_hours_column);
}

// The known column name nearest to `name`, when one is near enough.
std::optional<std::string_view> nearest_column(std::string_view name, bool is_first_column) {
  // Label names are suggested only for the first column, because column_input refuses a label
  // anywhere else.
  std::vector<std::string_view> known;
  for (const OperatorInput& input : operator_inputs()) known.push_back(input.name);
  known.push_back(series_hours_column);
  if (is_first_column) known.insert(known.end(), std::begin(series_label_names), std::end(series_label_names));
  return nearest_name(name, known);
}

// A trimmed field read as a number of type T (float: the nearest single),
// or the reason it is none.
template <class T>
std::optional<T> read_number(std::string_view text, std::string_view what, std::string& why) {
  T value{};
  switch (read_decimal(text, value)) {
    case DecimalFault::none: return value;
    case DecimalFault::empty: why = "an empty field where " + std::string(what) + " needs a number"; break;
    // This covers numbers too small as well as too large: 1e39 is beyond a single but fits a
    // double.
    case DecimalFault::beyond_range:
      why = shown(text) + " is beyond the range of a " + (sizeof(T) == sizeof(float) ? "single" : "double") + " for " +
            std::string(what);
      break;
    case DecimalFault::not_a_number: {
      // A text that cannot be parsed leaves `value` at its initial 0, which is finite, while "inf"
      // or "nan" is parsed and stored. Testing `value` therefore tells "abc" from "inf" in the
      // message.
      why = shown(text) + (std::isfinite(value) ? " is not a number for " : " is not a finite number for ") +
            std::string(what);
      // The hint is given only if swapping commas for points yields a readable number: "0,95"
      // becomes "0.95" and gets it, "1,234,5" becomes "1.234.5" and does not.
      std::string with_point(text);
      std::replace(with_point.begin(), with_point.end(), ',', '.');
      T unused{};
      if (with_point != text && read_decimal(with_point, unused) == DecimalFault::none)
        why += " (numbers are read with a decimal point, not a decimal comma)";
      break;
    }
  }
  return std::nullopt;
}

// Expects a tab or a semicolon. The semicolon is quoted because a shell would take a bare one as
// the end of the command.
std::string delimiter_option(char delimiter) { return delimiter == '\t' ? "--delimiter tab" : "--delimiter ';'"; }

}  // namespace

SeriesError::SeriesError(std::string_view file, long line, long column, std::size_t offset, std::string_view reason)
    : TableUsageError(line == 0 ? std::string(file) + ": " + std::string(reason)
                                : std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                                      std::string(reason)),
      line(line),
      column(column),
      offset(offset),
      reason(reason) {}

// Value i of the row belongs to input i of the series. Inputs the series does not name keep what
// `s` already holds.
void set_series_inputs(PlantState& s, const Series& series, const SeriesRow& row) {
  for (std::size_t i = 0; i < series.inputs.size(); ++i) s.*series.inputs[i]->field = Single(row.values[i]);
}

std::string series_file_name(std::string_view path) {
  return path == standard_stream_path ? std::string(series_stdin_name) : std::string(path);
}

// The sink may be null: rows are then still checked, counted and totalled, but handed to no one.
SeriesBuilder::SeriesBuilder(std::string_view file_name, const SeriesOptions& options, SeriesSink* sink)
    : file_name_(file_name), options_(options), sink_(sink) {}

// Must not return: column_input ends in a call to it and has no value to give back after that.
void SeriesBuilder::fail(const SeriesPlace& at, std::string_view reason) const {
  throw SeriesError(file_name_, at.line, at.column, at.offset, reason);
}

// Fields are only stored here, untrimmed; they are judged in end_header, since duplicates and
// absent targets show only once the whole header is known.
void SeriesBuilder::take_header_field(std::string_view text, const SeriesPlace& at) {
  header_.push_back({std::string(text), at});
}

// A file of one column whose name holds another separator was written with
// that separator: read with commas, it would be one unknown column.
void SeriesBuilder::check_separator() const {
  if (options_.delimiter != ',' || header_.size() != 1) return;
  for (char other : {';', '\t'})
    if (header_[0].text.find(other) != std::string::npos)
      fail(header_[0].place, std::string("the header has no comma but ") + (other == '\t' ? "tabs" : "';'") +
                                 ": the file separates its fields by " + (other == '\t' ? "tabs" : "';'") + ", which " +
                                 delimiter_option(other) + " reads");
}

// The input a header names, or null for `hours`; any other name is a fault.
const OperatorInput* SeriesBuilder::column_input(std::string_view name, const SeriesPlace& at, bool is_first) const {
  // The order decides the message: a misplaced label is reported as such before any similar name
  // is suggested, and the full list of columns comes last.
  if (const OperatorInput* input = find_operator_input(name)) return input;
  if (name == series_hours_column) return nullptr;
  std::string reason = (name.empty() ? std::string("a column with no name") : escaped(name)) + ": no such column";
  if (!is_first && is_label_name(name))
    fail(at, reason + "; a label column must be the first");
  if (std::optional<std::string_view> nearest = nearest_column(name, is_first))
    fail(at, reason + "; did you mean " + std::string(*nearest) + "?");
  fail(at, reason + " (the columns are " + column_names() + ")");
}

// Inputs are kept in the order of operator_inputs(), whatever the order of
// the columns, so that a series does not depend on it.
void SeriesBuilder::end_header() {
  if (header_.empty()) fail(SeriesPlace{}, "the header has no columns");
  check_separator();
  const std::string_view first = trimmed(header_[0].text);
  if (!options_.label_column.empty() && first != options_.label_column)
    fail(header_[0].place, "--label " + escaped(options_.label_column) + ": the first column is " + shown(first));
  // A name given by --label makes the first column a label whatever it is called, even if it is
  // the name of an input, which that column then does not set.
  series_.has_label = !options_.label_column.empty() || is_label_name(first);
  if (series_.has_label) series_.label_header = header_[0].text;
  // Both lists run parallel to the header. Past the label, a column with neither an input nor a
  // target is the hours column.
  std::vector<const OperatorInput*> named(header_.size(), nullptr);
  std::vector<std::optional<std::size_t>> target_of(header_.size());
  for (std::size_t i = series_.has_label ? 1 : 0; i < header_.size(); ++i) {
    const std::string_view name = trimmed(header_[i].text);
    for (std::size_t t = 0; t < options_.target_figures.size(); ++t)
      if (result_figures[options_.target_figures[t].first].name == name) target_of[i] = t;
    // Targets are looked up first, so a figure's name is accepted when a fit asks for it. Any
    // other figure gets its own message here instead of the plain "no such column".
    if (!target_of[i]) {
      for (const Figure& f : result_figures)
        if (f.name == name)
          fail(header_[i].place, std::string(name) + ": a figure of the plant, read only as the target of a fit: --solve INPUT:" +
                                     std::string(name) + " finds the input at which the figure meets it on each row");
      named[i] = column_input(name, header_[i].place, i == 0);
    }
    // The label column is left out of the comparison, so a label may share its name with a data
    // column: under --label hours, a second column named hours is still read as hours.
    for (std::size_t j = 0; j < i; ++j)
      if (trimmed(header_[j].text) == name && (j > 0 || !series_.has_label))
        fail(header_[i].place, "column " + shown(name) + " appears twice in the header");
    if (!named[i] && !target_of[i]) series_.has_hours = true;
  }
  for (std::size_t i = 0; i < header_.size(); ++i) {
    const ColumnKind kind = i == 0 && series_.has_label ? ColumnKind::label
                            : target_of[i]               ? ColumnKind::target
                            : named[i]                   ? ColumnKind::input
                                                         : ColumnKind::hours;
    // The slot is final for a target; for an input it is a placeholder 0 until the loop over
    // operator_inputs() below sets it.
    columns_.push_back({kind, target_of[i].value_or(0)});
  }
  for (std::size_t t = 0; t < options_.target_figures.size(); ++t) {
    if (std::find(target_of.begin(), target_of.end(), std::optional<std::size_t>(t)) == target_of.end())
      fail(header_[0].place, "the header has no column " + std::string(result_figures[options_.target_figures[t].first].name) +
                                 ", the target of --solve " + options_.target_figures[t].second);
    // Targets are appended in the order of the options, so the index t kept in target_of is also
    // the target's place in series_.targets and targets_.
    series_.targets.push_back(options_.target_figures[t].first);
  }
  targets_.assign(series_.targets.size(), 0);
  for (const OperatorInput& input : operator_inputs())
    for (std::size_t i = 0; i < header_.size(); ++i)
      if (named[i] == &input) {
        // The slot is the input's place in the series, not in the file. For the header
        // "cleanliness,power_level", power_level comes first in operator_inputs(), so column 1
        // gets slot 0 and column 0 gets slot 1.
        columns_[i].slot = series_.inputs.size();
        series_.inputs.push_back(&input);
      }
  if (series_.inputs.empty())
    fail(header_[0].place, "the header names no input: a series gives at least one of " + input_names());
  values_.assign(series_.inputs.size(), 0);
  value_columns_.assign(series_.inputs.size(), 0);
  is_header_done_ = true;
  if (sink_) sink_->take_header(series_);
}

void SeriesBuilder::take_field(std::string_view text, const SeriesPlace& at) {
  // An extra field is caught as it arrives, before it could index past the columns; a short row is
  // caught in end_row.
  if (field_index_ == columns_.size())
    fail(at, "more fields than the " + std::to_string(columns_.size()) + " of the header");
  if (field_index_ == 0) {
    row_line_ = at.line;
    // A row counts as one hour unless an hours column overwrites this.
    hours_ = 1;
  }
  take_value(columns_[field_index_], text, at);
  ++field_index_;
}

void SeriesBuilder::end_row(const SeriesPlace& at) {
  if (field_index_ != columns_.size())
    fail(at, std::to_string(field_index_) + (field_index_ == 1 ? " field" : " fields") + " where the header has " +
                 std::to_string(columns_.size()));
  // The index returns to 0 so that the next field starts a new row. The totals are updated before
  // the sink is called, so the series it sees already includes this row.
  field_index_ = 0;
  ++series_.row_count;
  series_.total_hours += hours_;
  if (sink_) sink_->take_row(series_, SeriesRow{label_, values_, value_columns_, hours_, row_line_, targets_});
}

void SeriesBuilder::take_value(const Column& column, std::string_view text, const SeriesPlace& at) {
  std::string why;
  switch (column.kind) {
    case ColumnKind::label:
      // A file's scanner stops at a NUL byte first; a series from memory
      // meets this rule here.
      if (text.find('\0') != std::string_view::npos) fail(at, std::string(nul_byte_text));
      // The label is kept exactly as given, blanks included, unlike the numbers, which are
      // trimmed.
      label_.assign(text);
      return;
    case ColumnKind::hours: {
      const std::optional<double> hours = read_number<double>(trimmed(text), series_hours_column, why);
      if (!hours) fail(at, why);
      if (!(*hours > 0)) fail(at, std::string(series_hours_column) + " " + shown(trimmed(text)) + " is not above 0");
      // The total here covers the finished rows only, as end_row adds this row's hours later. A
      // sum that just equals the maximum is accepted.
      if (!(series_.total_hours + *hours <= series_max_total_hours)) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", series_max_total_hours);
        fail(at, std::string(series_hours_column) + " " + shown(trimmed(text)) + " takes the series' hours above " +
                     limit + ", beyond what its totals can hold");
      }
      hours_ = *hours;
      return;
    }
    // A target needs only to be a finite number; no limits are applied to it.
    case ColumnKind::target: {
      const std::string_view name = result_figures[series_.targets[column.slot]].name;
      const std::optional<float> value = read_number<float>(trimmed(text), name, why);
      if (!value) fail(at, why);
      targets_[column.slot] = *value;
      return;
    }
    case ColumnKind::input: {
      const OperatorInput& input = *series_.inputs[column.slot];
      // The limits are checked on the nearest single, not on the typed decimal. This matters at
      // the edge: 1.05 reads as the same single as a limit of 1.05f, whereas as a double it would
      // lie just above it.
      const std::optional<float> value = read_number<float>(trimmed(text), input.name, why);
      if (!value) fail(at, why);
      if (!is_within_limits(options_.limits, input, *value))
        fail(at, std::string(input.name) + " " + shown(trimmed(text)) + " is outside its limits: it must be " +
                     limits_text(options_.limits, input));
      values_[column.slot] = *value;
      value_columns_[column.slot] = at.column;
      return;
    }
  }
}

}  // namespace corvale
