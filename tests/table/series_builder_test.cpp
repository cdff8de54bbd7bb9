#include "table/series/series_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvale {
namespace {

struct Row {
  std::string label;
  std::vector<float> values;
  double hours;
  long line;
  bool operator==(const Row&) const = default;
};

struct Rows final : SeriesSink {
  std::vector<Row> rows;
  void take_row(const Series&, const SeriesRow& r) override {
    rows.push_back({std::string(r.label), {r.values.begin(), r.values.end()}, r.hours, r.line});
  }
};

// Fields with the places a reader would give them: line `line`, each
// field one column after the previous one's end and its comma.
void header(SeriesBuilder& b, std::vector<std::string> names) {
  long column = 1;
  for (const std::string& name : names) {
    b.take_header_field(name, {1, column, 0});
    column += static_cast<long>(name.size()) + 1;
  }
  b.end_header();
}

void row(SeriesBuilder& b, long line, std::vector<std::string> fields) {
  long column = 1;
  for (const std::string& field : fields) {
    b.take_field(field, {line, column, 0});
    column += static_cast<long>(field.size()) + 1;
  }
  b.end_row({line, column - 1, 0});
}

// The builder alone, without CSV: names, values, hours and places.
TEST(SeriesBuilder, FieldsBecomeRowsInTheInputsOrder) {
  Rows sink;
  SeriesBuilder b("f.csv", {}, &sink);
  header(b, {"Date", "cleanliness", "hours", "intake_temp_f"});
  row(b, 2, {"a", "0.9", "2", "48.5"});
  row(b, 4, {"b", "1", "0.5", "29"});
  EXPECT_EQ(sink.rows, (std::vector<Row>{{"a", {48.5f, 0.9f}, 2.0, 2}, {"b", {29.0f, 1.0f}, 0.5, 4}}));
  EXPECT_EQ(b.series().row_count, 2u);
  EXPECT_EQ(b.series().total_hours, 2.5);
  EXPECT_EQ(b.series().label_header, "Date");
}

// A series from memory comes to the builder without a scanner, so a label
// holding a NUL byte (which the kept labels end with) is refused here.
TEST(SeriesBuilder, FaultsNameTheFieldsPlace) {
  const struct {
    std::vector<std::string> fields;
    std::string message;
  } cases[] = {
      {{"noon", "48", "-2"}, "f.csv:7:9: hours '-2' is not above 0"},
      {{std::string("no\0on", 5), "48", "2"}, "f.csv:7:1: a NUL byte"},
  };
  for (const auto& c : cases) {
    SeriesBuilder b("f.csv", {}, nullptr);
    header(b, {"time", "intake_temp_f", "hours"});
    try {
      row(b, 7, c.fields);
      ADD_FAILURE() << "no fault: " << c.message;
    } catch (const SeriesError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A header of no field (a series in memory of no column) is a fault, not
// a read before its first name.
TEST(SeriesBuilder, HeaderOfNoFieldIsAFault) {
  SeriesBuilder b("frame", {}, nullptr);
  try {
    b.end_header();
    ADD_FAILURE() << "no fault";
  } catch (const SeriesError& e) {
    EXPECT_EQ(std::string(e.what()), "frame:1:1: the header has no columns");
  }
}

}  // namespace
}  // namespace corvale
