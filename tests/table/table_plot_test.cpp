// Charts read back: the SVG that --plot writes is parsed, every curve's
// points are mapped back through the chart's axes and compared with the
// rows of the same table printed as CSV.
#include "table/chart/table_plot.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "table/study/table_run.h"
#include "tests/table/chart_reading.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::csv_of;
using test::CurvePoint;
using test::Drawn;
using test::RunResult;
using test::TempDir;
using Csv = test::CsvTable;
using test::curve_points;
using test::drawn_of;
using test::file_text;
using test::has_text;
using test::is_inside;
using test::is_well_formed;
using test::tolerance;

RunResult run(std::vector<std::string_view> args) { return test::run_table_command(std::move(args)); }

// The marks as the chart draws them.
constexpr std::string_view white_circle = "\u25CB";         // beyond fit
constexpr std::string_view white_diamond = "\u25C7";        // not converged
constexpr std::string_view white_down_triangle = "\u25BD";  // tripped
constexpr std::string_view multiplication_sign = "\u00D7";  // failed
constexpr std::string_view black_circle = "\u25CF";         // a sound row alone between marks

// The curve of a chart of one outer value.
using test::given_blue;

// The mark a row's status calls for; empty for a row the line joins.
std::string_view expected_mark(const std::string& status) {
  if (status == "Unable to compute") return multiplication_sign;
  if (status.find("not converged") != std::string::npos) return white_diamond;
  if (status.find("tripped") != std::string::npos) return white_down_triangle;
  if (status.find("beyond fit") != std::string::npos) return white_circle;
  return {};
}

// Each x axis below spans its points widened by a hundredth of their range
// at each end, each y axis the figures that set it widened by a twentieth;
// boxes are page units from the page's bottom-left corner.
TEST(TablePlot, SweepChartPlotsEveryRowInOrder) {
  TempDir dir;
  std::string chart = dir.file("sweep.svg");
  RunResult plotted = run({"intake_temp_f=29:100:0.5", "--csv", "--plot", chart});
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  EXPECT_EQ(plotted.err, "");
  EXPECT_EQ(plotted.out, run({"intake_temp_f=29:100:0.5", "--csv"}).out);  // the table as without a chart
  Csv csv = csv_of(plotted.out);
  ASSERT_EQ(csv.rows.size(), 143u);

  std::string svg = file_text(chart);
  ASSERT_TRUE(is_well_formed(svg));
  std::vector<Drawn> drawn = drawn_of(svg);
  const PlotWindow x = {28.29, 100.71};
  const struct {
    std::string_view figure;
    PlotBox box;
    PlotWindow y;
  } panels[] = {
      // 622.155945 to 702.564514 MWe.
      {"gross_mwe", {104, 312, 740, 522}, {618.1355163574219, 706.5849426269531}},
      // -42313.0859 to 61896.418 $/day.
      {"gain_loss_per_day", {104, 88, 740, 298}, {-47523.5611328125, 67106.8931640625}},
  };
  for (const auto& panel : panels) {
    SCOPED_TRACE(panel.figure);
    const PlotBox& box = panel.box;
    std::vector<CurvePoint> points = curve_points(drawn, std::string(given_blue), box, x, panel.y);
    ASSERT_EQ(points.size(), csv.rows.size());
    std::size_t marks = 0;
    for (std::size_t row = 0; row < points.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row + 1));
      EXPECT_NEAR(points[row].x, std::stod(csv.field(row, "intake_temp_f")), tolerance(x, box.right - box.left));
      EXPECT_NEAR(points[row].y, std::stod(csv.field(row, panel.figure)), tolerance(panel.y, box.top - box.bottom));
      EXPECT_EQ(points[row].glyph, expected_mark(csv.field(row, "status")));
      if (!points[row].glyph.empty()) ++marks;
    }
    EXPECT_EQ(marks, 26u);  // 87.5 F and above
  }
}

