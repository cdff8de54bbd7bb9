// Charts read back: the SVG that --plot writes is parsed, every curve's
// points are mapped back through the chart's axes and compared with the
// rows of the same table printed as CSV.
#include "table/table_plot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "table/table_run.h"
#include "tests/table/table_runs.h"

namespace corvale {
namespace {

using test::csv_of;
using test::RunResult;
using Csv = test::CsvTable;

RunResult run(std::vector<std::string_view> args) { return test::run_table_command(std::move(args)); }

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A folder of its own for a test's files, removed with them.
class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/corvale_plot_XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Whether `text` is one element with properly nested, closed tags, after
// the XML declaration and the document type.
bool is_well_formed(const std::string& text) {
  std::vector<std::string> open;
  int roots = 0;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) return false;
    std::string tag = text.substr(at + 1, end - at - 1);
    at = end + 1;
    if (tag.starts_with("?") || tag.starts_with("!")) continue;
    if (tag.starts_with("/")) {
      std::string name = tag.substr(1, tag.find_first_of(" \n\t") - 1);
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
      continue;
    }
    if (open.empty()) ++roots;
    if (tag.ends_with("/")) continue;
    open.push_back(tag.substr(0, tag.find_first_of(" \n\t")));
  }
  return open.empty() && roots == 1;
}

struct Point {
  double x, y;  // page units from the bottom-left corner
};

// A polyline, or a text glyph, in the order the file draws them.
struct Drawn {
  bool is_line;
  std::string colour;  // "#RRGGBB"
  std::vector<Point> points;
  std::string glyph;  // a text's characters, UTF-8
};

// The value of attribute `name` of an element's text.
std::string attribute(const std::string& element, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  for (std::size_t at = element.find(key); at != std::string::npos; at = element.find(key, at + 1)) {
    if (at == 0 || (element[at - 1] != ' ' && element[at - 1] != '\n')) continue;
    at += key.size();
    return element.substr(at, element.find('"', at) - at);
  }
  return {};
}

std::string utf8_of(unsigned code) {
  std::string s;
  if (code < 0x80) {
    s += static_cast<char>(code);
  } else if (code < 0x800) {
    s += static_cast<char>(0xC0 | code >> 6);
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | code >> 12);
    s += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

// A text element's characters, its &#x..; references decoded.
std::string text_content(const std::string& element) {
  std::size_t at = element.find("<tspan");
  if (at == std::string::npos) return {};
  at = element.find('>', at) + 1;
  std::string raw = element.substr(at, element.find("</tspan>", at) - at);
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw.compare(i, 3, "&#x") == 0) {
      std::size_t end = raw.find(';', i);
      text += utf8_of(static_cast<unsigned>(std::stoul(raw.substr(i + 3, end - i - 3), nullptr, 16)));
      i = end + 1;
    } else {
      text += raw[i++];
    }
  }
  return text;
}

std::vector<Drawn> drawn_of(const std::string& svg) {
  std::vector<Drawn> drawn;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    bool is_line = svg.compare(at, 9, "<polyline") == 0;
    bool is_text = svg.compare(at, 5, "<text") == 0 && svg.compare(at, 9, "<textPath") != 0;
    if (!is_line && !is_text) continue;
    std::size_t end = is_line ? svg.find("/>", at) : svg.find("</text>", at);
    std::string element = svg.substr(at, end - at);
    Drawn d{is_line, attribute(element, is_line ? "stroke" : "fill"), {}, {}};
    if (is_line) {
      std::istringstream points(attribute(element, "points"));
      std::string pair;
      while (points >> pair) {
        std::size_t comma = pair.find(',');
        d.points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
      }
    } else {
      double m[6];
      std::istringstream matrix(attribute(element, "transform").substr(std::string_view("matrix(").size()));
      for (double& v : m) matrix >> v;
      d.points.push_back({m[4], m[5]});
      d.glyph = text_content(element);
    }
    drawn.push_back(d);
  }
  return drawn;
}

