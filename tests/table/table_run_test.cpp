/*
 * Exercises the corvale-table command and the point solver under it, checking figures, CSV and
 * text layout, messages and exit status. Most tests hand an argument list to run or run_csv and
 * read back the captured streams or the parsed fields. Where a figure has to agree with the
 * simulator, a PlantState that has had its first pass is given the same input,
 * next_pass_before_trip advances it once, and its fields are compared with the row's. Such figures
 * are compared through hex, with no tolerance, so a change in the order or precision of the
 * arithmetic can fail a test.
 */
#include "table/study/table_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/plant_pass.h"
#include "table/study/row_status.h"
#include "table/study/table_columns.h"
#include "table/study/text_table.h"
#include "table/study/table_point.h"
#include "tests/model/design_plant.h"
#include "tests/table/table_runs.h"
#include "tests/test_support.h"

namespace corvale {
namespace {

using test::hex;

using test::CsvTable;
using test::RunResult;
using test::run_csv;

// The arguments are views, so the text behind them has to outlive the call; the string literals
// used here do.
RunResult run(std::vector<std::string_view> args) { return test::run_table_command(std::move(args)); }

// The plant as a pass's display sees it before the trip display.
struct BeforeTripDisplay final : PassDisplay {
  // Held as a copy because a trip goes on to change the plant after this display has been shown: a
  // tripped pass leaves its output at 0.
  PlantState seen{};
  void show_before_trip(const PlantState& s) override { seen = s; }
  void show_after_trip(const PlantState&) override {}
};

// The simulator's next pass from `s`; the plant as it was before the trip
// display.
PlantState next_pass_before_trip(PlantState& s) {
  // Two results come out of one call: `s` itself is advanced by the pass and holds the state after
  // any trip, while the returned copy holds the state before it. Callers that compare what the
  // screen ends up with ignore the return value and read `s`.
  CountingHost host;
  BeforeTripDisplay display;
  run_plant_pass(s, host, display);
  return display.seen;
}

// Looks the name up in result_figures and uses its position as the index into row.figures, so the
// two must stay in the same order.
float figure(const TableRow& row, std::string_view name) {
  for (std::size_t i = 0; i < result_figure_count; ++i)
    if (result_figures[i].name == name) return row.figures[i];
  // A name that matches no figure throws, so a misspelt or renamed figure fails the test instead
  // of comparing some other value.
  throw std::out_of_range(std::string(name));
}

TEST(TableRow, DesignPointReadsAsTheSimulatorsDesignScreen) {
  TableRequest request;
  TableRow row = solve_point(table_start_state(request), {});
  // Fields keep the padding of their column, so a change of width fails as surely as a change of
  // figure. The first and last pairs agree because this point does not trip; a tripped one shows
  // zeros in the first pair.
  const std::vector<std::string> expected = {"   654.80", " 9,936.73", "7,560,083", " 1.53",    "28.03",
                                             " 76.03",    " 27.65",    " 321,320",  "$848,627", "$       0",
                                             "0",         "0",         "0",         "   654.80", " 9,936.73"};
  const TableLayout layout = table_layout(request);
  const SolvedPoint solved{row, {}, {}};
  EXPECT_EQ(text_fields(layout, TableLine{solved}), expected);
  EXPECT_EQ(row.status, PointStatus::settled);
  EXPECT_EQ(row_status(layout, solved), "");

  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  // The match runs up to the newline straight after the last figure, so a status text at the end
  // of the row would break it.
  EXPECT_NE(r.out.find("   654.80   9,936.73   7,560,083    1.53    28.03     76.03     27.65    321,320   $848,627"
                       "  $       0   0   0    0     654.80   9,936.73\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
}

// Figures as the plant data give them for one pass from the design baseline.
struct ReferenceRow {
  // The rows below are filled by position, so this order must match theirs. Steam flow has no
  // member because it is the same 7560083 in all the rows compared.
  float intake_temp_f, gross_mwe, heat_rate, backpressure, cond_dt_f, cond_out_f, ocean_dt_f, discharge_gpm,
      value_per_day, gain_loss_per_day;
};

TEST(TableRow, IntakeSweepContainsTheReferenceRowsExactly) {
  // The money columns follow from the output at $54 a MWh for 24 hours. At 48 F the value is
  // 654.80493 x 1296 = 848627.2, and the gain is 0 because that is the baseline itself; at 29 F
  // the gain is (654.96466 - 654.80493) x 1296, about 207.01.
  const ReferenceRow reference[] = {
      {29, 654.96466f, 9934.307f, 1.0349162f, 28.031097f, 57.031097f, 27.64458f, 321319.78f, 848834.2f, 207.00879f},
      {48, 654.80493f, 9936.73f, 1.5271697f, 28.03468f, 76.03468f, 27.648048f, 321319.78f, 848627.2f, 0},
      {75, 635.7889f, 10233.931f, 3.0190473f, 28.460997f, 103.461f, 28.060669f, 321319.78f, 823982.4f, -24644.805f},
      {100, 702.5645f, 9261.241f, 5.4359794f, 26.963968f, 126.96397f, 26.611732f, 321319.78f, 910523.6f, 61896.418f},
  };
  CsvTable table = run_csv({"intake_temp_f=29:100:0.5"});
  // From 29 to 100 is 71 degrees, or 142 half-degree steps, and both ends are rows, which makes
  // 143. The check has to stop the test on failure because the rows are indexed below.
  ASSERT_EQ(table.rows.size(), 143u);
  for (const ReferenceRow& ref : reference) {
    SCOPED_TRACE(ref.intake_temp_f);
    // Two rows to a degree, counted from 29: 48 F is row 38, 75 F is row 92 and 100 F is row 142,
    // the last. The reference temperatures are whole degrees, so the conversion drops no fraction.
    // The alarm checks after the loop use 92 directly.
    std::size_t row = static_cast<std::size_t>((ref.intake_temp_f - 29) * 2);
    // Confirms that the computed index landed on the intended temperature before the other figures
    // are trusted to belong to it.
    EXPECT_EQ(hex(table.number(row, "intake_temp_f")), hex(ref.intake_temp_f));
    EXPECT_EQ(hex(table.number(row, "gross_mwe")), hex(ref.gross_mwe));
    EXPECT_EQ(hex(table.number(row, "gross_heat_rate")), hex(ref.heat_rate));
    EXPECT_EQ(hex(table.number(row, "steam_flow")), hex(7560083.0f));
    EXPECT_EQ(hex(table.number(row, "backpressure")), hex(ref.backpressure));
    EXPECT_EQ(hex(table.number(row, "cond_dt_f")), hex(ref.cond_dt_f));
    EXPECT_EQ(hex(table.number(row, "cond_out_f")), hex(ref.cond_out_f));
    EXPECT_EQ(hex(table.number(row, "ocean_dt_f")), hex(ref.ocean_dt_f));
    EXPECT_EQ(hex(table.number(row, "discharge_gpm")), hex(ref.discharge_gpm));
    EXPECT_EQ(hex(table.number(row, "value_per_day")), hex(ref.value_per_day));
    EXPECT_EQ(hex(table.number(row, "gain_loss_per_day")), hex(ref.gain_loss_per_day));
    // From 88 F up the backpressure correction has turned over.
    EXPECT_EQ(table.field(row, "status"), ref.intake_temp_f >= 88 ? "beyond fit" : "");
  }
  // Levels at 75 F: backpressure above the recommended value, outlet above
  // its permit limit.
  EXPECT_EQ(table.field(92, "bp_alarm"), "1");
  EXPECT_EQ(table.field(92, "dt_alarm"), "0");
  EXPECT_EQ(table.field(92, "temp_alarm"), "1");
}

TEST(TableRow, PointEqualsTheSimulatorsNextPassAtTheSameInputs) {
  // Any point: the cleanliness 0.6 row of the plant data, here compared with
  // the simulator's own sequence of passes rather than with figures.
  PlantState simulator = plant_after_first_pass();
  simulator.cleanliness = 0.6f;
  next_pass_before_trip(simulator);

  TableRequest request;
  request.point_inputs.push_back({find_operator_input("cleanliness"), 0.6f});
  TableRow row = solve_point(table_start_state(request), {});
  EXPECT_EQ(hex(figure(row, "gross_mwe")), hex(simulator.gross_mwe.value()));
  // The literal stands beside the simulator's figure because the table and the simulator could
  // change together and still agree with each other.
  EXPECT_EQ(hex(figure(row, "gross_mwe")), hex(647.25244f));
  // The plant's heat_rej is the field that the table prints as gross_heat_rate.
  EXPECT_EQ(hex(figure(row, "gross_heat_rate")), hex(simulator.heat_rej.value()));
  EXPECT_EQ(hex(figure(row, "gain_loss_per_day")), hex(simulator.gain_loss_per_day.value()));
  // Measured against the design output of 654.80493 MWe: (647.25244 - 654.80493) x 54 x 24 is
  // about -9788.03.
  EXPECT_EQ(hex(figure(row, "gain_loss_per_day")), hex(-9788.027f));
}

TEST(TableRow, TripShowsTheScreensZerosAndKeepsTheModelsFigures) {
  // An air leak of 6 in.Hg raises the design backpressure above the trip
  // value of 7 in.Hg.
  PlantState simulator = plant_after_first_pass();
  simulator.vacuum_loss_inhg = 6.0f;
  // From here on `model` holds the figures before the trip and `simulator` those after it; the
  // checks below draw on both, so the two must not be swapped.
  const PlantState model = next_pass_before_trip(simulator);
  // Establishes that the simulator really tripped; otherwise the comparisons below would say
  // nothing about trips.
  ASSERT_EQ(simulator.bp_alarm, Single(3.0f));
  ASSERT_EQ(simulator.gross_mwe, Single(0.0f));

  CsvTable table = run_csv({"vacuum_loss_inhg=6"});
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.field(0, "gross_mwe"), "0");
  EXPECT_EQ(table.field(0, "gross_heat_rate"), "0");
  EXPECT_EQ(hex(table.number(0, "model_gross_mwe")), hex(model.gross_mwe.value()));
  EXPECT_EQ(hex(table.number(0, "model_heat_rate")), hex(model.heat_rej.value()));
  EXPECT_EQ(hex(table.number(0, "value_per_day")), hex(simulator.value_per_day.value()));  // not zeroed
  EXPECT_EQ(table.field(0, "bp_alarm"), "3");
  // A point can have more than one remark; they are joined with a semicolon, the trip first.
  EXPECT_EQ(table.field(0, "status"), "tripped; beyond fit");
}

TEST(TableRow, FailedAndUnsettledPointsAreRowsAndTheTableGoesOn) {
  // The step equals the whole span, so the sweep has exactly two points: a flow that cannot be
  // computed and then the design flow, which shows that the failure does not stop the rows after
  // it.
  CsvTable flow = run_csv({"circ_gpm=50000:311000:261000"});
  ASSERT_EQ(flow.rows.size(), 2u);
  EXPECT_EQ(flow.field(0, "status"), "Unable to compute");
  // The failed row still names its input, so a reader can tell which point failed; its figures and
  // alarms are empty rather than 0, since 0 is what a trip shows.
  EXPECT_EQ(flow.field(0, "circ_gpm"), "50000");
  EXPECT_EQ(flow.field(0, "gross_mwe"), "");
  EXPECT_EQ(flow.field(0, "bp_alarm"), "");
  EXPECT_EQ(hex(flow.number(1, "gross_mwe")), hex(654.80493f));
  EXPECT_EQ(flow.field(1, "marginal_per_circ_gpm"), "");  // no neighbour to measure from

  CsvTable recirculation = run_csv({"recirc_frac=0.3:0.7:0.4"});
  ASSERT_EQ(recirculation.rows.size(), 2u);
  EXPECT_EQ(hex(recirculation.number(0, "gross_mwe")), hex(651.5264f));
  EXPECT_EQ(recirculation.field(0, "status"), "");
  EXPECT_EQ(recirculation.field(1, "status"), "not converged; beyond fit");
  EXPECT_NE(recirculation.field(1, "gross_mwe"), "");  // the last step's figures, as the screen shows them
  // The row before it has figures, and so does this one, but no marginal is taken from a point
  // that did not settle.
  EXPECT_EQ(recirculation.field(1, "marginal_per_recirc_frac"), "");

  RunResult text = run({"circ_gpm=50000:311000:261000"});
  // In text the failure message takes the place of the figures, right after the input column,
  // whereas a remark on a solved row follows its last figure.
  EXPECT_NE(text.out.find("\n  50,000  Unable to compute\n"), std::string::npos) << text.out;
  RunResult unsettled = run({"recirc_frac=0.7"});
  EXPECT_NE(unsettled.out.find("  not converged; beyond fit\n"), std::string::npos) << unsettled.out;
}

// The marginal is the change of the gain from the row before, per unit of
// the inner input: (219.111328 - 207.008789) / 0.5 = 24.2050781. In a grid
// it is measured within each outer value's block: a block's first row has
// none, rather than the step across the outer input.
TEST(TableRow, MarginalIsTheGainChangePerUnitAlongTheInnerSweep) {
  struct Row {
    std::string_view intake_temp_f, gain_loss_per_day, marginal;
  };
  const Row line_rows[] = {
      {"29", "207.008789", ""},
      {"29.5", "219.111328", "24.2050781"},
      {"30", "231.292969", "24.3632812"},  // (231.292969 - 219.111328) / 0.5
  };
  // Figures are compared as printed, with up to nine significant digits and trailing zeros
  // dropped, so 393.372070 reads 393.37207. Had the marginal run across the blocks, the second row
  // for 29 would carry a number.
  const Row grid_rows[] = {
      {"29", "392.660156", ""},             // cleanliness 0.8
      {"29.5", "393.37207", "1.42382812"},  // (393.37207 - 392.660156) / 0.5
      {"30", "393.292969", "-0.158203125"},
      {"29", "281.285156", ""},             // cleanliness 0.9
      {"29.5", "291.963867", "21.3574219"},
      {"30", "302.405273", "20.8828125"},
  };
  struct Case {
    std::string_view name;
    std::vector<std::string_view> args;
    std::vector<Row> rows;
  } cases[] = {
      {"a sweep", {"intake_temp_f=29:30:0.5"}, {std::begin(line_rows), std::end(line_rows)}},
      {"a grid", {"cleanliness=0.8:0.9:0.1", "intake_temp_f=29:30:0.5"}, {std::begin(grid_rows), std::end(grid_rows)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CsvTable table = run_csv(c.args);
    ASSERT_EQ(table.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      EXPECT_EQ(table.field(i, "intake_temp_f"), c.rows[i].intake_temp_f);
      EXPECT_EQ(table.field(i, "gain_loss_per_day"), c.rows[i].gain_loss_per_day);
      EXPECT_EQ(table.field(i, "marginal_per_intake_temp_f"), c.rows[i].marginal);
    }
  }
  // With two sweeps the first one given is the outer input and takes the first column; the second
  // is the inner one, which the marginal is named after.
  CsvTable grid = run_csv(cases[1].args);
  EXPECT_EQ(grid.header.at(0), "cleanliness");
  EXPECT_EQ(grid.header.at(1), "intake_temp_f");
  // The inner sweep runs through all its values before the outer one moves on, so three rows of
  // 0.8 come before three of 0.9.
  const std::string outer[] = {"0.8", "0.8", "0.8", "0.9", "0.9", "0.9"};
  for (std::size_t i = 0; i < std::size(outer); ++i) EXPECT_EQ(grid.field(i, "cleanliness"), outer[i]) << "row " << i + 1;
  RunResult text = run({"cleanliness=0.8:0.9:0.1", "intake_temp_f=29:30:0.5"});
  EXPECT_NE(text.out.find("\n\n       0.90           29.0"), std::string::npos) << text.out;  // blocks apart
}

TEST(TableRow, GivenBaselineIsCapturedAfterItsPassAsAlt1Would) {
  // A span of 27 in one step gives two rows: row 0 is the design intake of 48 F and row 1 is the
  // baseline's own 75 F, where the gain has to come out as 0.
  CsvTable at_baseline = run_csv({"intake_temp_f=48:75:27", "--baseline", "intake_temp_f=75"});
  ASSERT_EQ(at_baseline.rows.size(), 2u);
  EXPECT_EQ(at_baseline.field(1, "gain_loss_per_day"), "0");
  // The design point's 654.804932 MWe against the baseline's 635.788879, at
  // $54 a MWh for 24 hours: 19.016052 x 54 x 24.
  EXPECT_EQ(at_baseline.field(0, "gross_mwe"), "654.804932");
  EXPECT_EQ(at_baseline.field(1, "gross_mwe"), "635.788879");
  // The same amount as the loss at 75 F in the reference sweep, with the sign turned, because
  // point and baseline have changed places.
  EXPECT_EQ(hex(at_baseline.number(0, "gain_loss_per_day")), hex(24644.8047f));

  // A baseline pass that trips shows 0 MWe, and that is what Alt-1 takes.
  CsvTable tripped = run_csv({"--baseline", "vacuum_loss_inhg=6"});
  // Measured against 0 MWe, the whole value of the output counts as gain, so the two columns print
  // alike.
  EXPECT_EQ(tripped.field(0, "gain_loss_per_day"), tripped.field(0, "value_per_day"));
  RunResult text = run({"cleanliness=0.9", "--baseline", "vacuum_loss_inhg=6"});
  // Baseline inputs do not carry over to the points: the baseline line has an air leak of 6, yet
  // the fixed inputs list vacuum_loss_inhg as 0. Inputs that were not given appear there at their
  // design values.
  EXPECT_NE(text.out.find("Baseline: vacuum_loss_inhg 6; gross MWE 0.00 (tripped)\n"
                          "Fixed inputs: power_level 1, circ_gpm 311000, intake_temp_f 48, cleanliness 0.9, "
                          "recirc_frac 0.00001, hotwell_dev_f 1.5, vacuum_loss_inhg 0, price_per_mwh 54\n\n"),
            std::string::npos)
      << text.out;
}

// The price values the output without changing it: a point at another
// price has the design point's figures but its value and gain or loss per
// day, which are the model's at that price; the preamble says which price
// a table used, the design one included.
TEST(TableRow, PriceChangesTheValueOfTheOutputAndNothingElse) {
  CsvTable design = run_csv({"intake_temp_f=48:50:1"});
  CsvTable priced = run_csv({"price_per_mwh=61.5", "intake_temp_f=48:50:1"});
  ASSERT_EQ(priced.rows.size(), 3u);
  EXPECT_EQ(priced.header, design.header) << "a fixed price is no column";
  for (std::size_t i = 0; i < priced.rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    // A new plant for each row, so that no row starts from the state the previous one left behind.
    // The temperatures 48, 49 and 50 are exact as floats, which keeps the bitwise comparison fair.
    PlantState simulator = plant_after_first_pass();
    simulator.intake_temp_f = 48.0f + static_cast<float>(i);
    simulator.price_per_mwh = 61.5f;
    next_pass_before_trip(simulator);
    EXPECT_EQ(hex(priced.number(i, "value_per_day")), hex(simulator.value_per_day.value()));
    EXPECT_EQ(hex(priced.number(i, "gain_loss_per_day")), hex(simulator.gain_loss_per_day.value()));
    for (std::size_t column = 0; column < design.header.size(); ++column) {
      const std::string& name = design.header[column];
      // The marginal is skipped along with the two money columns because it is derived from the
      // gain and so moves with the price.
      if (name == "value_per_day" || name == "gain_loss_per_day" || name == "marginal_per_intake_temp_f") continue;
      // One index serves both tables because their headers were compared above.
      EXPECT_EQ(priced.rows[i][column], design.rows[i][column]) << name;
    }
  }
  EXPECT_NE(priced.field(1, "value_per_day"), design.field(1, "value_per_day"));

  // Price comes last among the fixed inputs, so the first two fragments can run to the blank line
  // that ends the preamble. In the third the price is swept, so it leaves that list and heads a
  // column instead.
  const struct {
    std::vector<std::string_view> args;
    std::string_view fixed;
  } preambles[] = {
      {{}, "vacuum_loss_inhg 0, price_per_mwh 54\n\n"},
      {{"price_per_mwh=61.5"}, "vacuum_loss_inhg 0, price_per_mwh 61.5\n\n"},
      {{"price_per_mwh=20:30:10"}, "hotwell_dev_f 1.5, vacuum_loss_inhg 0\n\nprice_per_mwh  Gross MWE"},
  };
  for (const auto& p : preambles) {
    SCOPED_TRACE(std::string(p.fixed));
    RunResult text = run(p.args);
    EXPECT_NE(text.out.find(p.fixed), std::string::npos) << text.out;
  }
}

// A swept price is a column of its own, and a changed price is a changed
// case at that price, with a difference in value and none in output; no
// key limit holds it.
TEST(TableRow, PriceMaySweepAndChangeAsAnInputDoes) {
  // The change is an amount added to each swept value, not a replacement: 20, 60 and 100 become
  // 0.5, 40.5 and 80.5.
  CsvTable swept = run_csv({"price_per_mwh=20:100:40", "--change", "price_per_mwh=-19.5"});
  ASSERT_EQ(swept.rows.size(), 3u);
  const std::string_view prices[] = {"20", "60", "100"}, changed[] = {"0.5", "40.5", "80.5"};
  for (std::size_t i = 0; i < swept.rows.size(); ++i) {
    SCOPED_TRACE(prices[i]);
    EXPECT_EQ(swept.field(i, "price_per_mwh"), prices[i]);
    EXPECT_EQ(swept.field(i, "changed_price_per_mwh"), changed[i]);
    EXPECT_EQ(swept.field(i, "delta_gross_mwe"), "0");
    PlantState given = plant_after_first_pass();
    // Read back from the printed field, so the simulator runs at the price the row shows.
    given.price_per_mwh = std::strtof(swept.field(i, "price_per_mwh").c_str(), nullptr);
    next_pass_before_trip(given);
    PlantState at_changed = plant_after_first_pass();
    // strtof needs a terminated string, which a view does not promise in general; these views
    // cover whole string literals, so the terminator is there.
    at_changed.price_per_mwh = std::strtof(changed[i].data(), nullptr);
    next_pass_before_trip(at_changed);
    EXPECT_EQ(hex(swept.number(i, "value_per_day")), hex(given.value_per_day.value()));
    // Subtracted in Extended and brought to a Single once at the end, because the comparison below
    // allows no difference in rounding.
    const Single delta = stored(Extended(at_changed.value_per_day) - Extended(given.value_per_day));
    EXPECT_EQ(hex(swept.number(i, "delta_value_per_day")), hex(delta.value()));
  }
  // The gain per unit of price is the output above the baseline's a day,
  // which at design is none.
  EXPECT_EQ(swept.field(1, "marginal_per_price_per_mwh"), "0");

  RunResult text = run({"price_per_mwh=20:100:40", "--change", "price_per_mwh=-19.5"});
  // The newline straight after -19.5 is the point of the match: a change to an input with key
  // limits has a note in brackets there.
  EXPECT_NE(text.out.find("\nChange: price_per_mwh -19.5\n"), std::string::npos) << "no key limit holds it\n" << text.out;
  EXPECT_NE(text.out.find("\n    $   20.00 "), std::string::npos) << text.out;
}

TEST(TableOutput, InputColumnsShowTheDigitsTheSweepWasTypedWith) {
  // A step typed as 0.0005 calls for four decimals, so the first value shows as 0.2500 although it
  // was typed 0.25. The step of 0.001 further down gives three. The cell is 11 characters wide
  // both times.
  RunResult r = run({"power_level=0.25:0.2505:0.0005"});
  EXPECT_NE(r.out.find("\n     0.2500 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n     0.2505 "), std::string::npos) << r.out;
  RunResult plain = run({"power_level=0.25:0.251:0.001"});
  EXPECT_NE(plain.out.find("\n      0.251 "), std::string::npos) << plain.out;
}

// The flow of 50000 that is merely a row when given as a point ends the command when given as a
// baseline, since no gain could then be measured. An option repeated with the same value, such as
// --jobs 2 twice, is refused just as a conflicting one is.
TEST(TableRun, BadArgumentsGiveOneLineExitTwoAndNoTable) {
  struct Case {
    std::vector<std::string_view> args;
    // Any part of the error line, so a case can pin just the words that matter to it.
    std::string_view message;
  };
  // Some cases turn on the arithmetic. Singles near 311000 lie 0.03125 apart, so adding 0.01
  // rounds back to the same value and the sweep would never advance. 0.200000003 is the single
  // nearest 0.2 at nine digits. 1e39 exceeds the largest single, about 3.4e38, and the sweep to
  // 3.5e38 exceeds it at its end. A grid counts the product of its sweeps: 1001 x 1000 = 1001000.
  const Case cases[] = {
      {{"pressure=1"}, "unknown input 'pressure'"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"power_level"}, "expected NAME=VALUE"},
      {{"power_level=abc"}, "'abc' is not a number"},
      {{"power_level=1.0x"}, "'1.0x' is not a number"},
      {{"power_level="}, "'' is not a number"},
      {{"power_level= 1"}, "' 1' is not a number"},
      {{"intake_temp_f=nan"}, "'nan' is not a number"},
      {{"intake_temp_f=inf"}, "'inf' is not a number"},
      {{"intake_temp_f=-infinity"}, "'-infinity' is not a number"},
      {{"circ_gpm=0x1p18"}, "'0x1p18' is not a number"},
      {{"circ_gpm=1e39"}, "'1e39' is beyond the range of a single"},
      {{"intake_temp_f=29:100:"}, "'' is not a number"},
      {{"intake_temp_f=29:100"}, "a sweep is NAME=FROM:TO:STEP"},
      {{"intake_temp_f=29:100:0.5:1"}, "a sweep is NAME=FROM:TO:STEP"},
      {{"intake_temp_f=29:100:0"}, "the step must not be 0"},
      {{"intake_temp_f=29:100:-0.5"}, "the step must be positive"},
      {{"intake_temp_f=100:29:0.5"}, "the step must be negative"},
      {{"power_level=1.1"}, "power_level must be from 0.25 to 1.05"},
      {{"power_level=0.2:1:0.1"}, "the point 0.200000003 is outside the limits"},
      {{"intake_temp_f=29:100.5:0.5"}, "the point 100.5 is outside the limits"},
      {{"intake_temp_f=28.5"}, "intake_temp_f must be from 29 to 100"},
      {{"cleanliness=0.3"}, "cleanliness must be from 0.4 to 1"},
      {{"recirc_frac=0"}, "recirc_frac must be above 0, up to 1"},
      {{"recirc_frac=0.5:1.01:0.01"}, "outside the limits"},
      {{"hotwell_dev_f=-1"}, "hotwell_dev_f must be 0 or above"},
      {{"vacuum_loss_inhg=-0.01"}, "vacuum_loss_inhg must be 0 or above"},
      {{"circ_gpm=0"}, "circ_gpm must be above 0"},
      {{"price_per_mwh=0"}, "price_per_mwh=0: price_per_mwh must be above 0"},
      {{"price_per_mwh=-1"}, "price_per_mwh must be above 0"},
      {{"price_per_mwh=nan"}, "'nan' is not a number"},
      {{"price_per_mwh=1e39"}, "'1e39' is beyond the range of a single"},
      {{"price_per_mwh=-10:10:5"}, "the point -10 is outside the limits: price_per_mwh must be above 0"},
      {{"--baseline", "price_per_mwh=60"},
       "price_per_mwh=60: a baseline is an output, which price_per_mwh does not change; set it for the points"},
      {{"--baseline", "power_level=0.9", "price_per_mwh=60"}, "a baseline is an output"},
      {{"price_per_mwh=10", "--change", "price_per_mwh=-10"},
       "the point: the change takes price_per_mwh to 0, which is not above 0"},
      {{"circ_gpm=3.3e38:3.5e38:1e37"}, "beyond the range of a single"},
      {{"circ_gpm=311000:311001:0.01"}, "the step is too small"},
      {{"intake_temp_f=30", "intake_temp_f=31"}, "intake_temp_f is given twice"},
      {{"intake_temp_f=30", "intake_temp_f=29:100:1"}, "intake_temp_f is given twice"},
      {{"intake_temp_f=29:100:1", "intake_temp_f=29:100:2"}, "intake_temp_f is swept twice"},
      {{"intake_temp_f=29:100:1", "power_level=0.5:1:0.1", "cleanliness=0.4:1:0.1"}, "at most two inputs can be swept"},
      {{"circ_gpm=1:2000000:1"}, "more than 1000000 points"},
      {{"circ_gpm=1:1001:1", "hotwell_dev_f=0:999:1"}, "the grid has 1001000 points, more than 1000000"},
      {{"--baseline"}, "--baseline must be followed by at least one NAME=VALUE"},
      {{"--baseline", "--csv", "power_level=1"}, "--baseline must be followed by at least one NAME=VALUE"},
      {{"--baseline", "intake_temp_f=29:100:1"}, "--baseline takes NAME=VALUE, not a sweep"},
      {{"--baseline", "cleanliness=0.9", "cleanliness=0.8"}, "cleanliness is given twice in the baseline"},
      {{"--baseline", "power_level=2"}, "power_level must be from 0.25 to 1.05"},
      {{"--baseline", "circ_gpm=50000"}, "the baseline inputs cannot be computed"},
      {{"--csv", "--csv"}, "--csv is given twice"},
      {{"--baseline", "power_level=1", "--baseline", "cleanliness=0.9"}, "--baseline is given twice"},
      {{"--plot", "a.svg", "--plot", "b.svg"}, "--plot is given twice"},
      {{"--plot", "a.svg", "--plot-figures", "gross_mwe", "--plot-figures", "backpressure"}, "--plot-figures is given twice"},
      {{"--plot", "chart.txt"}, "--plot chart.txt: a chart is written as .svg, .png or .pdf"},
      {{"--plot", "chart"}, "a chart is written as .svg, .png or .pdf"},
      {{"--plot", ".svg"}, "a chart is written as .svg, .png or .pdf"},
      {{"--series", ""}, "--series must be followed by a file name"},
      {{"--label", "time"}, "--label needs --series"},
      {{"--delimiter", ";"}, "--delimiter needs --series"},
      {{"--series", "-", "--delimiter", "ab"}, "'ab' is no separator"},
      {{"--series", "-", "--delimiter", "\""}, "cannot separate fields"},
      {{"--series", "-", "--label"}, "--label must be followed by the label column's name"},
      {{"--series"}, "--series must be followed by a file name"},
      {{"--series", "-", "--series", "-"}, "--series is given twice"},
      {{"--totals"}, "--totals needs --series"},
      {{"--jobs", "0"}, "--jobs: '0' is not a whole number from 1 to 1024"},
      {{"--jobs", "x"}, "--jobs: 'x' is not a whole number from 1 to 1024"},
      {{"--jobs", "1025"}, "'1025' is not a whole number"},
      {{"--jobs", "99999999999999999999"}, "'99999999999999999999' is not a whole number"},
      {{"--jobs", "-2"}, "'-2' is not a whole number"},
      {{"--jobs", "+2"}, "'+2' is not a whole number"},
      {{"--jobs", "2.0"}, "'2.0' is not a whole number"},
      {{"--jobs", " 2"}, "' 2' is not a whole number"},
      {{"--jobs", ""}, "'' is not a whole number"},
      {{"--jobs"}, "--jobs must be followed by a number of threads"},
      {{"--jobs", "2", "--jobs", "3"}, "--jobs is given twice"},
      {{"--jobs", "2", "--jobs", "2"}, "--jobs is given twice"},
      {{"--change", "circ_gpm=1", "--change", "circ_gpm=2"}, "circ_gpm is changed twice"},
      {{"--change", "circ_gpm=many"}, "'many' is not a number"},
      {{"--change", "circ=1"}, "unknown input 'circ'"},
      {{"--plot-figures", "gross_mwe"}, "--plot-figures needs --plot"},
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "gross_mwe,gain_loss"},
       "gross_mwe,gain_loss: 'gain_loss' is no figure of the table"},
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "intake_temp_f"},
       "'intake_temp_f' is no figure of the table"},  // an input, not a result
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "gross_mwe,"}, "'' is no figure of the table"},
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "gross_mwee"},
       "'gross_mwee' is no figure of the table; did you mean gross_mwe?"},
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "gross_mwe,gross_mwe"}, "gross_mwe is given twice"},
      {{"intake_temp_f=29:30:1", "--plot", "chart.svg", "--plot-figures", "gross_mwe,backpressure,cond_dt_f,steam_flow"},
       "a chart shows at most 3 figures"},
  };
  for (const Case& c : cases) {
    std::string args;
    for (std::string_view a : c.args) args += std::string(a) + " ";
    SCOPED_TRACE(args);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, table_status_bad_arguments);
    EXPECT_EQ(r.out, "");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(r.err.rfind("corvale-table: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The first newline must also be the last character. An empty text would satisfy this too,
    // since npos equals 0 - 1 in an unsigned size, so it is the prefix check above that rules that
    // out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  }
}

// A grid of an input far above the design shows the mask's overflow in
// its cells; the row stays aligned under its heading all the same.
TEST(TableOutput, TextCellsWiderThanTheirMaskWidenTheColumn) {
  RunResult r = run({"circ_gpm=1e9:2e9:1e9"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The widest cell, %1,000,000,000, has 14 characters, and the heading circ_gpm is padded to the
  // same 14. Discharge widens in the same way, while the columns between them keep their usual
  // widths.
  EXPECT_NE(r.out.find("\n      circ_gpm  Gross MWE   Gross HR  Steam flow  Backpr  Cond dT  Temp out  Ocean dT       Discharge"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n%1,000,000,000     655.52   9,925.97   7,560,083    0.43     0.01     48.01      0.01  %1,000,000,320"),
            std::string::npos)
      << r.out;
}

// Inputs print as the shortest decimal of their single, never as its nine
// digits or with an exponent, on CSV rows and in the preamble.
TEST(TableOutput, InputsAreTheShortestDecimalsOfTheirSingles) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view column;
    std::string_view first, second;
  };
  // Every case has two points, checked against `first` and `second`. The single nearest 0.6 would
  // be 0.600000024 at nine digits but has to print as 0.6. A typed -0 has to print as 0, and the
  // last case shows that 0.95 - 0.05 reads 0.9 in the changed column.
  const Case cases[] = {
      {{"cleanliness=0.6:0.7:0.1"}, "cleanliness", "0.6", "0.7"},
      {{"circ_gpm=100000:200000:100000"}, "circ_gpm", "100000", "200000"},
      {{"recirc_frac=0.00001:0.00002:0.00001"}, "recirc_frac", "0.00001", "0.00002"},
      {{"hotwell_dev_f=-0:1:1"}, "hotwell_dev_f", "0", "1"},
      {{"intake_temp_f=50:51:1", "--change", "cleanliness=-0.05"}, "changed_cleanliness", "0.9", "0.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    CsvTable t = run_csv(c.args);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.field(0, c.column), c.first);
    EXPECT_EQ(t.field(1, c.column), c.second);
  }
  RunResult text = run({"circ_gpm=100000", "hotwell_dev_f=-0", "--change", "recirc_frac=0.00001"});
  // The note goes with the input, not with a limit having been reached: 0.00001 + 0.00001 is well
  // inside the range. A positive change is printed with its sign.
  EXPECT_NE(text.out.find("Change: recirc_frac +0.00001 (held within the key limits)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("circ_gpm 100000, intake_temp_f 48, cleanliness 0.95, recirc_frac 0.00001, hotwell_dev_f 0,"),
            std::string::npos)
      << text.out;
}

// A change the key limits hold shows the value the changed case was
// solved at.
TEST(TableOutput, ChangedCaseShowsTheInputsItWasSolvedAt) {
  // Both intake values would pass the upper limit, 99 + 2 = 101 and 99.5 + 2 = 101.5, and are held
  // at 100, whereas 1 - 0.5 = 0.5 is within limits and stands. A value typed outside the limits is
  // refused instead, and so is a change that takes the price to 0.
  CsvTable t = run_csv({"intake_temp_f=99:99.5:0.5", "--change", "intake_temp_f=2", "--change", "power_level=-0.5"});
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.field(0, "changed_intake_temp_f"), "100");
  EXPECT_EQ(t.field(1, "changed_intake_temp_f"), "100");
  EXPECT_EQ(t.field(1, "changed_power_level"), "0.5");
  RunResult text = run({"intake_temp_f=99.5", "--change", "intake_temp_f=2"});
  EXPECT_NE(text.out.find("Chg intake_temp_f"), std::string::npos) << text.out;
  // The text table has to show the value held at the limit, not the sum 101.5.
  EXPECT_NE(text.out.find("           100.0 "), std::string::npos) << text.out;
}

TEST(TableRun, HelpPrintsTheUsageAndNothingElse) {
  // An intake of 1 F is below the limit of 29 and would be refused on its own, so this also shows
  // that --help wins over a bad argument elsewhere on the line.
  RunResult r = run({"intake_temp_f=1", "--help"});
  EXPECT_EQ(r.status, table_status_ok);
  EXPECT_EQ(r.out.rfind("Usage: corvale-table", 0), 0u);
  EXPECT_EQ(r.err, "");
  // Each input's line: its name, limits and the design value the reset stores.
  for (std::string_view line : {"  power_level       reactor power, fraction of rated  from 0.25 to 1.05       1\n",
                                "  recirc_frac       recirculated discharge fraction   above 0, up to 1        0.00001\n",
                                "  price_per_mwh     price of output, $/MWh            above 0, up to 1000000  54\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

TEST(TableRun, UnwritableOutputIsReported) {
  std::ostringstream out, err;
  // Set before the run, so everything written to `out` fails from the start; `err` is a separate
  // stream and can still carry the report.
  out.setstate(std::ios::badbit);
  std::vector<std::string_view> args;
  // No arguments make a valid request for the design point, so the status can come from the failed
  // writing alone. run_table is called directly because the test has to supply its own broken
  // stream.
  EXPECT_EQ(run_table(args, out, err), table_status_write_error);
  EXPECT_EQ(err.str(), "corvale-table: standard output: the table could not be written\n");
}

}  // namespace
}  // namespace corvale
