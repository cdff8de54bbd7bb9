/*
 * Drives the simulator's key commands through a headless console and checks what each press does
 * to the plant, the traps and the screen. Presses go into the keyboard and take effect when the
 * console polls its traps; passes of the program then redraw the page that the screen tests read
 * back. Step results are compared as exact singles, because repeated additions drift and the keys'
 * limits depend on that drift. Tests that need the exit path or whole passes go through the
 * guarded run.
 */
#include "simulator/key_commands.h"

#include <bit>
#include <cstdio>

#include "tests/simulator/console_fixture.h"
#include "tests/test_support.h"

namespace corvale::headless {
namespace {

using test::hex;

struct KeyCommands : ConsoleTest {
  void SetUp() override { start_up(); }
  // One press, served at once.
  void press(KeyPress key, int times = 1) {
    // Polling after each press makes every press a step of its own, so n presses give n steps.
    for (int i = 0; i < times; ++i) {
      console.keyboard.press(key);
      console.poll_traps();
    }
  }
};

TEST_F(KeyCommands, StepKeysStepInSinglePrecisionAndStopStrictlyAtTheirLimits) {
  struct Case {
    const char* name;
    KeyPress key;
    Single PlantState::*field;
    float start;
    int presses;
    float expected;
  } cases[] = {
      {"F1 at the floor", fkey(1), &PlantState::power_level, 0.25f, 1, 0.25f},
      {"F1 just above the floor", fkey(1), &PlantState::power_level, 0.2505f, 1, 0.25f},
      {"F2 at the ceiling", fkey(2), &PlantState::power_level, 1.05f, 1, 1.05f},
      {"F2 just below the ceiling", fkey(2), &PlantState::power_level, 1.0495f, 1, 1.05f},
      {"F2 49 presses from design", fkey(2), &PlantState::power_level, 1.0f, 49, 0x1.0c8b6ap+0f},  // 1.0490023
      {"F2 50 presses from design", fkey(2), &PlantState::power_level, 1.0f, 50, 1.05f},
      {"F3 one step", fkey(3), &PlantState::circ_gpm, 311000, 1, 307890},
      {"F5 at 29", fkey(5), &PlantState::intake_temp_f, 29, 1, 29},
      {"F5 from design", fkey(5), &PlantState::intake_temp_f, 48, 3, 46.5f},
      {"F6 at 100", fkey(6), &PlantState::intake_temp_f, 100, 1, 100},
      {"F6 from design", fkey(6), &PlantState::intake_temp_f, 48, 3, 49.5f},
      {"F7 at the floor", fkey(7), &PlantState::cleanliness, 0.4f, 1, 0.4f},
      {"F7 just above the floor", fkey(7), &PlantState::cleanliness, 0.405f, 1, 0.4f},
      {"F8 five presses from design", fkey(8), &PlantState::cleanliness, 0.95f, 5, 0x1.fffffep-1f},  // 0.99999994
      {"F8 six presses from design", fkey(8), &PlantState::cleanliness, 0.95f, 6, 1},
      {"F8 seven presses from design", fkey(8), &PlantState::cleanliness, 0.95f, 7, 1},
      {"F9 at the floor", fkey(9), &PlantState::recirc_frac, 0.00001f, 1, 0.00001f},
      {"F9 at 0.01", fkey(9), &PlantState::recirc_frac, 0.01f, 1, 0.00001f},
      {"F10 from the floor", fkey(10), &PlantState::recirc_frac, 0.00001f, 1, 0x1.4801f6p-7f},  // 0.01001
      {"F10 at 1", fkey(10), &PlantState::recirc_frac, 1, 1, 1},
      {"Alt-2 at 0", alt_key(alt::digit_2), &PlantState::hotwell_dev_f, 0, 1, 0},
      {"Alt-2 below 0", alt_key(alt::digit_2), &PlantState::hotwell_dev_f, 0.05f, 1, 0},
      {"Alt-3 from design", alt_key(alt::digit_3), &PlantState::hotwell_dev_f, 1.5f, 1, 0x1.99999ap+0f},  // 1.6
      {"Alt-3 without bound", alt_key(alt::digit_3), &PlantState::hotwell_dev_f, 1000, 1, 1000.1f},
      {"Alt-4 three presses", alt_key(alt::digit_4), &PlantState::vacuum_loss_inhg, 0, 3, 0x1.eb851ep-6f},  // 0.03
      {"Alt-4 without bound", alt_key(alt::digit_4), &PlantState::vacuum_loss_inhg, 50, 1, 50.01f},
      {"Alt-5 at 0", alt_key(alt::digit_5), &PlantState::vacuum_loss_inhg, 0, 1, 0},
      {"Alt-5 from 0.03", alt_key(alt::digit_5), &PlantState::vacuum_loss_inhg, 0.03f, 1, 0x1.47ae14p-6f},  // 0.02
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Only the field under test is set. The other values carry over from earlier cases, so a case
    // must not depend on them.
    p.plant.*k.field = k.start;
    press(k.key, k.presses);
    float got = (p.plant.*k.field).value();
    // Comparing bits also tells -0 from 0, which matters for the keys that stop at 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(k.expected))
        << hex(got) << " != " << hex(k.expected);
  }
}

// A plant's own steps and key limits: the keys step and stop by them, and
// Alt-C restores its design values.
TEST_F(KeyCommands, StepKeysStepAndStopByThePlantsStepsAndLimits) {
  struct Case {
    const char* name;
    void (*change)(PlantData&);
    KeyPress key;
    Single PlantState::*field;
    int presses;
    float expected;
    float design;  // after Alt-C
  } cases[] = {
      {"F6 by 1 F", [](PlantData& d) { d.keys.intake_temp_f_step = 1; }, fkey(6), &PlantState::intake_temp_f, 3, 51, 48},
      {"F6 up to 50 F", [](PlantData& d) { d.limits.inputs[2].highest = 50; }, fkey(6), &PlantState::intake_temp_f, 5,
       50, 48},
      {"F1 down to 0.999",
       [](PlantData& d) {
         d.keys.power_level_step = 0.0005f;
         // The bound and the value stored below it are separate fields, so both move together.
         // Three steps of 0.0005 from 1 would reach 0.9985, and the key stores 0.999.
         d.limits.inputs[0].lowest = d.limits.inputs[0].key_floor = 0.999f;
       },
       fkey(1), &PlantState::power_level, 3, 0.999f, 1},
      {"F4 by 2%", [](PlantData& d) { d.keys.circ_gpm_up_factor = 1.02f; }, fkey(4), &PlantState::circ_gpm, 1, 317220,
       311000},
      {"F9 to its floor",
       [](PlantData& d) {
         // The design value is raised above the new floor so that F9 has room to move: 0.005 less
         // a step of 0.01 falls below 0 and is stored as 0.002. Alt-C must then bring back 0.005.
         d.design.recirc_frac = 0.005f;
         d.limits.inputs[4].key_floor = 0.002f;
       },
       fkey(9), &PlantState::recirc_frac, 1, 0.002f, 0.005f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Fresh data keeps one case's change out of the next. The change has to come before start_up,
    // which copies the design values into the plant state.
    p.plant_data = PlantData{};
    k.change(p.plant_data);
    start_up();
    press(k.key, k.presses);
    EXPECT_EQ((p.plant.*k.field).value(), k.expected);
    press(alt_key(alt::key_c));
    EXPECT_EQ((p.plant.*k.field).value(), k.design);
  }
}

// The two factors are not inverses of each other: 311000 x 0.99 = 307890, and 307890 x 1.01 =
// 310968.9.
TEST_F(KeyCommands, CirculatingFlowDownThenUpDoesNotComeBack) {
  press(fkey(3));
  press(fkey(4));
  EXPECT_EQ(p.plant.circ_gpm, 0x1.2fae3ap+18f) << hex(p.plant.circ_gpm.value());  // 310968.9, 0.9999 x 311000
}

TEST_F(KeyCommands, PowerStepDueWithResetStepsFromTheRestoredDesignValue) {
  // Thirty steps down leave the power near 0.97, so an F2 that read it before the reset would end
  // near 0.971 instead of 1.001.
  press(fkey(1), 30);
  press(fkey(3));
  press(fkey(6));
  // Both due at one polling point: F2 starts first, Alt-C runs at F2's
  // first polling point, then F2 adds its step.
  console.keyboard.press(alt_key(alt::c));
  // Pressed second but started first, because the lowest trap number due at a polling point is
  // served first.
  console.keyboard.press(fkey(2));
  console.poll_traps();
  EXPECT_EQ(std::bit_cast<std::uint32_t>(p.plant.power_level.value()), 0x3f8020c5u)  // 1.0010000467
      << hex(p.plant.power_level.value());
  EXPECT_EQ(p.plant.circ_gpm, 311000);
  EXPECT_EQ(p.plant.intake_temp_f, 48);
  EXPECT_EQ(p.plant.baseline_set, 0);
}

TEST_F(KeyCommands, EachAltKeyIsItsOwnTrapWhateverTheLockKeys) {
  for (const KeyCommand& k : key_commands()) {
    if (k.scan_code == 0) continue;  // F1 to F10
    SCOPED_TRACE(k.name);
    start_up();
    // With Shift or Ctrl added the key is not trapped and goes the ordinary way.
    console.keyboard.press({k.scan_code, key_flag::alt | key_flag::left_shift, 0});
    console.keyboard.press({k.scan_code, key_flag::alt | key_flag::ctrl, 0});
    EXPECT_FALSE(console.keyboard.is_pending(k.trap));
    // An untrapped key reads as two characters, a NUL and the scan code. The string is built from
    // a character list because a literal converted from a pointer would end at the NUL.
    EXPECT_EQ(console.poll_key(), std::string({'\0', static_cast<char>(k.scan_code)}));
    EXPECT_EQ(console.poll_key(), std::string({'\0', static_cast<char>(k.scan_code)}));
    console.keyboard.press({k.scan_code, key_flag::alt | key_flag::locks, 0});
    EXPECT_TRUE(console.keyboard.is_pending(k.trap));
    // The press must not have reached a second trap, so all the others are checked, F1 to F10
    // included.
    for (int t = 1; t <= trap_count; ++t) {
      if (t != k.trap) {
        EXPECT_FALSE(console.keyboard.is_pending(t)) << "trap " << t;
      }
    }
  }
}

TEST_F(KeyCommands, ArmingBindsEveryActionBeforeEnablingAnyTrap) {
  // SetUp has already armed the keys. Starting the console again drops those bindings, so the
  // first polling point can expect none.
  console.start_console();
  std::vector<std::pair<int, int>> seen;  // traps bound and enabled at each polling point
  auto count = [&] {
    int bound = 0, enabled = 0;
    for (const KeyCommand& k : key_commands()) {
      bound += static_cast<bool>(console.keyboard.action(k.trap));
      enabled += console.keyboard.is_enabled(k.trap);
    }
    seen.emplace_back(bound, enabled);
    // Returning false keeps the script on this stage, so the probe runs again at every polling
    // point.
    return false;
  };
  script({{count, [] {}}});
  arm_key_commands(p);
  // The stage never completes and its probe keeps pressing its own key, so its trap is switched
  // off by hand.
  console.keyboard.disable_key(31);
  ASSERT_EQ(seen.size(), 50u) << "10 definitions, 20 bindings, 20 enables";
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    // Each count is taken before the step it precedes: 0 bound at point 10, 1 at point 11, all 20
    // from point 30. Enabling follows the same way, 0 at point 30 and 19 at point 49. The
    // twentieth enable comes after the last polling point, so the loop below checks it.
    EXPECT_EQ(seen[i].first, std::clamp(i - 10, 0, 20));
    EXPECT_EQ(seen[i].second, std::clamp(i - 30, 0, 20));
  }
  int previous = 0;
  for (const KeyCommand& k : key_commands()) {
    // Strictly rising numbers also rule out two commands sharing a trap.
    EXPECT_GT(k.trap, previous) << "trap-number order";
    previous = k.trap;
    EXPECT_TRUE(console.keyboard.is_enabled(k.trap));
  }
}

TEST_F(KeyCommands, ZeroGainLossMakesThePresentOutputTheBaseline) {
  run([&] { passes(2); });
  press(fkey(6), 4);  // intake 50 F
  run([&] { passes(1); });
  // Shows that the amount was not zero beforehand, without which the zero after Alt-1 would prove
  // nothing.
  EXPECT_NE(text_at(page(0), 21, 66, 9), "$       0");
  press(alt_key(alt::digit_1));
  EXPECT_EQ(page_text(page(0)), blank_page_text()) << "the capture clears the screen";
  run([&] { passes(1); });
  EXPECT_EQ(text_at(page(0), 21, 66, 9), "$       0");
  EXPECT_EQ(p.plant.baseline_mwe, p.plant.gross_mwe);
}

TEST_F(KeyCommands, ResetRestoresTheDesignScreen) {
  run([&] { passes(2); });
  press(fkey(1), 3);
  press(fkey(4));
  press(fkey(6));
  press(fkey(7));
  press(fkey(10));
  press(alt_key(alt::digit_3));
  press(alt_key(alt::digit_4));
  run([&] { passes(1); });
  // The changes must have reached the screen, or the match after Alt-C would hold even if the
  // reset did nothing.
  ASSERT_NE(page_text(page(0)), padded(design_screen));
  press(alt_key(alt::c));
  run([&] { passes(2); });
  EXPECT_EQ(page_text(page(0)), padded(design_screen));
}

TEST_F(KeyCommands, ExitKeyWritesTheExitLineBelowTheMainScreen) {
  run([&] { passes(2); });
  // The key is only queued here. It is served inside the guarded run below, which turns the exit
  // into a status of 0.
  console.keyboard.press(alt_key(alt::x));
  EXPECT_EQ(run([&] { passes(1); }), 0);
  std::string expected = padded(design_screen);
  // A row is 80 characters and a line end, so row 25 starts at 24 x 81. The new text is 14 + 41 +
  // 24 + 1 = 80 characters and leaves the line end in place.
  expected.replace(24 * 81, 80,
                   "Program ended." + std::string(41, ' ') + "CORVALE simulator4-28-94" + std::string(1, ' '));
  EXPECT_EQ(page_text(page(0)), expected);
}

}  // namespace
}  // namespace corvale::headless
