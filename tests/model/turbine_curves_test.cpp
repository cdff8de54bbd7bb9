/*
 * Evaluates the turbine curves and the steam flow at three power levels and compares every stored
 * result exactly. No backpressure correction is in these figures yet, so the design output is
 * 655.3144 MWe here and 654.80493 after a full pass.
 */
#include "model/turbine_curves.h"

#include <gtest/gtest.h>

#include "model/plant_host.h"
#include "tests/model/design_plant.h"

namespace corvale {
namespace {

TEST(TurbineCurves, GiveTheHeatBalanceValuesAcrossThePowerRange) {
  struct Case {
    float power;
    float hrc[5];
    float design_heat_rate, efficiency, gross_mwe, thermal_mw, heat_rej, steam_flow;
  };
  // The columns hang together: at full power 3415 / 9929.005 = 0.3439418 is the efficiency,
  // 655.3144 / 0.3439418 = 1905.306 the thermal power, and (1905.306 - 655.3144) * 3,415,000 the
  // heat rejection of about 4.2687e9.
  const Case cases[] = {
      {1.0f,
       {-0.8080597f, 3.0891953f, -3.622963f, 1.5978832f, -0.19734883f},
       9929.005f, 0.3439418f, 655.3144f, 1905.306f, 4268721408.0f, 7560083.0f},
      {0.25f,
       {-12.4701185f, -0.67731285f, 11.009377f, -4.152277f, 0.5327505f},
       12480.557f, 0.2736256f, 145.22815f, 530.75494f, 1316573952.0f, 1890021.0f},
      {1.05f,
       {1.0953135f, -1.1243145f, -0.31751034f, 0.5014699f, -0.071927115f},
       9866.964f, 0.34610444f, 686.99097f, 1984.9238f, 4432440832.0f, 7938087.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "power " << c.power);
    PlantState s = design_plant();
    s.power_level = c.power;
    CountingHost host;
    evaluate_turbine_curves(s, host);
    evaluate_steam_flow(s, host);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.hrc[k], Single(c.hrc[k])) << "hrc[" << k << "]";
    EXPECT_EQ(s.design_heat_rate, Single(c.design_heat_rate));
    EXPECT_EQ(s.efficiency, Single(c.efficiency));
    EXPECT_EQ(s.gross_mwe, Single(c.gross_mwe));
    EXPECT_EQ(s.thermal_mw, Single(c.thermal_mw));
    EXPECT_EQ(s.heat_rej, Single(c.heat_rej));
    EXPECT_EQ(s.steam_flow, Single(c.steam_flow));
    // Five correction coefficients, five further curve results and the steam flow.
    EXPECT_EQ(host.steps, 5 + 5 + 1) << "one polling point per stored value";
  }
}

}  // namespace
}  // namespace corvale
