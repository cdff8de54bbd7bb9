#include "table/table_run.h"

#include <string>
#include <vector>

#include "table/sweep_points.h"
#include "table/table_output.h"
#include "table/table_point.h"
#include "table/table_request.h"

namespace corvale {
namespace {

// Output is gathered into blocks of about this size before it is written.
constexpr std::size_t write_block_bytes = 1 << 16;

// Every point of the table in order, the inner sweep varying fastest, each
// row written as soon as it is solved.
void write_rows(const TableRequest& request, const std::vector<std::vector<float>>& axes, const PlantState& start,
                const TableLayout& layout, std::ostream& out, std::string& block) {
  std::size_t inner_count = axes.empty() ? 1 : axes.back().size();
  std::size_t total = 1;
  for (const std::vector<float>& axis : axes) total *= axis.size();
  std::vector<InputSetting> swept(axes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) swept[i].input = request.sweeps[i].input;
  const int inner_axis = static_cast<int>(axes.size()) - 1;

  TableRow previous;
  for (std::size_t point = 0; point < total; ++point) {
    std::size_t inner_index = point % inner_count;
    if (axes.size() == 2) swept[0].value = axes[0][point / inner_count];
    if (!axes.empty()) swept[static_cast<std::size_t>(inner_axis)].value = axes.back()[inner_index];
    TableRow row = solve_point(start, swept);
    if (inner_index > 0) row.marginal_per_unit = marginal_gain(previous, row, inner_axis);
    if (inner_index == 0 && point > 0 && !layout.is_csv) block += '\n';  // between the blocks of a grid
    block += table_line(layout, row);
    if (block.size() >= write_block_bytes) {
      out << block;
      block.clear();
    }
    previous = row;
  }
}

}  // namespace

int run_table(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  TableRequest request;
  std::vector<std::vector<float>> axes;
  PlantState start;
  try {
    request = parse_table_args(args);
    if (request.wants_help) {
      out << table_usage_text();
      out.flush();
      return out ? table_status_ok : table_status_write_error;
    }
    axes = table_axes(request.sweeps);
    start = table_start_state(request);
  } catch (const TableUsageError& e) {
    err << "corvale-table: " << e.what() << '\n';
    return table_status_bad_arguments;
  }
  TableLayout layout = table_layout(request);
  std::string block = table_preamble(request, start) + table_heading(layout);
  write_rows(request, axes, start, layout, out, block);
  out << block;
  out.flush();
  if (!out) {
    err << "corvale-table: the table could not be written\n";
    return table_status_write_error;
  }
  return table_status_ok;
}

}  // namespace corvale