TEST(TablePlot, GridHasOneCurvePerOuterValue) {
  TempDir dir;
  std::string chart = dir.file("grid.svg");
  std::vector<std::string_view> args = {"cleanliness=0.6:1:0.1", "circ_gpm=200000:340000:20000", "--csv"};
  Csv csv = csv_of(run(args).out);
  args.insert(args.end(), {"--plot", chart, "--plot-figures", "gross_heat_rate"});
  ASSERT_EQ(run(args).status, 0);
  std::string svg = file_text(chart);
  ASSERT_TRUE(is_well_formed(svg));
  std::vector<Drawn> drawn = drawn_of(svg);

  constexpr std::size_t outer_count = 5, inner_count = 8;
  ASSERT_EQ(csv.rows.size(), outer_count * inner_count);
  const PlotBox box = {104, 144, 740, 354};  // one panel over a strip of five lanes
  const PlotWindow x = {198600, 341400};
  const PlotWindow y = {9907.413671875, 10461.26796875};  // 9932.58887 to 10436.0928 Btu/kWh
  // Dark to light along a sequential scale, first outer value first.
  const std::string_view colours[outer_count] = {"#440154", "#3D3E7D", "#2E728C", "#309F82", "#5EC962"};
  const std::string_view names[outer_count] = {"cleanliness 0.6", "cleanliness 0.7", "cleanliness 0.8",
                                               "cleanliness 0.9", "cleanliness 1"};
  std::vector<std::string> drawn_colours;
  for (const Drawn& d : drawn)
    if (d.is_line && is_inside(d.points.front(), box) && d.colour != "#D6D6D6" && d.colour != "#000000" &&
        std::find(drawn_colours.begin(), drawn_colours.end(), d.colour) == drawn_colours.end())
      drawn_colours.push_back(d.colour);
  ASSERT_EQ(drawn_colours.size(), outer_count);
  for (std::size_t outer = 0; outer < outer_count; ++outer) {
    SCOPED_TRACE(names[outer]);
    EXPECT_EQ(drawn_colours[outer], colours[outer]);
    std::vector<CurvePoint> points = curve_points(drawn, std::string(colours[outer]), box, x, y);
    ASSERT_EQ(points.size(), inner_count);
    for (std::size_t i = 0; i < inner_count; ++i) {
      std::size_t row = outer * inner_count + i;
      EXPECT_NEAR(points[i].x, std::stod(csv.field(row, "circ_gpm")), tolerance(x, box.right - box.left));
      EXPECT_NEAR(points[i].y, std::stod(csv.field(row, "gross_heat_rate")), tolerance(y, box.top - box.bottom));
    }
    EXPECT_TRUE(has_text(drawn, names[outer]));  // named in the legend
  }
}

// A series by date whose rows are sound, failed, sound alone between two
// marks, beyond fit, and sound again: two lines, with the marks and a dot
// between them, and nothing joining across.
TEST(TablePlot, UnsoundRowsAreMarksThatBreakTheLine) {
  TempDir dir;
  std::string series = dir.file("week.csv");
  std::ofstream(series) << "day,intake_temp_f,circ_gpm\n"
                           "2026-07-01,48,311000\n"
                           "2026-07-02,50,311000\n"
                           "2026-07-03,48,105000\n"
                           "2026-07-04,52,311000\n"
                           "2026-07-05,95,311000\n"
                           "2026-07-06,54,311000\n"
                           "2026-07-07,56,311000\n";
  std::string chart = dir.file("week.svg");
  Csv csv = csv_of(run({"--series", series, "--csv"}).out);
  ASSERT_EQ(csv.field(2, "status"), "Unable to compute");
  ASSERT_EQ(csv.field(4, "status"), "beyond fit");
  RunResult plotted = run({"--series", series, "--plot", chart, "--plot-figures", "gross_mwe"});
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  std::string svg = file_text(chart);
  ASSERT_TRUE(is_well_formed(svg));
  std::vector<Drawn> drawn = drawn_of(svg);

  const PlotBox box = {104, 88, 740, 298};  // the one panel of a chart of one curve
  constexpr double july_1 = 1782864000;     // 2026-07-01T00:00Z, s
  constexpr double day = 86400;              // s
  const PlotWindow x = {july_1 - 5184, july_1 + 6 * day + 5184};
  // The computed rows' 651.230164 to 654.804932 MWe; the failed row's mark
  // a 44th of the axis above its foot.
  const PlotWindow y = {651.0514251708985, 654.9836700439453};
  constexpr double failed_mark_y = 651.1407943725586;
  std::vector<CurvePoint> points = curve_points(drawn, std::string(given_blue), box, x, y);
  struct Expected {
    std::string_view glyph;
    bool is_line_start;
  };
  const Expected expected[] = {{"", true},   {"", false}, {multiplication_sign, false}, {black_circle, false},
                               {white_circle, false}, {"", true}, {"", false}};
  ASSERT_EQ(points.size(), std::size(expected));
  for (std::size_t row = 0; row < points.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_EQ(points[row].glyph, expected[row].glyph);
    EXPECT_EQ(points[row].is_line_start, expected[row].is_line_start);
    EXPECT_NEAR(points[row].x, july_1 + static_cast<double>(row) * day, tolerance(x, box.right - box.left));
    if (row == 2) {
      EXPECT_NEAR(points[row].y, failed_mark_y, tolerance(y, box.top - box.bottom));
      continue;
    }
    EXPECT_NEAR(points[row].y, std::stod(csv.field(row, "gross_mwe")), tolerance(y, box.top - box.bottom));
  }
  // The legend names both kinds of mark, each beside its glyph.
  EXPECT_TRUE(has_text(drawn, "beyond fit"));
  EXPECT_TRUE(has_text(drawn, "Unable to compute"));
  EXPECT_FALSE(has_text(drawn, "not converged"));
}