std::string hex_colour(PlotColour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

bool is_inside(const Point& p, const PlotBox& b) {
  constexpr double edge = 1;  // a point on the frame is inside
  return p.x >= b.left - edge && p.x <= b.right + edge && p.y >= b.bottom - edge && p.y <= b.top + edge;
}

// One drawn point of a curve, in data units: a point of its line, or a
// glyph (a mark, or a lone point's dot).
struct CurvePoint {
  double x, y;
  std::string glyph;  // empty on a line
  bool is_line_start; // the first point of a line
};

// The points of the curve drawn in `colour` inside `box`, in the order
// drawn, mapped back through the axes; a polyline that goes on where the
// one before it ended (PLplot cuts long lines into pieces that share their
// end points) adds its points after the shared one.
std::vector<CurvePoint> curve_points(const std::vector<Drawn>& drawn, const std::string& colour, const PlotBox& box,
                                     PlotWindow x, PlotWindow y) {
  std::vector<CurvePoint> points;
  bool was_line = false;
  for (const Drawn& d : drawn) {
    if (d.colour != colour || d.points.empty() || !is_inside(d.points.front(), box)) continue;
    auto data = [&](const Point& p) {
      return CurvePoint{x.low + (p.x - box.left) / (box.right - box.left) * (x.high - x.low),
                        y.low + (p.y - box.bottom) / (box.top - box.bottom) * (y.high - y.low), d.glyph, false};
    };
    std::size_t first = 0;
    bool is_going_on = d.is_line && was_line && !points.empty();
    if (is_going_on) {
      CurvePoint shared = data(d.points.front());
      is_going_on = shared.x == points.back().x && shared.y == points.back().y;
    }
    if (is_going_on) first = 1;
    for (std::size_t i = first; i < d.points.size(); ++i) {
      points.push_back(data(d.points[i]));
      points.back().is_line_start = d.is_line && i == 0;
    }
    was_line = d.is_line;
  }
  return points;
}

// PLplot's SVG gives coordinates to a hundredth of a page unit and places
// a viewport to about that; a point is read back to within this many page
// units.
constexpr double page_units_tolerance = 0.05;

double tolerance(PlotWindow w, double box_length) {
  return page_units_tolerance * (w.high - w.low) / box_length;
}

std::vector<std::string> all_glyph_text(const std::vector<Drawn>& drawn) {
  std::vector<std::string> texts;
  for (const Drawn& d : drawn)
    if (!d.is_line) texts.push_back(d.glyph);
  return texts;
}

bool has_text(const std::vector<Drawn>& drawn, std::string_view text) {
  for (const std::string& t : all_glyph_text(drawn))
    if (t == text) return true;
  return false;
}

// The mark a row's status calls for; empty for a row the line joins.
std::string_view expected_mark(const std::string& status) {
  if (status == "Unable to compute") return failed_mark;
  if (status.find("not converged") != std::string::npos) return not_converged_mark;
  if (status.find("beyond fit") != std::string::npos) return beyond_fit_mark;
  return {};
}

PlotWindow window_of(const Csv& csv, std::string_view field) {
  double lowest = INFINITY, highest = -INFINITY;
  for (std::size_t row = 0; row < csv.rows.size(); ++row) {
    if (csv.field(row, field).empty()) continue;
    double v = std::stod(csv.field(row, field));
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  return plot_y_window(lowest, highest);
}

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
  PlotLayout layout = plot_layout(2, 1);
  PlotWindow x = plot_x_window(29, 100);
  const char* figures[] = {"gross_mwe", "gain_loss_per_day"};
  for (std::size_t panel = 0; panel < 2; ++panel) {
    SCOPED_TRACE(figures[panel]);
    const PlotBox& box = layout.panels[panel];
    PlotWindow y = window_of(csv, figures[panel]);
    std::vector<CurvePoint> points = curve_points(drawn, hex_colour(lane_colour(0, 1, false)), box, x, y);
    ASSERT_EQ(points.size(), csv.rows.size());
    std::size_t marks = 0;
    for (std::size_t row = 0; row < points.size(); ++row) {
      SCOPED_TRACE("row " + std::to_string(row + 1));
      EXPECT_NEAR(points[row].x, std::stod(csv.field(row, "intake_temp_f")), tolerance(x, box.right - box.left));
      EXPECT_NEAR(points[row].y, std::stod(csv.field(row, figures[panel])), tolerance(y, box.top - box.bottom));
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
  PlotLayout layout = plot_layout(1, outer_count);
  const PlotBox& box = layout.panels[0];
  PlotWindow x = plot_x_window(200000, 340000);
  PlotWindow y = window_of(csv, "gross_heat_rate");
  std::vector<std::string> colours;
  for (const Drawn& d : drawn)
    if (d.is_line && is_inside(d.points.front(), box) && d.colour != "#D6D6D6" && d.colour != "#000000" &&
        std::find(colours.begin(), colours.end(), d.colour) == colours.end())
      colours.push_back(d.colour);
  ASSERT_EQ(colours.size(), outer_count);
  for (std::size_t outer = 0; outer < outer_count; ++outer) {
    SCOPED_TRACE("cleanliness " + csv.field(outer * inner_count, "cleanliness"));
    std::string colour = hex_colour(lane_colour(outer, outer_count, false));
    EXPECT_EQ(colours[outer], colour);
    std::vector<CurvePoint> points = curve_points(drawn, colour, box, x, y);
    ASSERT_EQ(points.size(), inner_count);
    for (std::size_t i = 0; i < inner_count; ++i) {
      std::size_t row = outer * inner_count + i;
      EXPECT_NEAR(points[i].x, std::stod(csv.field(row, "circ_gpm")), tolerance(x, box.right - box.left));
      EXPECT_NEAR(points[i].y, std::stod(csv.field(row, "gross_heat_rate")), tolerance(y, box.top - box.bottom));
    }
    char value[32];
    auto [end, ec] = std::to_chars(value, value + sizeof value, std::strtof(csv.field(outer * inner_count, "cleanliness").c_str(), nullptr));
    EXPECT_TRUE(has_text(drawn, "cleanliness " + std::string(value, end)));  // named in the legend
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

  PlotLayout layout = plot_layout(1, 1);
  const PlotBox& box = layout.panels[0];
  PlotWindow x = plot_x_window(*iso_seconds("2026-07-01"), *iso_seconds("2026-07-07"));
  PlotWindow y = window_of(csv, "gross_mwe");
  std::vector<CurvePoint> points = curve_points(drawn, hex_colour(lane_colour(0, 1, false)), box, x, y);
  struct Expected {
    std::string_view glyph;
    bool is_line_start;
  };
  const Expected expected[] = {{"", true},   {"", false}, {failed_mark, false}, {lone_point_mark, false},
                               {beyond_fit_mark, false}, {"", true}, {"", false}};
  ASSERT_EQ(points.size(), std::size(expected));
  for (std::size_t row = 0; row < points.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_EQ(points[row].glyph, expected[row].glyph);
    EXPECT_EQ(points[row].is_line_start, expected[row].is_line_start);
    EXPECT_NEAR(points[row].x, *iso_seconds(csv.field(row, "day")), tolerance(x, box.right - box.left));
    if (row == 2) {
      EXPECT_NEAR(points[row].y, failed_mark_y(y), tolerance(y, box.top - box.bottom));
      continue;
    }
    EXPECT_NEAR(points[row].y, std::stod(csv.field(row, "gross_mwe")), tolerance(y, box.top - box.bottom));
  }
  // The legend names both kinds of mark, each beside its glyph.
  EXPECT_TRUE(has_text(drawn, "beyond fit"));
  EXPECT_TRUE(has_text(drawn, "Unable to compute"));
  EXPECT_FALSE(has_text(drawn, "not converged"));
}

TEST(TablePlot, BadFigureListIsAUsageError) {
  struct Case {
    std::string_view figures;
    std::string_view named;  // what the message must name
  } cases[] = {
      {"gross_mwe,gain_loss", "'gain_loss'"},
      {"intake_temp_f", "'intake_temp_f'"},  // an input, not a result
      {"gross_mwe,", "''"},
      {"gross_mwe,gross_mwe", "gross_mwe is given twice"},
      {"gross_mwe,backpressure,cond_dt_f,steam_flow", "at most 3"},
  };
  TempDir dir;
  std::string chart = dir.file("chart.svg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figures);
    RunResult r = run({"intake_temp_f=29:30:1", "--plot", chart, "--plot-figures", c.figures});
    EXPECT_EQ(r.status, table_status_bad_arguments);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_FALSE(exists(chart));
  }
  RunResult alone = run({"--plot-figures", "gross_mwe"});
  EXPECT_EQ(alone.status, table_status_bad_arguments);
  EXPECT_EQ(alone.out, "");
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
  }
  EXPECT_FALSE(exists(missing_folder));
}

}  // namespace
}  // namespace corvale
