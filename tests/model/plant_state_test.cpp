/*
 * Checks the two functions that fill a PlantState from the built-in plant: the design reset and
 * the loading of curve constants. Each test runs one of them on its own state with a host that
 * records or counts its calls, then compares the stored values with exact singles. The host's
 * calls are compared too, so the number of steps is fixed along with the values.
 */
#include "model/plant_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/plant_host.h"

namespace corvale {
namespace {

// Records every host call in order.
struct RecordingHost final : PlantHost {
  std::vector<std::string> calls;
  void step() override { calls.push_back("step"); }
  void locate(int row, int col) override { calls.push_back("locate " + std::to_string(row) + "," + std::to_string(col)); }
  void write_text(std::string_view text) override { calls.push_back("write '" + std::string(text) + "'"); }
  void clear_screen() override { calls.push_back("clear"); }
};

TEST(DesignReset, RestoresDesignValuesThenClearsTheScreen) {
  PlantState s;
  // The first four values set here must be overwritten by the reset, the last three must survive
  // it.
  s.power_level = 0.5f;
  s.baseline_mwe = 600;
  s.baseline_set = 1;
  s.bp_alarm = 3;
  s.dt_alarm = 1;
  s.temp_alarm = 1;
  s.gross_mwe = 650;
  RecordingHost host;
  reset_design_parameters(s, builtin_plant, host);

  EXPECT_EQ(s.power_level, Single(1.0f));
  EXPECT_EQ(single_bits(s.circ_gpm), single_bits(311000.0f));
  EXPECT_EQ(s.recirc_frac, Single(9.9999997E-6f));
  EXPECT_EQ(s.cleanliness, Single(0.95f));
  EXPECT_EQ(s.intake_temp_f, Single(48.0f));
  EXPECT_EQ(s.service_gpm, Single(10323.0f));
  EXPECT_EQ(s.service_rise_f, Single(16.0f));
  EXPECT_EQ(s.hotwell_dev_f, Single(1.5f));
  EXPECT_EQ(s.vacuum_loss_inhg, Single(0.0f));
  EXPECT_EQ(s.price_per_mwh, Single(54.0f));
  EXPECT_EQ(s.baseline_mwe, Single(0.0f));
  EXPECT_EQ(s.baseline_set, Single(0.0f));
  EXPECT_EQ(s.bp_alarm, Single(0.0f));
  // The permit alarms keep their values until the next evaluation, and a
  // pass's results stay as they were.
  EXPECT_EQ(s.dt_alarm, Single(1.0f));
  EXPECT_EQ(s.temp_alarm, Single(1.0f));
  EXPECT_EQ(s.gross_mwe, Single(650.0f));

  // The call list is compared whole, so a step after the clear, or a clear between two
  // assignments, fails as well.
  std::vector<std::string> expected(14, "step");
  expected.push_back("clear");
  EXPECT_EQ(host.calls, expected) << "13 assignments, then the clearing as a step of its own";
}

TEST(CurveConstants, HoldTheDataSheetValuesAsSingles) {
  PlantState s;
  CountingHost host;
  load_curve_constants(s, builtin_plant, host);
  // 39 steps in all, so one added or dropped fails here even if every value checked below is still
  // right.
  EXPECT_EQ(host.steps, 7 + 32);
  EXPECT_EQ(single_bits(s.ntu_k6), single_bits(400000.0f));
  EXPECT_EQ(s.ntu_k1, Single(0.0734f));
  EXPECT_EQ(s.ntu_k7, Single(0.875f));
  EXPECT_EQ(s.hrc_curves[0].c2, Single(-622.796875f));
  EXPECT_EQ(s.heat_rate_curve.c0, Single(16103.994140625f));
  EXPECT_EQ(s.steam_flow_curve.c1, Single(7560091.5f));
  EXPECT_EQ(s.steam_flow_curve.c3, Single(5.1537091f));
  EXPECT_EQ(s.mwe_curve.c3, Single(-7.259734f));
}

}  // namespace
}  // namespace corvale