// A drawn text's place and characters, for literal expectations.
struct ExpectedText {
  std::string_view text;
  double x, y;  // page units from the bottom-left corner
};

void expect_texts(const std::vector<test::DrawnText>& drawn, const std::vector<ExpectedText>& expected) {
  ASSERT_EQ(drawn.size(), expected.size()) << ::testing::PrintToString(test::text_of(drawn));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(drawn[i].text, expected[i].text);
    EXPECT_NEAR(drawn[i].x, expected[i].x, test::page_units_tolerance);
    EXPECT_NEAR(drawn[i].y, expected[i].y, test::page_units_tolerance);
  }
}

bool is_number_text(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789,.-") == std::string_view::npos;
}

// The y tick labels left of `panel`, bottom first.
std::vector<test::DrawnText> y_labels(const std::vector<Drawn>& drawn, const PlotBox& panel) {
  std::vector<test::DrawnText> labels;
  for (const test::DrawnText& t : test::texts_within(drawn, {panel.left - 60, panel.bottom - 6, panel.left, panel.top + 6}))
    if (is_number_text(t.text)) labels.push_back(t);
  return labels;
}

// The glyphs drawn inside `panel` that are one of `marks`.
std::vector<test::DrawnText> marks_within(const std::vector<Drawn>& drawn, const PlotBox& panel,
                                          std::vector<std::string_view> marks) {
  std::vector<test::DrawnText> found;
  for (const test::DrawnText& t : test::texts_within(drawn, panel))
    if (std::find(marks.begin(), marks.end(), t.text) != marks.end()) found.push_back(t);
  return found;
}

// A sweep of the circulating flow at 60 F whose first row trips (its
// output reads 0) and whose second does not converge: the y axis spans the
// other rows, 622.7 to 671.5 MWe, and the trip's mark sits on the panel's
// bottom edge, whole inside the frame. A sweep that trips on every row
// spans them all.
TEST(TablePlot, TrippedAndUnconvergedRowsLeaveTheYRangeToTheOthers) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> args;
    std::vector<ExpectedText> y_ticks;
    std::vector<ExpectedText> marks;
  } cases[] = {
      {"a trip and an unconverged row among settled rows",
       {"circ_gpm=100000:340000:20000", "intake_temp_f=60", "--plot-figures", "gross_mwe"},
       {{"630", 99.49, 125.98}, {"640", 99.49, 165.14}, {"650", 99.49, 204.29}, {"660", 99.49, 243.45},
        {"670", 99.49, 282.60}},
       {{white_down_triangle, 110.24, 92.50}, {white_diamond, 162.21, 235.24}}},
      {"every row tripped",
       {"circ_gpm=90000:100000:10000", "intake_temp_f=60", "--plot-figures", "backpressure"},
       {{"30", 99.49, 111.97}, {"32", 99.49, 154.94}, {"34", 99.49, 197.94}, {"36", 99.49, 240.91},
        {"38", 99.49, 283.88}},
       {{white_down_triangle, 110.24, 288.45}, {white_down_triangle, 733.76, 97.55}}},
  };
  const PlotBox panel = {104, 88, 740, 298};  // the one panel of a chart of one curve
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string chart = dir.file("trip.svg");
    std::vector<std::string_view> args = c.args;
    args.insert(args.end(), {"--plot", chart});
    RunResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Drawn> drawn = drawn_of(file_text(chart));
    expect_texts(y_labels(drawn, panel), c.y_ticks);
    expect_texts(marks_within(drawn, panel, {white_down_triangle, white_diamond}), c.marks);
    EXPECT_TRUE(has_text(drawn, "tripped"));  // the legend names the mark
  }
}

// The x labels under the strip of a chart of two panels and one curve.
std::vector<test::DrawnText> x_labels(const std::vector<Drawn>& drawn) {
  const PlotBox strip = {104, 60, 740, 74};
  return test::texts_within(drawn, {strip.left - 40, strip.bottom - 20, strip.right + 40, strip.bottom});
}

