// The study tool's folders and which way their includes may run:
//
//   table/main.cpp   on top: may include any part
//   table/study/     the request, the run, the point source, the solvers and
//                    the sinks: may include common/, series/, study/; the run,
//                    the request and the sinks (not the solvers) chart/; the
//                    table's printed forms, statuses, totals and sinks no
//                    solver (they read what the solvers declare)
//   table/chart/     the charts: may include common/, series/, chart/ and, of
//                    study/, only the rows both sides share
//   table/series/    the series files: may include common/ and series/ only
//   table/common/    leaves every part may include (the status words, the
//                    standard stream's name, the numbers' text, the errors):
//                    include no other part
//
// So no include runs back up, the charts and the solvers meet only
// through the rows, and a new solver is a file of its own that nothing
// printed needs to know.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Of study/, what the charts may include: the rows and the request they
// are drawn from.
const std::set<std::string> shared_rows = {"table/study/table_point.h",    "table/study/solved_point.h",
                                           "table/study/table_columns.h",  "table/study/table_preamble.h",
                                           "table/study/table_request.h",  "table/study/power_limits.h",
                                           "table/study/plant_preamble.h"};

// The solvers of study/, which include nothing of chart/: these, and every
// file whose name ends in "_solver", one solver each.
const std::set<std::string> solvers = {"point_solver", "point_batch", "parallel_solve", "power_search", "input_fit",
                                       "target_search", "fit_result", "table_point", "solver_chain"};
bool is_solver(const std::string& stem) { return solvers.contains(stem) || stem.ends_with("_solver"); }

// The study's own solvers, each declaring its columns, statuses and totals,
// and the searches behind them.
bool is_own_solver(const std::string& stem) {
  return stem != "point_solver" && (stem.ends_with("_solver") || stem == "power_search" || stem == "input_fit");
}

// What reads the solvers' declarations: the columns, the printed forms,
// the statuses, the totals and the sinks, which include no solver.
const std::set<std::string> declaration_readers = {"table_columns", "table_csv",   "table_preamble", "row_status",
                                                   "text_table",    "study_totals", "row_sinks"};

// The project's own includes ("table/...") of one file.
std::vector<std::string> table_includes(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> found;
  const std::string opening = "#include \"table/";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(opening)) continue;
    std::size_t end = line.find('"', opening.size());
    if (end != std::string::npos) found.push_back(line.substr(10, end - 10));
  }
  return found;
}

// Why `file`, in folder `part`, may not include `header`; empty when it may.
std::string refusal(const std::string& part, const std::string& stem, const std::string& header) {
  auto is_in = [&](std::string_view folder) { return header.starts_with("table/" + std::string(folder) + "/"); };
  if (is_in("common")) return {};
  if (!is_in("series") && !is_in("study") && !is_in("chart")) return "a header outside the folders";
  if (part == "common") return "common/ includes no other part";
  if (part == "series") return is_in("series") ? "" : "series/ includes only common/ and series/";
  if (part == "chart") {
    if (is_in("study") && !shared_rows.contains(header)) return "chart/ includes of study/ only the shared rows";
    return {};
  }
  if (part == "study" && is_in("chart") && is_solver(stem)) return "a solver includes nothing of chart/";
  if (part == "study" && declaration_readers.contains(stem)) {
    const std::string included = header.substr(header.rfind('/') + 1, header.rfind('.') - header.rfind('/') - 1);
    if (is_own_solver(included)) return "what reads the solvers' declarations includes no solver";
  }
  return {};
}

TEST(CodeLayout, IncludesRunOnlyDownAndTheChartsMeetTheSolversOnlyThroughTheRows) {
  const fs::path table = fs::path(CORVALE_SOURCE_DIR) / "table";
  std::size_t files = 0;
  for (const char* part : {"common", "series", "study", "chart"}) {
    for (const auto& entry : fs::directory_iterator(table / part)) {
      const fs::path& file = entry.path();
      if (file.extension() != ".h" && file.extension() != ".cpp") continue;
      ++files;
      for (const std::string& header : table_includes(file)) {
        SCOPED_TRACE(std::string(part) + "/" + file.filename().string() + " includes " + header);
        EXPECT_EQ(refusal(part, file.stem().string(), header), "");
      }
    }
  }
  // Every source lives in a folder but main.cpp.
  for (const auto& entry : fs::directory_iterator(table)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".h" || ext == ".cpp") {
      EXPECT_EQ(entry.path().filename(), "main.cpp");
    }
  }
  EXPECT_GT(files, 40u);
}

// The rule itself, on includes that must be refused and ones that must not.
TEST(CodeLayout, TheRuleRefusesEachBackInclude) {
  struct Case {
    const char* part;
    const char* stem;
    const char* header;
    bool is_refused;
  };
  const Case cases[] = {
      {"series", "series_builder", "table/study/table_request.h", true},
      {"series", "spool", "table/chart/chart_file.h", true},
      {"series", "series_reader", "table/series/series_builder.h", false},
      {"series", "series_builder", "table/common/standard_stream.h", false},
      {"common", "decimal_text", "table/series/spool.h", true},
      {"chart", "chart_points", "table/study/point_solver.h", true},
      {"chart", "chart_points", "table/study/input_fit.h", true},
      {"chart", "chart_points", "table/study/table_point.h", false},
      {"chart", "chart_captions", "table/series/series_builder.h", false},
      {"study", "power_search", "table/chart/chart_axis.h", true},
      {"study", "row_sinks", "table/chart/table_plot.h", false},
      {"study", "table_columns", "table/series/series_reader.h", false},
      {"study", "table_columns", "table/study/max_power_solver.h", true},
      {"study", "row_status", "table/study/input_fit.h", true},
      {"study", "study_totals", "table/study/power_search.h", true},
      {"study", "row_sinks", "table/study/point_solver.h", false},
      {"study", "solver_chain", "table/study/fit_solver.h", false},
      {"study", "lowest_price_solver", "table/chart/chart_axis.h", true},
      {"study", "text_table", "table/study/lowest_price_solver.h", true},
      {"chart", "chart_points", "table/study/solved_point.h", false},
      {"chart", "chart_binding", "table/study/max_power_solver.h", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + "/" + c.stem + " includes " + c.header);
    EXPECT_EQ(!refusal(c.part, c.stem, c.header).empty(), c.is_refused);
  }
}

}  // namespace
