// Charts read back in the table tests: a folder of their own, and the SVG
// that --plot writes parsed into what it draws, in page units from the
// page's bottom-left corner (table/chart/table_plot.h).
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/table_plot.h"

namespace corvale::test {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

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
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

  // The names in the folder, hidden ones too, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    DIR* dir = ::opendir(path_.c_str());
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") found.push_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string path_;
};

// Whether `text` is one element with properly nested, closed tags, after
// the XML declaration and the document type.
inline bool is_well_formed(const std::string& text) {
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
  std::string fill;   // a polyline's fill, "#RRGGBB", or "none" for a line
};

// The value of attribute `name` of an element's text.
inline std::string attribute(const std::string& element, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  for (std::size_t at = element.find(key); at != std::string::npos; at = element.find(key, at + 1)) {
    if (at == 0 || (element[at - 1] != ' ' && element[at - 1] != '\n')) continue;
    at += key.size();
    return element.substr(at, element.find('"', at) - at);
  }
  return {};
}

inline std::string utf8_of(unsigned code) {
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
inline std::string text_content(const std::string& element) {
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

inline std::vector<Drawn> drawn_of(const std::string& svg) {
  std::vector<Drawn> drawn;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    bool is_line = svg.compare(at, 9, "<polyline") == 0;
    bool is_text = svg.compare(at, 5, "<text") == 0 && svg.compare(at, 9, "<textPath") != 0;
    if (!is_line && !is_text) continue;
    std::size_t end = is_line ? svg.find("/>", at) : svg.find("</text>", at);
    std::string element = svg.substr(at, end - at);
    Drawn d{is_line, attribute(element, is_line ? "stroke" : "fill"), {}, {}, {}};
    if (is_line) {
      d.fill = attribute(element, "fill");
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

inline std::string hex_colour(PlotColour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

inline bool is_inside(const Point& p, const PlotBox& b) {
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
inline std::vector<CurvePoint> curve_points(const std::vector<Drawn>& drawn, const std::string& colour, const PlotBox& box,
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

// A filled polygon's extent and fill, as plfill draws a rectangle.
struct FilledBox {
  PlotBox box;       // page units from the bottom-left corner
  std::string fill;  // "#RRGGBB"
};

// The filled polygons whose points all lie inside `within`, in the order
// drawn.
inline std::vector<FilledBox> fills_within(const std::vector<Drawn>& drawn, const PlotBox& within) {
  std::vector<FilledBox> boxes;
  for (const Drawn& d : drawn) {
    if (!d.is_line || d.fill.empty() || d.fill == "none") continue;
    if (!std::all_of(d.points.begin(), d.points.end(), [&](const Point& p) { return is_inside(p, within); })) continue;
    PlotBox box{d.points[0].x, d.points[0].y, d.points[0].x, d.points[0].y};
    for (const Point& p : d.points) {
      box.left = std::min(box.left, p.x);
      box.right = std::max(box.right, p.x);
      box.bottom = std::min(box.bottom, p.y);
      box.top = std::max(box.top, p.y);
    }
    boxes.push_back({box, d.fill});
  }
  return boxes;
}

// PLplot's SVG gives coordinates to a hundredth of a page unit and places
// a viewport to about that; a point is read back to within this many page
// units.
inline constexpr double page_units_tolerance = 0.05;

// The colours of a chart's two cases: the given one, and with --change the
// changed one.
inline constexpr std::string_view given_blue = "#1F54A8";
inline constexpr std::string_view changed_magenta = "#B0268C";

inline double tolerance(PlotWindow w, double box_length) {
  return page_units_tolerance * (w.high - w.low) / box_length;
}

inline std::vector<std::string> all_glyph_text(const std::vector<Drawn>& drawn) {
  std::vector<std::string> texts;
  for (const Drawn& d : drawn)
    if (!d.is_line) texts.push_back(d.glyph);
  return texts;
}

inline bool has_text(const std::vector<Drawn>& drawn, std::string_view text) {
  for (const std::string& t : all_glyph_text(drawn))
    if (t == text) return true;
  return false;
}

// A text drawn in the SVG, at its anchor.
struct DrawnText {
  double x, y;       // page units from the bottom-left corner
  std::string text;  // UTF-8
};

// The texts whose anchors lie inside `box`, in the order drawn.
inline std::vector<DrawnText> texts_within(const std::vector<Drawn>& drawn, const PlotBox& box) {
  std::vector<DrawnText> texts;
  for (const Drawn& d : drawn)
    if (!d.is_line && is_inside(d.points.front(), box)) texts.push_back({d.points[0].x, d.points[0].y, d.glyph});
  return texts;
}

inline std::vector<std::string> text_of(const std::vector<DrawnText>& texts) {
  std::vector<std::string> strings;
  for (const DrawnText& t : texts) strings.push_back(t.text);
  return strings;
}

}  // namespace corvale::test
