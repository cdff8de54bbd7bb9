#include "simulator/main_screen.h"

#include <array>
#include <span>

#include "model/figures.h"
#include "model/fit_range.h"
#include "services/field_format.h"

namespace corvale {

namespace {

using enum TextColor;

enum class ColorRule {
  keep,             // no selection: drawn in the colour in force
  set,              // select `number`
  by_backpressure,  // select the colour of the backpressure level; none at level 0
  by_flag,          // select yellow when the alarm flag is 1, otherwise light grey
};

struct ItemColor {
  ColorRule rule;
  int number;                  // rule set
  Single PlantState::*alarm;   // rule by_flag
};

constexpr ItemColor keep{ColorRule::keep, 0, nullptr};
constexpr ItemColor by_backpressure{ColorRule::by_backpressure, 0, nullptr};
constexpr ItemColor set(TextColor color) { return {ColorRule::set, color_number(color), nullptr}; }
constexpr ItemColor by_flag(Single PlantState::*alarm) { return {ColorRule::by_flag, 0, alarm}; }

// One alarm message: written, in its colour, when the alarm field holds
// `level`. All messages of a line are equally long, so each overwrites the
// last completely.
struct AlarmMessage {
  int level;
  int color;
  std::string_view text;
};

constexpr std::string_view no_alarm = "                                     ";
constexpr int alarm_line_length = 37;

constexpr AlarmMessage backpressure_messages[] = {
    {0, color_number(light_grey), no_alarm},
    {1, color_number(yellow), "Recommemded condenser in.Hg exceeded."},
    {2, color_number(light_red), "Condenser high back pressure alarm.  "},
    {3, blinking(light_red), "Reactor SCRAM on condenser pressure. "},
};
constexpr AlarmMessage delta_t_messages[] = {
    {0, color_number(light_grey), no_alarm},
    {1, color_number(yellow), "NPDES condenser delta temp' exceeded."},
};
constexpr AlarmMessage outlet_temp_messages[] = {
    {0, color_number(light_grey), no_alarm},
    {1, color_number(yellow), "NPDES discharge temp' limit exceeded."},
};

constexpr bool all_of_length(std::span<const AlarmMessage> messages) {
  for (const AlarmMessage& m : messages)
    if (m.text.size() != alarm_line_length) return false;
  return true;
}
static_assert(all_of_length(backpressure_messages) && all_of_length(delta_t_messages) &&
              all_of_length(outlet_temp_messages));

// Colour of the backpressure value by level: three separate tests.
struct LevelColor {
  int level;
  int color;
};
constexpr LevelColor backpressure_colors[] = {
    {1, color_number(yellow)}, {2, color_number(light_red)}, {3, blinking(light_red)}};

enum class ItemKind {
  text,          // a literal, a value, or a label written with its value in one step
  trip_display,  // where the pass's trip display falls: the drawing before it, and after
  alarm_line,    // one of the messages of `alarm`
};

struct ScreenItem {
  ItemKind kind;
  int row, col;
  ItemColor color;
  std::string_view text;            // literal or label; empty for a value alone
  const Figure* figure;             // value written behind the text, or none
  std::string_view figure_name;     // the figure's name, or empty: for the compile-time checks
  bool ends_line;
  Single PlantState::*alarm;        // alarm line: the level that chooses the message
  std::span<const AlarmMessage> messages;

