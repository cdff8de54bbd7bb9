#include "simulator/help_pages.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvale {

namespace {

// Row 23: where further information can be had. It must be longer than the
// six columns that row 22 leaves free, so that the fit rule starts it on a
// row of its own, and fit within that row.
constexpr std::string_view contact_line = "See the README.md that comes with this program, or run: man corvale";
static_assert(contact_line.size() >= 7 && contact_line.size() <= 80);

constexpr std::array<std::string_view, 20> brief_body = {
    "This program is a compact computer model of the Norvane Corvale",
    "Nuclear Station located on Oskerry Bay in Lessford.  It can be",
    "used to view the effect of various environmental parameters on the",
    "operation of the plant.  An example would be showing what the effect",
    "of an increasing inlet ocean water temperature would be on the efficiency",
    "of the plant and the dollar value of that change.  This model is based on",
    "actual plant design specifications for the secondary steam plant and the",
    "condenser system.  This model has the ability to couple the results of",
    "the original General Electric heat balances for the Steam System with",
    "industry HEI Standards for condenser performance.  Normally these two",
    "calculations are presented separately.  Combining them gives a better",
    "indication of the plant operation.  Several assumptions are also used:",
    "The service water pumps are operating at 10,323 gpm and with a delta",
    "temperature of 16.0 F. The condenser hotwell is assumed to operate at",
    "1.5 F above the saturated steam temperature. The two circulating water",
    "pumps normally operate between high tide (340,000 gpm) and low tide",
    "(320,000 gpm).  Any user variation outside this range would not be possible",
    "in actual operation, although 1 pump operation would be about 170,000 gpm.",
    "The cost (or loss) of power is $54/MWH.  For further information, contact;",
    contact_line,
};

// 61 blanks: fits behind none of its neighbours, so it takes a row of its own.
constexpr std::string_view blank_item = "                                                             ";
static_assert(blank_item.size() == 61);

constexpr std::array<std::string_view, 10> additional_body = {
    "Here are a few operational parameters that you can play with in addition ",
    "to the input variables as defined by the function keys.",
    blank_item,
    "Alt-2 and Alt-3 (top numeric row) will increase or decrease the hotwell",
    "temperature deviation from the saturation temperature.",
    blank_item,
    "A leak in the condenser can be simulated with a loss of vacuum with Alt-4.",
    "Alt-5 will increase the vacuum, but only to its nominal value.",
    blank_item,
    "If misplaced characters appear on the screen, refresh the screen with Alt-R.",
};

// Each item lands on its own row only if no two neighbours fit in 80
// columns together; the fit rule then does every row change.
template <std::size_t n>
constexpr bool neighbours_never_share_a_row(const std::array<std::string_view, n>& body) {
  for (std::size_t i = 0; i < n; ++i) {
    if (body[i].empty() || body[i].size() > 80) return false;
    if (i > 0 && body[i - 1].size() + body[i].size() <= 80) return false;
  }
  return true;
}
static_assert(neighbours_never_share_a_row(brief_body));
static_assert(neighbours_never_share_a_row(additional_body));

constexpr HelpPage brief_page{2, "BRIEF DOCUMENTATION", 27, brief_body};
constexpr HelpPage additional_page{3, "ADDITIONAL DOCUMENTATION", 25, additional_body};

constexpr TextColor title_color = TextColor::light_green;
constexpr TextColor body_color = TextColor::light_grey;

void draw_help_page(Console& c, const HelpPage& page) {
  c.poll_traps();
  c.select_screen(0, 0, page.display_page, page.display_page);
  c.poll_traps();
  c.clear_screen();
  c.poll_traps();
  c.locate(2, page.title_col);
  c.poll_traps();
  c.set_color(title_color);
  c.poll_traps();
  c.write_text(page.title);
  c.end_line();
  c.poll_traps();
  c.write_text("");
  c.end_line();
  c.poll_traps();
  c.set_color(body_color);
  c.poll_traps();
  for (std::string_view item : page.body) c.write_text(item);
  c.end_line();
  c.poll_traps();
  c.set_color(title_color);
  c.poll_traps();
  c.locate(25, 50);
  c.poll_traps();
  c.write_text(help_prompt);
}

// Each turn is two steps, the key read and its test. A turn that finds no
// keystroke blocks until the next press (or other event) rather than
// spinning. The count is taken before the read, so a press that comes
// between the read and the block is not slept through; and a turn never
// blocks while a trap is still due (several pressed together are served one
// per polling point).
void wait_for_keystroke(Console& c) {
  for (;;) {
    std::uint64_t seen = c.keyboard.event_count();
    c.poll_traps();
    std::string key = c.poll_key();
    c.poll_traps();
    if (!key.empty()) return;
    if (!c.keyboard.due_trap()) c.wait_for_input(seen);
  }
}

}  // namespace

const HelpPage& help_page(int page) { return page == 3 ? additional_page : brief_page; }

void show_help_page(Program& p, int page) {
  Console& c = p.console;
  draw_help_page(c, help_page(page));
  wait_for_keystroke(c);
  c.poll_traps();
  c.select_screen(0, 0, 0, 0);
  c.poll_traps();
  c.clear_screen();
}

}  // namespace corvale
