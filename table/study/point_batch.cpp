#include "table/study/point_batch.h"

namespace corvale {

void PointBatch::clear() {
  places_.clear();
  inputs_.clear();
  columns_.clear();
  targets_.clear();
  labels_.clear();
}

void PointBatch::add(const StudyPoint& point) {
  places_.push_back(Place{inputs_.size(), point.inputs.size(), columns_.size(), point.input_columns.size(),
                          labels_.size(), point.label.size(), point.hours, point.index_in_block, point.line,
                          targets_.size(), point.targets.size()});
  inputs_.insert(inputs_.end(), point.inputs.begin(), point.inputs.end());
  columns_.insert(columns_.end(), point.input_columns.begin(), point.input_columns.end());
  targets_.insert(targets_.end(), point.targets.begin(), point.targets.end());
  labels_ += point.label;
}

void PointBatch::make_room_for_solutions() {
  if (solved_.size() < places_.size()) solved_.resize(places_.size());
  if (row_bytes_.size() < places_.size()) row_bytes_.resize(places_.size());
}

void PointBatch::swap_points(PointBatch& other) {
  places_.swap(other.places_);
  inputs_.swap(other.inputs_);
  columns_.swap(other.columns_);
  targets_.swap(other.targets_);
  labels_.swap(other.labels_);
}

void PointBatch::cut(std::size_t count) {
  if (count < places_.size()) places_.resize(count);
}

StudyPoint PointBatch::point(std::size_t at) const {
  const Place& p = places_[at];
  return StudyPoint{std::span(inputs_).subspan(p.inputs_at, p.input_count),
                    std::string_view(labels_).substr(p.label_at, p.label_size),
                    p.hours,
                    p.index_in_block,
                    p.line,
                    std::span(columns_).subspan(p.columns_at, p.column_count),
                    std::span(targets_).subspan(p.targets_at, p.target_count)};
}

bool fill_batch(PointSource& source, PointBatch& batch) {
  batch.clear();
  StudyPoint point;
  while (!batch.is_full() && source.next(point)) batch.add(point);
  return batch.size() > 0;
}

}  // namespace corvale
