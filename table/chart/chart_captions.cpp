#include "table/chart/chart_captions.h"

#include <algorithm>

#include "table/series/series_builder.h"
#include "table/study/plant_preamble.h"
#include "table/study/table_columns.h"
#include "table/study/table_preamble.h"

namespace corvale {
namespace {

// The unit of a fraction.
constexpr std::string_view fraction_unit = "unit";

// A name and its unit in brackets, unless it is a fraction.
std::string with_unit(std::string_view name, std::string_view unit) {
  std::string title(name);
  if (unit == fraction_unit) return title;
  title += " (";
  title += unit;
  return title += ")";
}

// An input's axis title: its name, and its unit unless it is a fraction.
std::string input_title(const OperatorInput& input) { return with_unit(input.name, input.unit); }

// "A, B and C": the headings of the chosen figures, places in `layout`.
std::string headings_text(const TableLayout& layout, const std::vector<std::size_t>& figures) {
  std::string headings;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (i > 0) headings += i + 1 == figures.size() ? " and " : ", ";
    headings += layout.columns[figures[i]].heading;
  }
  return headings;
}

// "changed: NAME +DELTA ...", every change in order, then the changed
// plant's "plant FILE, set KEY=VALUE".
std::string changed_text(const TableRequest& request) {
  std::string name = "changed:";
  for (const InputChange& c : request.changes) {
    name += ' ';
    name += change_text(c);
  }
  if (request.has_changed_plant()) name += " plant " + changed_plant_text(request);
  return name;
}

// The lines of the table's preamble as the text table prints it, but for
// each fit on a line of its own: two do not fit on one.
std::vector<std::string> preamble_lines(const TableRequest& request, const PlantState& start, const Series* series) {
  TableRequest as_text = request;
  as_text.is_csv = false;
  std::string preamble = table_preamble(as_text, start, series, FitLines::one_each);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < preamble.size();) {
    std::size_t end = std::min(preamble.find('\n', at), preamble.size());
    if (end > at) lines.push_back(preamble.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

}  // namespace

ChartCaptions::ChartCaptions(const TableRequest& request, const TableLayout& layout, const PlantState& start,
                             const Series* series) {
  if (series) label_header = series->label_header;
  std::string headings = headings_text(layout, request.plot_figures);
  if (!request.sweeps.empty()) {
    const SweepRange& inner = request.sweeps.back();
    title = headings + " against " + inner.text;
    x_title = input_title(*inner.input);
    if (request.sweeps.size() == 2) {
      outer_name = std::string(request.sweeps[0].input->name);
      title += ", one curve per " + request.sweeps[0].text;
    }
  } else {
    title = headings + (series ? "" : " at the one point of the table");
    x_title = "row";
  }
  if (request.has_changed_case()) {
    title_ending = ", given and changed";
    changed_name = changed_text(request);
  }
  computed_lines = preamble_lines(request, start, series);
  // The solvers' own, as they declared them.
  for (const ChartCaption& caption : layout.captions) {
    title_ending += caption.title_ending;
    computed_lines.insert(computed_lines.end(), caption.computed_lines.begin(), caption.computed_lines.end());
  }
}

void ChartCaptions::finish(const ChartPoints& points) {
  if (points.is_series && !points.is_time_axis) {
    x_title = "row of the series";
    title += " by row of the series";
  } else if (points.is_series) {
    x_title = label_header + " (" + points.first_label + " to " + points.last_label + ")";
    title += " over time";
  }
  title += title_ending;
  title_ending.clear();
}

std::string ChartCaptions::lane_name(const ChartPoints& points, std::size_t block, std::size_t c, bool is_short) const {
  std::string name;
  if (!outer_name.empty()) name = outer_name + " " + shortest_single(points.outer_values[block]);
  if (points.cases == 2) name += std::string(name.empty() ? "" : ", ") + (c == 0 ? "given" : is_short ? "changed" : changed_name);
  return name.empty() ? "settled within fit" : name;
}

const std::string& ChartCaptions::band_name(const ChartPoints& points, std::size_t band) const {
  return points.figures[points.bands[band].panel].band_name;
}

std::string figure_title(const TableColumn& figure) { return with_unit(figure.heading, figure.unit); }

}  // namespace corvale
