/*
 * Yields sweep or series points one at a time. Each source rewrites a single settings vector on
 * every next() and hands out a view of it, so a point must be used or copied before the following
 * call.
 */
#include "table/study/point_source.h"

#include "table/study/table_columns.h"

namespace corvale {

SweepSource::SweepSource(std::span<const SweepRange> sweeps, std::vector<std::vector<float>> axes)
    : axes_(std::move(axes)), point_count_(1) {
  for (const SweepRange& sweep : sweeps) settings_.push_back({sweep.input, 0});
  // Starting from 1, no axes give one point that sets nothing, while an empty axis gives no points
  // at all.
  for (const std::vector<float>& axis : axes_) point_count_ *= axis.size();
}

bool SweepSource::next(StudyPoint& point) {
  if (next_point_ == point_count_) return false;
  // The running index splits into outer and inner places: with 3 outer and 4 inner values, point 7
  // takes outer 7 / 4 = 1 and inner 7 % 4 = 3. An empty inner axis never reaches the division, as
  // the point count is then 0.
  const std::size_t inner_count = axes_.empty() ? 1 : axes_.back().size();
  const std::size_t at = next_point_++;
  if (axes_.size() == 2) settings_[0].value = axes_[0][at / inner_count];
  if (!axes_.empty()) settings_.back().value = axes_.back()[at % inner_count];
  point = StudyPoint{settings_, {}, 1, at % inner_count, 0, {}};
  return true;
}

std::string SweepSource::place(const StudyPoint& point, const OperatorInput&) const {
  std::string name = "the point";
  for (const InputSetting& s : point.inputs) {
    name += ' ';
    name += s.input->name;
    name += '=';
    name += shortest_single(s.value);
  }
  return name;
}

StudyPoint series_point(const Series& series, const SeriesRow& row, std::size_t index,
                        std::vector<InputSetting>& settings) {
  settings.resize(series.inputs.size());
  for (std::size_t i = 0; i < series.inputs.size(); ++i) settings[i] = {series.inputs[i], row.values[i]};
  return StudyPoint{settings, row.label, row.hours, index, row.line, row.value_columns, row.targets};
}

bool SeriesSource::next(StudyPoint& point) {
  SeriesRow row;
  if (!input_.next(row)) return false;
  point = series_point(input_.series(), row, next_row_++, settings_);
  return true;
}

std::string SeriesSource::place(const StudyPoint& point, const OperatorInput& input) const {
  long column = 1;
  // Inputs are matched by address, and input_columns must run parallel to inputs.
  for (std::size_t i = 0; i < point.inputs.size(); ++i)
    if (point.inputs[i].input == &input) column = point.input_columns[i];
  return file_name_ + ":" + std::to_string(point.line) + ":" + std::to_string(column);
}

}  // namespace corvale
