#include "simulator/help_pages.h"

#include "tests/simulator/console_fixture.h"

namespace corvale::headless {
namespace {

using golden::additional_page_text;
using golden::brief_page_text;

struct HelpPages : ConsoleTest {
  void SetUp() override { start_up(); }

  bool is_waiting_on(int display_page) {
    return console.screen.visible_page == display_page &&
           text_at(page(display_page), 25, 50, 30) == help_prompt;
  }
  void press(KeyPress key) { console.keyboard.press(key); }
  // Serves whatever is due, as the main loop's next step would.
  int serve() {
    return run([&] { console.poll_traps(); });
  }
  void expect_back_on_blank_page_zero() {
    EXPECT_EQ(console.screen.active_page, 0);
    EXPECT_EQ(console.screen.visible_page, 0);
    EXPECT_EQ(page_text(page(0)), blank_page_text());
    EXPECT_EQ(console.screen.color, 0x07);
    EXPECT_EQ(console.screen.row, 1);
    EXPECT_EQ(console.screen.col, 1);
  }
};

// The colours of a page: title and prompt light green, the rest light grey.
std::string help_colors(const HelpPage& hp) {
  std::string s;
  for (int r = 1; r <= screen_rows; ++r) {
    for (int c = 1; c <= screen_cols; ++c) {
      bool title = r == 2 && c >= hp.title_col && c < hp.title_col + static_cast<int>(hp.title.size());
      bool prompt = r == 25 && c >= 50 && c <= 79;
      s += title || prompt ? 'A' : '7';
    }
    s += '\n';
  }
  return s;
}

TEST_F(HelpPages, KeystrokeTypedBeforehandShowsThePageAndLeavesItAtOnce) {
  struct Case {
    const char* name;
    std::uint8_t scan_code;
    int display_page;
    std::string_view text;
    int cursor_row;  // after the body's line end
  } cases[] = {
      {"brief", alt::h, 2, brief_page_text, 24},
      {"additional", alt::j, 3, additional_page_text, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(padded(k.text).size(), 25u * 81u);
    // The body's line end leaves the cursor below it; the page waits once
    // the prompt stands.
    script({{[&] {
               const TextScreen& t = console.screen;
               return t.active_page == k.display_page && t.row == k.cursor_row && t.col == 1;
             },
             [] {}},
            {[&] { return is_waiting_on(k.display_page); }, [] {}}});
    press(space_key);  // untrapped: queued on the main screen
    press(alt_key(k.scan_code));
    serve();
    EXPECT_TRUE(script_done());
    EXPECT_EQ(page_text(page(k.display_page)), padded(k.text));
    EXPECT_EQ(page_colors(page(k.display_page)), help_colors(help_page(k.display_page)));
    EXPECT_FALSE(console.keyboard.has_keystroke()) << "the keystroke is used up";
    expect_back_on_blank_page_zero();
  }
}

// Steps: select, clear, locate, colour, title, empty text, colour, body,
// colour, locate, prompt; one turn of the wait (read, test); select, clear.
TEST_F(HelpPages, BodyIsOneStepAndEachTurnOfTheWaitIsTwo) {
  press(space_key);
  press(alt_key(alt::h));
  EXPECT_EQ(count_polling_points([&] { console.poll_traps(); }), 11 + 2 + 2);
}

TEST_F(HelpPages, TrappedKeysActDuringTheWaitAndThePageStays) {
  script({
      {[&] { return is_waiting_on(2); }, [&] { press(fkey(1)); press(alt_key(alt::r)); }},
      {[&] { return p.plant.power_level == 0.999f && console.screen.visible_page == 2; },
       [&] { press(space_key); }},
  });
  press(alt_key(alt::h));
  serve();
  ASSERT_TRUE(script_done());
  EXPECT_EQ(page_text(page(2)), blank_page_text()) << "Alt-R cleared the active page, the help page";
  EXPECT_FALSE(console.keyboard.is_running(16));
  expect_back_on_blank_page_zero();
}

TEST_F(HelpPages, SecondPageOverTheFirstReturnsToAPageZeroThatTheFirstStillWaitsBefore) {
  script({
      {[&] { return is_waiting_on(2); }, [&] { press(alt_key(alt::j)); }},
      {[&] { return is_waiting_on(3); }, [&] { press(space_key); }},
      {[&] { return console.screen.visible_page == 0 && !console.keyboard.is_running(21); },
       [&] {
         EXPECT_TRUE(console.keyboard.is_running(16)) << "the brief page still waits";
         EXPECT_EQ(page_text(page(0)), blank_page_text());
         page(0)[0].ch = '*';  // cleared once more when the brief page is left
         press(space_key);
       }},
  });
  press(alt_key(alt::h));
  serve();
  ASSERT_TRUE(script_done());
  EXPECT_EQ(page_text(page(2)), padded(brief_page_text));
  EXPECT_EQ(page_text(page(3)), padded(additional_page_text));
  EXPECT_FALSE(console.keyboard.is_running(16));
  expect_back_on_blank_page_zero();
}

TEST_F(HelpPages, OwnKeyDuringTheWaitShowsThePageAgainOnceLeft) {
  script({
      {[&] { return is_waiting_on(2); }, [&] { press(alt_key(alt::h)); }},
      {[&] { return console.keyboard.is_pending(16); },
       [&] {
         page(2)[0].ch = '*';  // gone when the page is drawn again
         press(space_key);
       }},
      {[&] { return is_waiting_on(2) && page(2)[0].ch == ' '; }, [&] { press(space_key); }},
  });
  press(alt_key(alt::h));
  serve();  // the first showing
  serve();  // the second, due since the first ended
  ASSERT_TRUE(script_done());
  EXPECT_FALSE(console.keyboard.is_pending(16));
  expect_back_on_blank_page_zero();
}

TEST_F(HelpPages, ExitDuringTheWaitWritesTheExitLineOnTheHelpPage) {
  script({{[&] { return is_waiting_on(2); }, [&] { press(alt_key(alt::x)); }}});
  press(alt_key(alt::h));
  EXPECT_EQ(serve(), 0);
  EXPECT_EQ(console.screen.visible_page, 2);
  EXPECT_EQ(text_at(page(2), 25, 1, 80),
            "Program ended." + std::string(35, ' ') + "Space CORVALE simulator4-28-94 ");
  EXPECT_EQ(text_at(page(0), 25, 1, 14), std::string(14, ' '));
}

TEST_F(HelpPages, PageServedMidDrawingSendsTheRestUpToTheNextPlacementToTheTopLeft) {
  run([&] { passes(2); });
  // Pressed at the placement of "------ OUTPUT DATA -------", served at its
  // write, which selects no colour of its own.
  script({{[&] { return console.screen.visible_page == 0 && console.screen.row == 4 && console.screen.col == 1; },
           [&] {
             press(alt_key(alt::h));
             press(space_key);
           }}});
  run([&] { passes(1); });
  ASSERT_TRUE(script_done());
  EXPECT_EQ(text_at(page(0), 1, 1, 80), "------ OUTPUT DATA -------" + std::string(54, ' '));
  EXPECT_EQ(page(0)[cell_index(1, 1)].attr, 0x07) << "light grey, as the return leaves it";
  EXPECT_EQ(text_at(page(0), 3, 1, 80), std::string(80, ' ')) << "the items before were cleared";
  EXPECT_EQ(text_at(page(0), 5, 5, 30), "Reactor power level (.%) 1.000");
  // The next pass draws every item in place; what landed out of place
  // stays until the screen is cleared.
  run([&] { passes(1); });
  EXPECT_EQ(text_at(page(0), 1, 1, 12), "----======= ");
  EXPECT_EQ(text_at(page(0), 3, 45, 26), "------ OUTPUT DATA -------");
}

// A terminal on which the program's blocking waits are seen: each wait is
// logged with the trap that was due then, and the space key that leaves a
// help page is typed.
struct WaitLoggingPort final : TerminalPort {
  std::vector<std::string> log;
  void present(const Page&) override {}
  void wait_for_input(Keyboard& keyboard, std::uint64_t) override {
    int due = keyboard.due_trap();
    log.push_back(due ? "wait with trap " + std::to_string(due) + " due" : "wait");
    keyboard.press(space_key);
  }
  void finish(const Page&, bool) override {}
};

struct HelpPageOnPort : ::testing::Test {
  WaitLoggingPort port;
  Console console{&port};
  Program p{console};

  void SetUp() override {
    console.start_console();
    p.version_text = std::string(program_version);
    reset_design_parameters(p.plant, builtin_plant, p.host);
    load_curve_constants(p.plant, builtin_plant, p.host);
    arm_key_commands(p);
  }
};

// Keys pressed together are served one per polling point; a wait that
// blocked while one of them is still due would hold it until the next
// press. Three traps pressed at the drawing's last polling point outlast
// the two polling points of the wait's first turn.
TEST_F(HelpPageOnPort, TrapsPressedWhileThePageIsDrawnAreAllServedBeforeTheWaitBlocks) {
  constexpr int presser_trap = 31;  // F12, unused by the program
  constexpr KeyPress presser_key{scan::f12, 0, 0};
  int presser_turns = 0;
  console.set_key_handler(presser_trap, [&] {
    const TextScreen& t = console.screen;
    if (t.active_page == 2 && t.row == 25 && t.col == 50) {
      for (std::uint8_t scan_code : {scan::up, scan::left, scan::right}) console.keyboard.press({scan_code, 0, 0});
    } else if (++presser_turns < 100) {
      console.keyboard.press(presser_key);
    }
  });
  console.enable_key(presser_trap);
  for (int trap : {11, 12, 13}) {
    console.set_key_handler(trap, [this, trap] { port.log.push_back("trap " + std::to_string(trap)); });
    console.enable_key(trap);
  }
  console.keyboard.press(alt_key(alt::h));
  console.keyboard.press(presser_key);
  EXPECT_EQ(run_guarded(p, [&] { console.poll_traps(); }), 0);
  EXPECT_EQ(port.log, (std::vector<std::string>{"trap 11", "trap 12", "trap 13", "wait"}));
  EXPECT_FALSE(console.keyboard.is_running(16)) << "the page was left";
  EXPECT_EQ(console.screen.visible_page, 0);
}

}  // namespace
}  // namespace corvale::headless