  constexpr int length() const {
    if (kind == ItemKind::alarm_line) return alarm_line_length;
    return static_cast<int>(text.size() + (figure ? figure->mask.size() : 0));
  }
};

constexpr ScreenItem text(int row, int col, ItemColor color, std::string_view t, bool ends = false) {
  return {ItemKind::text, row, col, color, t, nullptr, {}, ends, nullptr, {}};
}
// A figure's label, at the figure's place.
constexpr ScreenItem label(const Figure& f, ItemColor color) {
  return {ItemKind::text, f.row, f.col, color, f.label, nullptr, {}, false, nullptr, {}};
}
// A figure's value behind its label; always the last item of its row.
constexpr ScreenItem value(const Figure& f, ItemColor color) {
  return {ItemKind::text, f.row, f.value_col(), color, {}, &f, f.name, true, nullptr, {}};
}
// A figure's label and value in one write.
constexpr ScreenItem labelled(const Figure& f, ItemColor color) {
  return {ItemKind::text, f.row, f.col, color, f.label, &f, f.name, true, nullptr, {}};
}
constexpr ScreenItem trip_display(int row, int col) {
  return {ItemKind::trip_display, row, col, keep, {}, nullptr, {}, false, nullptr, {}};
}
constexpr ScreenItem alarm_line(int row, Single PlantState::*alarm, std::span<const AlarmMessage> messages) {
  return {ItemKind::alarm_line, row, 40, keep, {}, nullptr, {}, false, alarm, messages};
}

constexpr bool ends_line = true;

// The layout in drawing order. Figures take their label, mask and place
// from the figure tables.
constexpr ScreenItem layout[] = {
    text(1, 5, set(light_magenta), "=======  CORVALE NUCLEAR POWER STATION STEAM SYSTEM SIMULATOR  ======= "),
    text(3, 7, set(light_green), "------ INPUT DATA ------", ends_line),
    text(3, 45, keep, "------ OUTPUT DATA -------", ends_line),
    label(figure_named("power_level"), set(light_grey)),
    value(figure_named("power_level"), set(light_green)),
    text(6, 8, set(light_green), "F1 "),
    text(6, 11, set(light_grey), "-0.1%   "),
    text(6, 19, set(light_green), "F2 "),
    text(6, 22, set(light_grey), "+0.1%"),
    label(figure_named("circ_gpm"), keep),
    value(figure_named("circ_gpm"), set(light_green)),
    text(9, 8, set(light_green), "F3 "),
    text(9, 11, set(light_grey), "-1%     "),
    text(9, 19, set(light_green), "F4 "),
    text(9, 22, set(light_grey), "+1%"),
    label(figure_named("intake_temp_f"), keep),
    value(figure_named("intake_temp_f"), set(light_green)),
    text(12, 8, set(light_green), "F5 "),
    text(12, 11, set(light_grey), "-0.5 F  "),
    text(12, 19, set(light_green), "F6 "),
    text(12, 22, set(light_grey), "+0.5 F"),
    label(figure_named("cleanliness"), keep),
    value(figure_named("cleanliness"), set(light_green)),
    text(15, 8, set(light_green), "F7 "),
    text(15, 11, set(light_grey), "-0.1    "),
    text(15, 19, set(light_green), "F8 "),
    text(15, 22, set(light_grey), "+0.1"),
    label(figure_named("recirc_frac"), keep),
    value(figure_named("recirc_frac"), set(light_green)),
    text(18, 8, set(light_green), "F9 "),
    text(18, 11, set(light_grey), "-0.01   "),
    text(18, 19, set(light_green), "F10 "),
    text(18, 23, set(light_grey), "+0.01"),
    text(20, 7, set(light_green), "Alt-H,J  "),
    text(20, 16, set(light_grey), "Help files"),
    text(21, 7, set(light_green), "Alt-1   "),
    text(21, 15, set(light_grey), "Zero gain/loss $ "),
    text(22, 7, set(light_green), "Alt-C   "),
    text(22, 15, set(light_grey), "Reset design parameters"),
    text(23, 7, set(light_green), "Alt-X   "),
    text(23, 15, set(light_grey), "Exit "),
    text(5, 40, keep, "Steam Plant:", ends_line),
    // Once the cursor stands where the gross output goes.
    trip_display(figure_named("gross_mwe").row, figure_named("gross_mwe").col),
    labelled(figure_named("gross_mwe"), keep),
    labelled(figure_named("gross_heat_rate"), keep),
    labelled(figure_named("steam_flow"), keep),
    text(10, 40, keep, "Condenser:", ends_line),
    label(figure_named("backpressure"), keep),
    value(figure_named("backpressure"), by_backpressure),
    label(figure_named("cond_dt_f"), set(light_grey)),
    value(figure_named("cond_dt_f"), by_flag(&PlantState::dt_alarm)),
    label(figure_named("cond_out_f"), set(light_grey)),
    value(figure_named("cond_out_f"), by_flag(&PlantState::temp_alarm)),
    labelled(figure_named("hotwell_dev_f"), set(light_grey)),
    text(16, 40, keep, "Ocean:", ends_line),
    labelled(figure_named("ocean_dt_f"), keep),
    labelled(figure_named("discharge_gpm"), keep),
    labelled(figure_named("value_per_day"), keep),
    labelled(figure_named("gain_loss_per_day"), keep),
    alarm_line(22, &PlantState::bp_alarm, backpressure_messages),
    alarm_line(23, &PlantState::dt_alarm, delta_t_messages),
    alarm_line(24, &PlantState::temp_alarm, outlet_temp_messages),
};

// Every figure the tables place on the screen is drawn by exactly one item,
// and no item draws a figure they leave off it. Figures are told apart by
// their names, which are unique: addresses, and an input's conversion to
// its figure, are no constant expressions once the undefined-behaviour
// sanitizer checks them for null.
constexpr int items_drawing(std::string_view name) {
  int n = 0;
  for (const ScreenItem& item : layout) n += item.figure_name == name;
  return n;
}
static_assert([] {
  for (const Figure& f : result_figures)
    if (items_drawing(f.name) != (f.row != 0 ? 1 : 0)) return false;
  for (const OperatorInput& input : operator_input_table)
    if (items_drawing(input.name) != (input.row != 0 ? 1 : 0)) return false;
  return true;
}(), "the main screen draws each figure the tables place on it, once");

// The cursor is placed only for an item that does not start where the one
// before it ended: behind its text, or at column 1 of the next row after a
// line end. This is decided by the layout, not by where the cursor happens
// to stand: after an action has cleared the screen mid-pass, the items up
// to the next placement land where the clearing left the cursor.
constexpr bool needs_locate(std::size_t i) {
  if (i == 0) return true;
  const ScreenItem& prev = layout[i - 1];
  int row = prev.ends_line ? prev.row + 1 : prev.row;
  int col = prev.ends_line ? 1 : prev.col + prev.length();
  return layout[i].row != row || layout[i].col != col;
}

constexpr int locate_count() {
  int n = 0;
  for (std::size_t i = 0; i < std::size(layout); ++i) n += needs_locate(i);
  return n;
}
// Values stand behind their labels and the key legends run on without a
// placement; lines are ended only on rows 3 to 21, where that scrolls nothing.
static_assert(locate_count() == 34);
static_assert([] {
  for (const ScreenItem& item : layout)
    if (item.ends_line && (item.row < 3 || item.row > 21)) return false;
  return true;
}());

void select_color(Console& c, const PlantState& s, const ItemColor& color) {
  switch (color.rule) {
    case ColorRule::keep:
      return;
    case ColorRule::set:
      c.poll_traps();
      c.set_color(color.number);
      return;
    case ColorRule::by_backpressure:
      for (const LevelColor& lc : backpressure_colors) {
        c.poll_traps();
        if (s.bp_alarm == lc.level) {
          c.poll_traps();
          c.set_color(lc.color);
        }
      }
      return;
    case ColorRule::by_flag: {
      c.poll_traps();
      int number = color_number(s.*color.alarm == 1 ? yellow : light_grey);
      c.poll_traps();
      c.set_color(number);
      return;
    }
  }
}

void draw_text(Console& c, const PlantState& s, const ScreenItem& item) {
  select_color(c, s, item.color);
  c.poll_traps();
  if (!item.text.empty()) c.write_text(item.text);
  if (item.figure) c.write_text(format_using(item.figure->mask, (s.*item.figure->field).value()));
  if (item.ends_line) c.end_line();
}

// Every level is tested in turn; the one that holds writes its message.
void draw_alarm_line(Console& c, const PlantState& s, const ScreenItem& item) {
  for (const AlarmMessage& m : item.messages) {
    c.poll_traps();
    if (s.*item.alarm != m.level) continue;
    c.poll_traps();
    c.set_color(m.color);
    c.poll_traps();
    c.write_text(m.text);
  }
}

// A note of row 2 and the test that calls for it.
struct PassNote {
  bool (*holds)(const PlantState&);
  int color;
  std::string_view text;
};

bool has_not_converged(const PlantState& s) { return s.not_converged == 1; }

// By precedence: a pass that did not converge says so whatever its point.
// The fit is judged by the table's own rule on the same figures, the
// model's before the trip display.
constexpr PassNote pass_notes[] = {
    {has_not_converged, color_number(light_red), not_converged_text},
    {is_beyond_fit, color_number(yellow), beyond_fit_text},
};
// Shown when no test holds. Its blanks stand in one fixed colour,
// invisibly, so that a row without a note is the same in every cell
// whichever note it covers.
constexpr PassNote no_pass_note{nullptr, color_number(light_red), "                                       "};

// Each note covers the last completely.
static_assert([] {
  for (const PassNote& note : pass_notes)
    if (note.text.size() != no_pass_note.text.size()) return false;
  return no_pass_note.text.size() == 39;
}());

// The notes' tests in turn, up to the first that holds.
const PassNote& choose_pass_note(Console& c, const PlantState& s) {
  for (const PassNote& note : pass_notes) {
    c.poll_traps();
    if (note.holds(s)) return note;
  }
  return no_pass_note;
}

void draw_pass_note(Console& c, const PlantState& s) {
  c.poll_traps();
  c.locate(pass_note_row, pass_note_col);
  const PassNote& note = choose_pass_note(c, s);
  c.poll_traps();
  c.set_color(note.color);
  c.poll_traps();
  c.write_text(note.text);
}

// The items [first, end) in order, each placed where the layout needs it.
void draw_items(Console& c, const PlantState& s, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) {
    const ScreenItem& item = layout[i];
    if (needs_locate(i)) {
      c.poll_traps();
      c.locate(item.row, item.col);
    }
    switch (item.kind) {
      case ItemKind::text: draw_text(c, s, item); break;
      case ItemKind::trip_display: break;  // the pass's own step, between the two parts
      case ItemKind::alarm_line: draw_alarm_line(c, s, item); break;
    }
  }
}

// The place of the one trip-display item; past the layout when there is
// none or more than one.
constexpr std::size_t find_trip_display() {
  std::size_t found = std::size(layout);
  for (std::size_t i = 0; i < std::size(layout); ++i)
    if (layout[i].kind == ItemKind::trip_display) found = found == std::size(layout) ? i : std::size(layout) + 1;
  return found;
}
constexpr std::size_t trip_display_index = find_trip_display();
static_assert(trip_display_index < std::size(layout), "the layout has one place for the trip display");

}  // namespace

// Drawn first, so that item 1's colour leaves the pass's colour in force
// unchanged. The first part ends with the placement of the trip display's
// item, so the trip display runs with the cursor where the gross output
// goes.
void MainScreen::show_before_trip(const PlantState& s) {
  draw_pass_note(console_, s);
  draw_items(console_, s, 0, trip_display_index + 1);
}

void MainScreen::show_after_trip(const PlantState& s) {
  draw_items(console_, s, trip_display_index + 1, std::size(layout));
}

void draw_main_screen(Program& p) {
  MainScreen screen(p);
  show_pass(p.plant, p.host, screen);
}

}  // namespace corvale
