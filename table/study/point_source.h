// Where the points of a study come from: a sweep or a grid of inputs, or
// the rows of a series. A source yields its points in order, as many times
// as asked (once to check them all before anything is printed, once to
// solve them), each as one StudyPoint: the inputs it sets, however they
// were given, with its label, hours and place in a grid.
//
// A source keeps no more than one point at a time: a point's views are
// valid until the next call to next().
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "table/series/series_input.h"
#include "table/study/table_request.h"

namespace corvale {

struct StudyPoint {
  std::span<const InputSetting> inputs;  // the inputs the point sets: swept (outer first) or a series row's
  std::string_view label;                // a series row's label; empty otherwise
  double hours = 1;                      // the point's duration, h (1 for a sweep)
  std::size_t index_in_block = 0;        // place in its block (a grid's outer value; a sweep or series is one block)
  long line = 0;                         // a series row's line in its file; 0 for a sweep
  std::span<const long> input_columns;   // a series row: the column of each input's field in its line
  std::span<const float> targets = {};   // a series row: the targets of fits it gives, in the order of Series::targets
};

class PointSource {
 public:
  virtual ~PointSource() = default;
  // Starts (again) from the first point.
  virtual void rewind() = 0;
  // The next point; false after the last.
  virtual bool next(StudyPoint& point) = 0;
  // Where `point` stands, for a message about its input `input`: "the
  // point intake_temp_f=99.5", or "FILE:LINE:COLUMN" at the input's field
  // (the row's first column for an input the row does not give).
  virtual std::string place(const StudyPoint& point, const OperatorInput& input) const = 0;
};

// The points of a sweep (one block) or a grid (one block per outer value),
// the inner input varying fastest; a table of no sweep has one point.
class SweepSource final : public PointSource {
 public:
  // `axes`: each sweep's points, outer first (sweep_points.h).
  SweepSource(std::span<const SweepRange> sweeps, std::vector<std::vector<float>> axes);
  void rewind() override { next_point_ = 0; }
  bool next(StudyPoint& point) override;
  std::string place(const StudyPoint& point, const OperatorInput& input) const override;

 private:
  std::vector<std::vector<float>> axes_;
  std::vector<InputSetting> settings_;  // the current point's
  std::size_t point_count_;
  std::size_t next_point_ = 0;
};

// Row `row` of a series as the point it is, the `index`th of the series;
// its inputs are set in `settings`, which the point views.
StudyPoint series_point(const Series& series, const SeriesRow& row, std::size_t index,
                        std::vector<InputSetting>& settings);

// The rows of a series, read and checked before (SeriesInput::check).
class SeriesSource final : public PointSource {
 public:
  // `path` as given on the command line, for messages.
  SeriesSource(SeriesInput& input, std::string_view path) : input_(input), file_name_(series_file_name(path)) {}
  void rewind() override {
    input_.rewind();
    next_row_ = 0;
  }
  bool next(StudyPoint& point) override;
  std::string place(const StudyPoint& point, const OperatorInput& input) const override;

 private:
  SeriesInput& input_;
  std::string file_name_;
  std::size_t next_row_ = 0;
  std::vector<InputSetting> settings_;  // the current row's
};

}  // namespace corvale
