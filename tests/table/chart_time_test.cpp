// Time on a chart's x axis: series labels read as times, and the tick
// labels of a chart drawn over known dates, read back from its SVG.
#include "table/chart/chart_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/table_plot.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::DrawnText;
using test::TempDir;

std::string hex_seconds(double seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", seconds);
  return text;
}

TEST(IsoSeconds, DatesAndTimesReadAsUtcSeconds) {
  struct Case {
    std::string_view label;
    double seconds;  // from 1970-01-01T00:00 UTC
  } cases[] = {
      {"1970-01-01", 0},
      {"1969-12-31T23:59:59", -1},
      {"2024-02-29", 1709164800},  // a leap year
      {"2000-02-29", 951782400},   // a century divisible by 400
      {"1600-02-29", -11670998400},
      {"2024-12-31T23:59:59", 1735689599},
      {"2024-01-01T12:30", 1704112200},
      {"2024-01-01 12:30", 1704112200},  // a space for the T
      {"2024-01-01T12:30:15", 1704112215},
      {"2024-01-01T12:30:15.25", 1704112215.25},
      {"2024-01-01T12:30:15,25", 1704112215.25},
      {"2024-01-01T12:30Z", 1704112200},
      {"2024-01-01 12:30:15Z", 1704112215},
      {"2024-01-01T12:30+00:00", 1704112200},
      {"2024-01-01T12:30+01:00", 1704108600},  // an hour east of UTC is an hour earlier in UTC
      {"2024-01-01T12:30+0100", 1704108600},
      {"2024-01-01T12:30+01", 1704108600},
      {"2024-01-01T12:30-05:00", 1704130200},
      {"2024-01-01T12:30-0500", 1704130200},
      {"2024-01-01T12:30:15.5-05:30", 1704132015.5},
      {"2024-01-01T00:30+01:00", 1704065400},  // the day before in UTC
  };
  // Far more fraction digits than a double holds: read, and left out.
  const std::string long_fraction = "2024-01-01T12:30:15.25" + std::string(400, '9');
  const std::optional<double> seconds = iso_seconds(long_fraction);
  ASSERT_TRUE(seconds.has_value());
  EXPECT_NEAR(*seconds, 1704112215.26, 1e-6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<double> seconds = iso_seconds(c.label);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_EQ(*seconds, c.seconds) << hex_seconds(*seconds) << " for " << hex_seconds(c.seconds);
  }
}

TEST(IsoSeconds, WhatIsNoTimeOfTheCalendarIsNone) {
  const std::string_view labels[] = {
      "",
      "2024-13-01",            // month 13
      "2024-00-10",            // month 0
      "2024-01-32",            // day 32
      "2024-01-00",            // day 0
      "2023-02-29",            // not a leap year
      "1900-02-29",            // a century not divisible by 400
      "2024-04-31",            // April has 30 days
      "2024-06-31",            // so has June
      "2024-01-01T24:00",      // hour 24
      "2024-01-01T23:60",      // minute 60
      "2024-01-01T23:59:60",   // no leap second
      "2024-1-01",             // one-digit month
      "24-01-01",              // two-digit year
      "2024/01/01",
      "2024-01-01T",           // no time after the T
      "2024-01-01T12",         // no minutes
      "2024-01-01T12:3",
      "2024-01-01T12:30:",
      "2024-01-01T12:30:15.",  // no fraction digits
      "2024-01-01Z",           // a zone without a time
      "2024-01-01T12:30+1",    // a one-digit offset
      "2024-01-01T12:30+01:",
      "2024-01-01T12:30+01:0",
      "2024-01-01T12:30+24:00",
      "2024-01-01T12:30+01:60",
      "2024-01-01T12:30ZZ",
      "2024-01-01T12:30 Z",
      "2024-01-01x",
      " 2024-01-01",
      "2024-01-01 ",
      "2024-01-01_12:30",
  };
  for (std::string_view label : labels) {
    SCOPED_TRACE(testing::Message() << "'" << label << "'");
    EXPECT_FALSE(iso_seconds(label).has_value());
  }
}

