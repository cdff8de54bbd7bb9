// Studies of a plant other than the built-in one (--plant, --set): the
// highest power keeps within the plant's own limit, a point is held to the
// plant's own key limits, and the preamble names the plant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/figures.h"
#include "table/common/result_places.h"
#include "table/study/plant_preamble.h"
#include "table/study/power_search.h"
#include "table/study/table_point.h"
#include "table/study/table_request.h"

namespace corvale {
namespace {

// Command-line words go through parse_table_args, and the result is compared with a plain answer:
// a downward scan of powers, an expected refusal or a preamble line. In the power test one start
// state per plant goes to both PowerSearcher and the scan; the searcher reads the request's
// limits, while the scan takes its outlet limit as a bare number, so the two reach their answers
// separately.
constexpr const OperatorInput& power = operator_input_named("power_level");
constexpr const OperatorInput& intake = operator_input_named("intake_temp_f");
constexpr std::size_t cond_out_place = result_index("cond_out_f");

// The highest of every candidate power, from the point's own down, whose
// pass converged, did not trip and left the outlet at or below `outlet_f`.
float scanned_max_power(const PlantState& start, float intake_temp_f, float outlet_f) {
  // Going down in thousandths, 1.000 to 0.250, makes the first power that passes the highest. The
  // start at 1000 fits only points whose own power is 1.0.
  for (int k = 1000; k >= 250; --k) {
    const std::vector<InputSetting> at = {{&intake, intake_temp_f}, {&power, power_candidate(k)}};
    const TableRow row = solve_point(start, at);
    if (row.status == PointStatus::settled && row.figures[bp_alarm_place] < 3 && row.figures[cond_out_place] <= outlet_f)
      return power_candidate(k);
  }
  // The lowest candidate is also the answer when no power passes, so this return value alone does
  // not tell the two cases apart.
  return power_candidate(250);
}

TEST(PlantStudy, HighestPowerWithAChangedOutletLimitIsTheScansAtThatLimit) {
  std::vector<std::string_view> args = {"--set", "limits.outlet_f=100", "--max-power", "--limits", "outlet"};
  const TableRequest changed = parse_table_args(args);
  // Dropping the first two words, --set and its value, leaves the same study on the built-in
  // plant. It must come after the first parse, which needs them.
  args.erase(args.begin(), args.begin() + 2);
  const TableRequest built_in = parse_table_args(args);
  const PlantState start = table_start_state(changed);
  const PlantState built_in_start = table_start_state(built_in);
  int derated_further = 0;
  for (const float intake_temp_f : {68.0f, 71.5f, 72.0f, 73.5f, 74.0f, 75.0f}) {
    SCOPED_TRACE(intake_temp_f);
    const std::vector<InputSetting> point = {{&intake, intake_temp_f}};
    // Separate memories keep an answer found for one plant from being given for the other.
    SearchMemory memory, built_in_memory;
    const float found = PowerSearcher(start, changed.limits, memory).find(point).max_power_level;
    EXPECT_EQ(found, scanned_max_power(start, intake_temp_f, 100));
    const float built_in_found = PowerSearcher(built_in_start, built_in.limits, built_in_memory).find(point).max_power_level;
    EXPECT_EQ(built_in_found, scanned_max_power(built_in_start, intake_temp_f, 102));
    // Strictly lower counts: at a cool intake both limits may allow the same power, so at least
    // four of the six must differ, not all.
    if (found < built_in_found) ++derated_further;
  }
  EXPECT_GE(derated_further, 4) << "the lower limit binds at the warmer intakes";
}

TEST(PlantStudy, InputsAreHeldToThePlantsKeyLimits) {
  const struct {
    std::vector<std::string_view> args;
    std::string refusal;  // empty: taken
  } cases[] = {
      {{"intake_temp_f=104"}, "intake_temp_f=104: intake_temp_f must be from 29 to 100"},
      {{"--set", "keys.intake_temp_f_highest=105", "intake_temp_f=104"}, ""},
      {{"intake_temp_f=60:104:4", "--set=keys.intake_temp_f_highest=105"}, ""},
      {{"--set", "keys.power_level_lowest=0.5", "power_level=0.4"}, "power_level=0.4: power_level must be from 0.5 to 1.05"},
      {{"--set", "keys.power_level_highest=0.9"},
       "--set keys.power_level_highest=0.9: design.power_level must be from 0.25 to 0.9"},
      {{"--plant"}, "--plant must be followed by a file name"},
      {{"--plant", "a.toml", "--plant", "b.toml"}, "/"},  // any refusal: the second file is not the plant
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Stays empty when the parse throws nothing, so accepted arguments match a case whose refusal
    // is empty.
    std::string refusal;
    try {
      parse_table_args(c.args);
    } catch (const TableUsageError& e) {
      refusal = e.what();
    }
    if (c.refusal == "/")
      EXPECT_FALSE(refusal.empty());
    else
      EXPECT_EQ(refusal, c.refusal);
  }
}

TEST(PlantStudy, PreambleNamesThePlantFileAndTheNumbersSet) {
  const struct {
    std::vector<std::string_view> args;
    std::string line;
  } cases[] = {
      {{}, ""},
      {{"--set", "limits.outlet_f=100"}, "Plant: built-in, set limits.outlet_f=100\n"},
      {{"--plant", CORVALE_SOURCE_DIR "/plants/corvale.toml", "--set", "limits.outlet_f=100", "--set=fit.tolerance_pct=0.2"},
       "Plant: " CORVALE_SOURCE_DIR "/plants/corvale.toml, set limits.outlet_f=100, fit.tolerance_pct=0.2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The third case mixes "--set x" with "--set=x" and expects both settings on one line, in the
    // order given.
    EXPECT_EQ(plant_preamble(parse_table_args(c.args)), c.line);
  }
}

}  // namespace
}  // namespace corvale