// A series of `rows` rows without labels.
std::string unlabelled_series(int rows) {
  std::string text = "intake_temp_f\n";
  for (int row = 0; row < rows; ++row) text += std::to_string(48 + row % 8) + "\n";
  return text;
}

// Rows are counted: a chart against the row number never labels a half
// row, nor a row 0 that its margin may reach.
TEST(TablePlot, RowAxisIsLabelledInWholeRowsOnly) {
  constexpr double y = 48.31;  // the labels' line under the strip
  struct Case {
    std::string_view name;
    std::string series;  // CSV; empty: the one point of a table without a sweep
    std::vector<ExpectedText> labels;
  } cases[] = {
      {"the one point", "", {{"1", 422.01, y}}},
      {"two rows", unlabelled_series(2), {{"1", 110.24, y}, {"2", 733.76, y}}},
      {"three rows", unlabelled_series(3), {{"1", 110.24, y}, {"2", 422.01, y}, {"3", 733.76, y}}},
      {"five rows labelled by name",
       "case,intake_temp_f\na,48\nb,50\nc,52\nd,54\ne,56\n",
       {{"1", 110.24, y}, {"2", 266.12, y}, {"3", 422.01, y}, {"4", 577.89, y}, {"5", 733.76, y}}},
      {"120 rows, the margin reaching below row 0",
       unlabelled_series(120),
       {{"20", 209.78, y}, {"40", 314.58, y}, {"60", 419.39, y}, {"80", 524.19, y}, {"100", 628.96, y},
        {"120", 733.76, y}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string series = dir.file("rows.csv"), chart = dir.file("rows.svg");
    std::ofstream(series) << c.series;
    RunResult r = c.series.empty() ? run({"--plot", chart}) : run({"--series", series, "--plot", chart});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_texts(x_labels(drawn_of(file_text(chart))), c.labels);
  }
}

TEST(TablePlot, FormatIsChosenByTheEndingInAnyCase) {
  struct Case {
    std::string_view path;
    PlotFormat format;
  } cases[] = {
      {"chart.svg", PlotFormat::svg}, {"chart.SVG", PlotFormat::svg}, {"chart.png", PlotFormat::png},
      {"chart.PnG", PlotFormat::png}, {"chart.pdf", PlotFormat::pdf}, {"chart.PDF", PlotFormat::pdf},
      {"a.pdf.svg", PlotFormat::svg}, {"a.svg.pdf", PlotFormat::pdf}, {"pdf", PlotFormat::svg},
      {".pdf", PlotFormat::pdf},      {"", PlotFormat::svg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plot_format(c.path), c.format);
  }
  EXPECT_EQ(plot_device(PlotFormat::svg), "svg");
  EXPECT_EQ(plot_device(PlotFormat::png), "pngcairo");
  EXPECT_EQ(plot_device(PlotFormat::pdf), "pdfcairo");
}

// Each format's file, as its readers know it: its first bytes, and for a
// PDF the end-of-file marker that only a complete file has.
TEST(TablePlot, EachFormatWritesACompleteFileOfItsKind) {
  struct Case {
    std::string_view name;
    std::string_view head;
    std::string_view tail;
  } cases[] = {
      {"chart.svg", "<?xml version=\"1.0\"", "</svg>\n"},
      {"chart.PNG", "\x89PNG\r\n\x1a\n", std::string_view("IEND\xae\x42\x60\x82", 8)},
      {"chart.pdf", "%PDF-", "%%EOF\n"},
      {"chart.Pdf", "%PDF-", "%%EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string chart = dir.file(c.name);
    RunResult r = run({"intake_temp_f=29:31:1", "--plot", chart});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string bytes = file_text(chart);
    EXPECT_TRUE(bytes.starts_with(c.head)) << bytes.substr(0, 16);
    EXPECT_TRUE(bytes.ends_with(c.tail)) << bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 16));
  }
}

TEST(TablePlot, UnwritablePathIsAnErrorThatNamesItAfterTheTable) {
  TempDir dir;
  std::string missing_folder = dir.file("no such folder/chart.svg");
  std::string folder = dir.file("folder.svg");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {missing_folder, folder}) {
    SCOPED_TRACE(path);
    RunResult r = run({"intake_temp_f=29:31:1", "--plot", path});
    EXPECT_EQ(r.status, table_status_write_error);
    EXPECT_EQ(r.out, run({"intake_temp_f=29:31:1"}).out);  // the table all the same
    EXPECT_NE(r.err.find("'" + path + "'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"folder.svg"}) << "no new file left beside either";
  }
}

}  // namespace
}  // namespace corvale