// The x tick labels under the strip of a chart of two panels and one
// curve (from (104, 60) to (740, 74) in page units), in the order drawn.
std::vector<DrawnText> x_labels(const std::string& svg) {
  const PlotBox strip = {104, 60, 740, 74};
  return test::texts_within(test::drawn_of(svg), {strip.left - 40, strip.bottom - 20, strip.right + 40, strip.bottom});
}

// The SVG of the default chart of a series whose rows are `labels`, each
// at the same intake temperature.
std::string series_chart(const TempDir& dir, const std::vector<std::string>& labels) {
  std::string series = dir.file("series.csv"), chart = dir.file("series.svg");
  std::ofstream out(series);
  out << "time,intake_temp_f\n";
  for (const std::string& label : labels) out << label << ",50\n";
  out.close();
  test::RunResult r = test::run_table_command({"--series", series, "--plot", chart});
  EXPECT_EQ(r.status, 0) << r.err;
  return test::file_text(chart);
}

struct ExpectedTick {
  std::string_view text;
  double x;  // page units from the left edge
};

void expect_ticks(const std::vector<DrawnText>& drawn, const std::vector<ExpectedTick>& expected) {
  ASSERT_EQ(test::text_of(drawn).size(), expected.size()) << ::testing::PrintToString(test::text_of(drawn));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(drawn[i].text, expected[i].text);
    EXPECT_NEAR(drawn[i].x, expected[i].x, test::page_units_tolerance);
  }
}

// Month labels run in calendar order, across a year's end too; the labels
// of the first series take every form of time there is, zones and all, so
// that the axis is one of time only when all of them are read.
TEST(TimeAxis, MonthsAreLabelledInCalendarOrder) {
  std::vector<std::string> daily;
  using namespace std::chrono;
  for (sys_days day = 2023y / November / 1; day <= 2024y / March / 29; day += days{1}) {
    year_month_day date{day};
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    daily.push_back(label);
  }
  ASSERT_EQ(daily.size(), 150u);
  struct Case {
    std::string_view name;
    std::vector<std::string> labels;
    std::vector<ExpectedTick> ticks;
  } cases[] = {
      {"first half of 2024, in every form",
       {"2024-01-01 00:00Z", "2024-01-31T12:00+01:00", "2024-03-01T00:00:00-0500", "2024-04-01T06:00:30.5+02",
        "2024-05-01 00:00", "2024-06-30T23:00Z"},
       {{"Jan", 110.24}, {"Feb", 216.47}, {"Mar", 315.84}, {"Apr", 422.07}, {"May", 524.87}, {"Jun", 631.10},
        {"Jul", 733.91}}},
      {"November to March, daily",
       daily,
       {{"Nov", 110.24}, {"Dec", 235.78}, {"Jan", 365.51}, {"Feb", 495.23}, {"Mar", 616.59}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string svg = series_chart(dir, c.labels);
    EXPECT_TRUE(test::has_text(test::drawn_of(svg), "Gross MWE and Gain/loss over time"));
    expect_ticks(x_labels(svg), c.ticks);
  }
}

// Ten days of hourly rows: a label a day would be closer than its own
// width to the next, so the axis labels every other day.
TEST(TimeAxis, LabelsLeaveAtLeastTheirWidthBetweenThem) {
  std::vector<std::string> hourly;
  for (int hour = 0; hour < 240; ++hour) {
    char label[24];
    std::snprintf(label, sizeof label, "2024-01-%02dT%02d:00", hour / 24 + 1, hour % 24);
    hourly.push_back(label);
  }
  TempDir dir;
  std::vector<DrawnText> labels = x_labels(series_chart(dir, hourly));
  expect_ticks(labels, {{"Jan 02", 172.85}, {"Jan 04", 298.08}, {"Jan 06", 423.30}, {"Jan 08", 548.53},
                        {"Jan 10", 673.76}});
  // No character of these labels is wider than 0.7 of the 12-point font
  // that the SVG gives them.
  constexpr double most_units_per_character = 12 * 0.7;
  for (std::size_t i = 1; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].text);
    double width = static_cast<double>(labels[i].text.size()) * most_units_per_character;
    double gap = labels[i].x - labels[i - 1].x - width;
    EXPECT_GE(gap, width);
  }
}

}  // namespace
}  // namespace corvale
