#include "simulator/main_screen.h"

#include "tests/simulator/console_fixture.h"

namespace corvale::headless {
namespace {

const std::string blank_alarm(37, ' ');

struct MainScreen : ConsoleTest {
  void SetUp() override {
    start_up();
    ASSERT_EQ(run([&] { passes(2); }), 0) << "the design passes ended the run";
  }
  // Draws once more with the plant as the test left it.
  void draw() { run([&] { draw_main_screen(p); }); }
  std::uint8_t attr(int row, int col) { return page(0)[cell_index(row, col)].attr; }
};

TEST_F(MainScreen, DesignScreenShowsEveryItemInPlaceAndInItsColour) {
  ASSERT_EQ(padded(design_screen).size(), 25u * 81u);
  EXPECT_EQ(page_text(page(0)), padded(design_screen));
  EXPECT_EQ(page_colors(page(0)), padded(design_colors));
  // The last alarm line's colour stays in force into the next pass.
  EXPECT_EQ(console.screen.color, 0x07);
  EXPECT_EQ(console.screen.row, 24);
  EXPECT_EQ(console.screen.col, 77);
}

TEST_F(MainScreen, FirstPassShowsTheGainAgainstTheZeroBaselineItCaptures) {
  start_up();
  run([&] { passes(1); });
  EXPECT_EQ(text_at(page(0), 21, 40, 35), "Gain or loss per day      $ 848,627");
  EXPECT_EQ(p.plant.baseline_set, 1);
}

TEST_F(MainScreen, BackpressureLevelColoursTheValueAndChoosesTheLine) {
  struct Case {
    int level;
    std::uint8_t attr;
    const char* line;
  } cases[] = {
      {0, 0x07, "                                     "},
      {1, 0x0E, "Recommemded condenser in.Hg exceeded."},
      {2, 0x0C, "Condenser high back pressure alarm.  "},
      {3, 0x8C, "Reactor SCRAM on condenser pressure. "},
      {0, 0x07, "                                     "},  // a cleared alarm is blanked
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    p.plant.bp_alarm = static_cast<float>(k.level);
    draw();
    for (int col = 70; col <= 74; ++col) EXPECT_EQ(attr(11, col), k.attr);
    EXPECT_EQ(text_at(page(0), 11, 70, 5), " 1.53");
    EXPECT_EQ(text_at(page(0), 22, 40, 37), k.line);
    for (int col = 40; col <= 76; ++col) EXPECT_EQ(attr(22, col), k.attr);
    EXPECT_EQ(attr(12, 45), 0x07) << "light grey again after the value";
  }
}

TEST_F(MainScreen, TripShowsNoOutputOrHeatRateButKeepsTheDayFigures) {
  p.plant.bp_alarm = 3;
  draw();
  EXPECT_EQ(p.plant.gross_mwe, 0);
  EXPECT_EQ(p.plant.heat_rej, 0);
  EXPECT_EQ(text_at(page(0), 6, 45, 30), "Gross MWE                 0.00");
  EXPECT_EQ(text_at(page(0), 7, 45, 30), "Gross HR (btu/kwhr)       0.00");
  EXPECT_EQ(text_at(page(0), 8, 66, 9), "7,560,083");
  EXPECT_EQ(text_at(page(0), 20, 67, 8), "$848,627");
  EXPECT_EQ(text_at(page(0), 21, 66, 9), "$       0");
}

TEST_F(MainScreen, BaselineCapturedBetweenTheTripStepAndTheNextSolutionIsZero) {
  p.plant.bp_alarm = 3;
  script({{[&] { return p.plant.gross_mwe == 0; }, [&] { console.keyboard.press(alt_key(alt::digit_1)); }}});
  draw();
  EXPECT_TRUE(script_done());
  EXPECT_EQ(p.plant.baseline_mwe, 0);
  EXPECT_EQ(p.plant.baseline_set, 1);
}

TEST_F(MainScreen, PermitAlarmsColourOnlyTheirOwnValueAndLine) {
  struct Case {
    int dt_alarm, temp_alarm;
    std::uint8_t dt_attr, temp_attr;
    const char* dt_line;
    const char* temp_line;
  } cases[] = {
      {1, 0, 0x0E, 0x07, "NPDES condenser delta temp' exceeded.", "                                     "},
      {0, 1, 0x07, 0x0E, "                                     ", "NPDES discharge temp' limit exceeded."},
      {1, 1, 0x0E, 0x0E, "NPDES condenser delta temp' exceeded.", "NPDES discharge temp' limit exceeded."},
      {0, 0, 0x07, 0x07, "                                     ", "                                     "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "dt " << k.dt_alarm << " temp " << k.temp_alarm);
    p.plant.dt_alarm = static_cast<float>(k.dt_alarm);
    p.plant.temp_alarm = static_cast<float>(k.temp_alarm);
    draw();
    EXPECT_EQ(attr(12, 70), k.dt_attr);
    EXPECT_EQ(attr(13, 69), k.temp_attr);
    EXPECT_EQ(attr(17, 69), 0x07) << "the ocean delta-T is never coloured";
    EXPECT_EQ(attr(11, 70), 0x07);
    EXPECT_EQ(text_at(page(0), 22, 40, 37), blank_alarm);
    EXPECT_EQ(text_at(page(0), 23, 40, 37), k.dt_line);
    EXPECT_EQ(attr(23, 40), k.dt_attr);
    EXPECT_EQ(text_at(page(0), 24, 40, 37), k.temp_line);
    EXPECT_EQ(attr(24, 40), k.temp_attr);
    EXPECT_EQ(console.screen.color, k.temp_attr) << "the last line's colour stays in force";
  }
}

TEST_F(MainScreen, IterationLimitIsNotedOnRowTwoUntilAPassConverges) {
  p.plant.not_converged = 1;
  draw();
  EXPECT_EQ(text_at(page(0), 2, 1, 80),
            std::string(20, ' ') + "Solution not converged: iteration limit" + std::string(21, ' '));
  EXPECT_EQ(attr(2, 21), 0x0C);
  EXPECT_EQ(console.screen.color, 0x07) << "the colour leaving the pass is the last line's";
  p.plant.not_converged = 0;
  draw();
  EXPECT_EQ(page_text(page(0)), padded(design_screen));
}

// Row 2 as the pass leaves it: the fit note on the figures a converged pass
// solved, judged before the trip display zeroes the output shown; the
// iteration note over it whatever the point; blanks within the fit. The
// figures are the model's either way.
TEST_F(MainScreen, RowTwoNotesAPointBeyondTheFitUnlessThePassDidNotConverge) {
  const std::string blank(39, ' ');
  const std::string beyond = "Beyond the model's fit: figures suspect";
  const std::string unsettled = "Solution not converged: iteration limit";
  struct Setting {
    Single PlantState::*input;
    float value;
  };
  const struct Case {
    const char* name;
    std::vector<Setting> inputs;  // set on the design inputs
    bool is_marked_not_converged;
    const std::string& note;
    char color;        // PC colour of the note's cells, as page_colors writes it
    const char* gain;  // gain or loss per day as shown
  } cases[] = {
      {"intake 100 F", {{&PlantState::intake_temp_f, 100}}, false, beyond, 'E', "$  61,896"},
      {"intake 87.5 F, the first key step past the fit", {{&PlantState::intake_temp_f, 87.5}}, false, beyond, 'E',
       "$ -41,429"},
      {"intake 87 F, within the fit", {{&PlantState::intake_temp_f, 87}}, false, blank, 'C', "$ -41,902"},
      {"a trip at a quarter of rated power, within the fit",
       {{&PlantState::power_level, 0.25}, {&PlantState::vacuum_loss_inhg, 6.5}}, false, blank, 'C', "$-812,688"},
      {"intake 100 F, not converged", {{&PlantState::intake_temp_f, 100}}, true, unsettled, 'C', "$  61,896"},
      {"design, not converged", {}, true, unsettled, 'C', "$       0"},
      {"design", {}, false, blank, 'C', "$       0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    start_up();
    ASSERT_EQ(run([&] { passes(2); }), 0);
    for (const Setting& setting : k.inputs) p.plant.*setting.input = Single(setting.value);
    ASSERT_EQ(run([&] { passes(1); }), 0);
    // Only the mark is drawn again without solving: a tripped plant drawn
    // without its pass would be judged on the output the trip zeroed.
    if (k.is_marked_not_converged) {
      p.plant.not_converged = 1;
      draw();
    }
    EXPECT_EQ(text_at(page(0), 2, 1, 80), std::string(20, ' ') + k.note + std::string(21, ' '));
    EXPECT_EQ(page_colors(page(0)).substr(81, 80), std::string(20, '7') + std::string(39, k.color) + std::string(21, '7'));
    EXPECT_EQ(text_at(page(0), 21, 66, 9), k.gain);
  }
}

// Each placement, colour selection, test, assignment and write is a step
// with its polling point; a label and its value on the right are one write.
TEST_F(MainScreen, EveryStepOfTheDrawingBeginsWithOnePollingPoint) {
  // Row-2 note 5 (placement, two tests, colour, write), placements 34,
  // colour selections 39, writes 58, backpressure colour tests 3, flag
  // colours 2 x 2, trip test 1, alarm lines 6 + 4 + 4.
  EXPECT_EQ(count_polling_points([&] { draw_main_screen(p); }), 158);
  // A trip adds the colour selection of the value and the two zeroings.
  p.plant.bp_alarm = 3;
  EXPECT_EQ(count_polling_points([&] { draw_main_screen(p); }), 161);
  // A pass that did not converge has its note without the fit's test.
  p.plant.not_converged = 1;
  EXPECT_EQ(count_polling_points([&] { draw_main_screen(p); }), 160);
}

TEST_F(MainScreen, ClearingBetweenAPlacementAndItsWriteSendsTheWritesToTheTopLeft) {
  // Alt-R is served at the write of "Steam Plant:", just after its placement.
  script({{[&] { return console.screen.row == 23 && console.screen.col == 20; },
           [&] { console.keyboard.press(alt_key(alt::r)); }}});
  run([&] { passes(1); });
  ASSERT_TRUE(script_done());
  EXPECT_EQ(text_at(page(0), 1, 1, 13), "Steam Plant: ");
  EXPECT_EQ(text_at(page(0), 5, 1, 80), std::string(80, ' ')) << "the items drawn before are cleared";
  EXPECT_EQ(text_at(page(0), 6, 45, 30), "Gross MWE               654.80") << "the next placement puts it right";
  // Leftovers stay until the screen is cleared again; Alt-R then leaves
  // only what the drawing puts there.
  run([&] { passes(1); });
  EXPECT_EQ(text_at(page(0), 1, 1, 9), "Stea=====");
  console.keyboard.press(alt_key(alt::r));
  run([&] { passes(1); });
  EXPECT_EQ(page_text(page(0)), padded(design_screen));
}

}  // namespace
}  // namespace corvale::headless
