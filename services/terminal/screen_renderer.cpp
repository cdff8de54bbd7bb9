#include "services/terminal/screen_renderer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace corvale {

namespace {

// PC colour number to ANSI colour number: the PC puts blue in bit 0 and red
// in bit 2, ANSI the other way round; bit 3 is brightness in both.
constexpr int pc_to_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

constexpr int cell_count = screen_rows * screen_cols;
constexpr std::uint8_t blink_bit = 0x80;
constexpr std::uint8_t shown_bits = 0x8F;  // foreground and blink; the background is always black
constexpr Cell still_blank{' ', 0};
constexpr Cell unknown_cell{'\0', 0};
constexpr int no_attr = -1;  // the attribute in force is unknown
// Writing again more unchanged cells than this never beats a cursor move:
// a relative move within a row costs at most 5 bytes.
constexpr int longest_rewrite = 4;
constexpr std::int32_t unreached = std::numeric_limits<std::int32_t>::max();

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }
bool is_still_blank(const Cell& c) { return c == still_blank; }
bool is_erasing_attr(int attr) { return attr != no_attr && !(attr & blink_bit); }

int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

void append_number(int n, std::string& out) {
  char text[12];
  int len = std::snprintf(text, sizeof text, "%d", n);
  out.append(text, len);
}

void append_foreground(int pc_color, std::string& out) {
  int ansi = ansi_color(pc_color);
  append_number(ansi < 8 ? 30 + ansi : 90 + ansi - 8, out);
}

// A control sequence with one parameter that defaults to 1 (left out when
// it is 1): cursor moves, ECH.
int csi_bytes(int n) { return 3 + (n == 1 ? 0 : digits(n)); }
void append_csi(int n, char final, std::string& out) {
  out += "\x1b[";
  if (n != 1) append_number(n, out);
  out += final;
}

int cup_bytes(int row, int col) { return 3 + (row == 1 ? 0 : digits(row)) + (col == 1 ? 0 : 1 + digits(col)); }

// SGR from attribute `from` (no_attr: unknown, so a full reset) to `to`:
// only the foreground and blink that change.
void append_sgr(int from, int to, std::string& out) {
  if (from == to) return;
  out += "\x1b[";
  if (from == no_attr) {
    out += sgr_for(static_cast<std::uint8_t>(to));
  } else {
    bool is_first = true;
    if ((to & 0x0F) != (from & 0x0F)) {
      append_foreground(to & 0x0F, out);
      is_first = false;
    }
    if ((to & blink_bit) != (from & blink_bit)) {
      if (!is_first) out += ';';
      out += (to & blink_bit) ? "5" : "25";
    }
  }
  out += 'm';
}

int sgr_bytes(int from, int to) {
  if (from == to) return 0;
  if (from == no_attr) return 10 + ((to & blink_bit) ? 2 : 0);  // CSI 0;3x;40[;5] m
  int params = 0;
  if ((to & 0x0F) != (from & 0x0F)) params += 2;
  if ((to & blink_bit) != (from & blink_bit)) params += ((to & blink_bit) ? 1 : 2) + (params ? 1 : 0);
  return 3 + params;
}

// The cursor's ways from one cell to another; a move is one vertical and
// one horizontal part, or one absolute move.
enum class Vertical : std::uint8_t { none, line_feeds, down, up, to_row };
enum class Horizontal : std::uint8_t { none, carriage_return, backspaces, forward, back, to_column, return_forward };

struct Move {
  bool is_absolute = true;
  Vertical vertical = Vertical::none;
  Horizontal horizontal = Horizontal::none;
  int bytes = 0;
};

// The shortest move from row `r0`, column `c0` to `r1`, `c1` (1-based);
// `r0` 0 when the cursor's position is unknown.
Move shortest_move(int r0, int c0, int r1, int c1) {
  Move best{true, Vertical::none, Horizontal::none, cup_bytes(r1, c1)};
  if (r0 == 0) return best;
  Vertical v = Vertical::none;
  int v_bytes = 0;
  auto take_v = [&](Vertical kind, int bytes) {
    if (v == Vertical::none || bytes < v_bytes) v = kind, v_bytes = bytes;
  };
  if (r1 > r0) {
    take_v(Vertical::line_feeds, r1 - r0);
    take_v(Vertical::down, csi_bytes(r1 - r0));
    take_v(Vertical::to_row, csi_bytes(r1));
  } else if (r1 < r0) {
    take_v(Vertical::up, csi_bytes(r0 - r1));
    take_v(Vertical::to_row, csi_bytes(r1));
  }
  Horizontal h = Horizontal::none;
  int h_bytes = 0;
  auto take_h = [&](Horizontal kind, int bytes) {
    if (h == Horizontal::none || bytes < h_bytes) h = kind, h_bytes = bytes;
  };
  if (c1 == c0) {
    h_bytes = 0;
  } else if (c1 == 1) {
    take_h(Horizontal::carriage_return, 1);
  } else if (c1 > c0) {
    take_h(Horizontal::forward, csi_bytes(c1 - c0));
    take_h(Horizontal::to_column, csi_bytes(c1));
  } else {
    take_h(Horizontal::backspaces, c0 - c1);
    take_h(Horizontal::back, csi_bytes(c0 - c1));
    take_h(Horizontal::to_column, csi_bytes(c1));
    take_h(Horizontal::return_forward, 1 + csi_bytes(c1 - 1));
  }
  if (v_bytes + h_bytes < best.bytes) best = {false, v, h, v_bytes + h_bytes};
  return best;
}

void append_move(const Move& m, int r0, int c0, int r1, int c1, std::string& out) {
  if (m.is_absolute) {
    out += "\x1b[";
    if (r1 != 1) append_number(r1, out);
    if (c1 != 1) {
      out += ';';
      append_number(c1, out);
    }
    out += 'H';
    return;
  }
  switch (m.vertical) {
    case Vertical::none: break;
    case Vertical::line_feeds: out.append(static_cast<std::size_t>(r1 - r0), '\n'); break;
    case Vertical::down: append_csi(r1 - r0, 'B', out); break;
    case Vertical::up: append_csi(r0 - r1, 'A', out); break;
    case Vertical::to_row: append_csi(r1, 'd', out); break;
  }
  switch (m.horizontal) {
    case Horizontal::none: break;
    case Horizontal::carriage_return: out += '\r'; break;
    case Horizontal::backspaces: out.append(static_cast<std::size_t>(c0 - c1), '\b'); break;
    case Horizontal::forward: append_csi(c1 - c0, 'C', out); break;
    case Horizontal::back: append_csi(c0 - c1, 'D', out); break;
    case Horizontal::to_column: append_csi(c1, 'G', out); break;
    case Horizontal::return_forward:
      out += '\r';
      append_csi(c1 - 1, 'C', out);
      break;
  }
}

// What the frame has erased ahead of the next cell to settle: nothing, the
// rest of the cell's row (EL), or the rest of the display (ED). It decides
// what each further cell shows before it is written.
enum Erased : int { nothing_erased = 0, row_erased = 1, rest_erased = 2, erase_kinds = 3 };

enum Op : std::uint8_t { op_write, op_set_colour, op_jump, op_erase_chars_jump, op_erase_row, op_erase_rest, op_end, op_erase_chars_end };

struct Permits {
  bool may_erase_row = false;   // EL reaches no cell beside the page
  bool may_erase_rest = false;  // ED neither
};

// The search for a frame's shortest bytes: a shortest path over states
// (next cell to settle, whether the cursor stands on it or is unknown, the
// attribute in force, what has been erased), cells taken in reading order.
// A state's cell and every cell before it are settled. From a state the
// frame can write the cell, erase from it (ECH, EL, ED), or, once the cell
// is settled, move on to the next cell that is not (or to the start of its
// row, or below the cursor, to write again the few cells up to it).
class FramePlanner {
 public:
  FramePlanner(const Page& seen, const Page& shown, bool is_cleared, Permits permits, int cursor_row, int cursor_col,
               int attr, ScreenRenderer::PlanWorkspace& workspace)
      : seen_(seen), shown_(shown), is_cleared_(is_cleared), permits_(permits), start_row_(cursor_row),
        start_col_(cursor_col), start_attr_(attr), costs_(workspace.costs), steps_(workspace.steps),
        is_reached_(workspace.is_reached) {
    collect_attrs();
    find_next_changes();
  }

  // The fewest bytes; then `emit` appends them.
  std::int32_t search();
  void emit(std::string& out, int& cursor_row, int& cursor_col, int& attr) const;

 private:
  int state(int cell, bool is_cursor_there, int attr_index, int erased) const {
    return ((cell * 2 + (is_cursor_there ? 1 : 0)) * attr_count_ + attr_index) * erase_kinds + erased;
  }
  int cell_of(int s) const { return s / (erase_kinds * attr_count_ * 2); }
  int attr_index_of(int s) const { return (s / erase_kinds) % attr_count_; }
  int erased_of(int s) const { return s % erase_kinds; }

  void collect_attrs();
  void find_next_changes();
  std::int32_t plain_plan_bytes() const;
  int least_bytes_after(int cell, int erased) const;
  int index_of(int attr) const { return attr_index_[attr == no_attr ? 256 : attr]; }
  bool is_settled(int cell, int erased, int row) const;
  int next_change(int cell, int erased, int row) const;
  void reach(int to, std::int32_t cost, int from, Op op, int count = 0);
  void end_at(std::int32_t cost, int from, Op op, int count = 0);
  void move_on(int row, int col, int target, int erased, int attr_index, std::int32_t cost, int from, Op op, int count);
  void expand_unknown_cursor(int s);
  void expand(int s);

  const Page& seen_;
  const Page& shown_;
  bool is_cleared_;  // the display was erased before this frame's first step
  Permits permits_;
  int start_row_, start_col_;  // 1-based; row 0 when unknown
  int start_attr_;
  std::vector<std::int32_t>& costs_;
  std::vector<ScreenRenderer::PlanStep>& steps_;
  std::vector<std::uint8_t>& is_reached_;  // a cell's states are set only once one is reached
  std::array<int, 257> attr_index_{};  // by attribute, no_attr at 256
  std::array<int, 33> attrs_{};
  int attr_count_ = 0;
  std::array<std::int16_t, cell_count + 1> next_shown_change_{};   // against what the terminal shows
  std::array<std::int16_t, cell_count + 1> next_unblank_cell_{};   // against erased cells
  std::array<std::int32_t, 33 * 33> sgr_bytes_{};  // by attribute index, from * attr_count_ + to
  // Cells not blank from each cell on, and those among them that differ
  // from what the terminal shows: each costs at least its character.
  std::array<std::int16_t, cell_count + 1> letters_from_{};
  std::array<std::int16_t, cell_count + 1> changed_letters_from_{};
  std::int32_t bound_ = unreached;  // bytes of a plan already known
  std::int32_t end_cost_ = unreached;
  ScreenRenderer::PlanStep end_step_;
};

void FramePlanner::collect_attrs() {
  attr_index_.fill(-1);
  auto add = [&](int attr) {
    int& index = attr_index_[attr == no_attr ? 256 : attr];
    if (index >= 0) return;
    index = attr_count_;
    attrs_[attr_count_++] = attr;
  };
  add(start_attr_);
  add(0x07);  // a blank written while the colours are unknown
  std::array<bool, 256> is_used{};
  for (const Cell& c : seen_) is_used[c.attr] = true;
  for (int attr = 0; attr < 256; ++attr) {
    if (!is_used[attr]) continue;
    add(attr);
    add(attr & 0x0F);  // a blank written after it stops the blink
  }
  if (start_attr_ != no_attr) add(start_attr_ & 0x0F);
  for (int from = 0; from < attr_count_; ++from)
    for (int to = 0; to < attr_count_; ++to) sgr_bytes_[from * attr_count_ + to] = attrs_[to] == no_attr ? 0 : sgr_bytes(attrs_[from], attrs_[to]);
}

void FramePlanner::find_next_changes() {
  next_shown_change_[cell_count] = cell_count;
  next_unblank_cell_[cell_count] = cell_count;
  for (int i = cell_count - 1; i >= 0; --i) {
    bool is_blank = is_still_blank(seen_[i]);
    next_unblank_cell_[i] = static_cast<std::int16_t>(is_blank ? next_unblank_cell_[i + 1] : i);
    bool is_changed = is_cleared_ ? !is_blank : !(seen_[i] == shown_[i]);
    next_shown_change_[i] = static_cast<std::int16_t>(is_changed ? i : next_shown_change_[i + 1]);
    letters_from_[i] = static_cast<std::int16_t>(letters_from_[i + 1] + (is_blank ? 0 : 1));
    changed_letters_from_[i] = static_cast<std::int16_t>(changed_letters_from_[i + 1] + (is_blank || !is_changed ? 0 : 1));
  }
}

// The bytes of the plainest plan: every changed cell written, in reading
// order, with a shortest move to each run. The search keeps only what can
// still beat it.
std::int32_t FramePlanner::plain_plan_bytes() const {
  std::int32_t bytes = 0;
  int row = start_row_, col = start_col_, attr = start_attr_;  // 1-based; row 0 unknown
  for (int i = next_shown_change_[0]; i < cell_count; i = next_shown_change_[i + 1]) {
    int c_row = i / screen_cols + 1, c_col = i % screen_cols + 1;
    if (row != c_row || col != c_col) bytes += shortest_move(row, col, c_row, c_col).bytes;
    int to = !is_still_blank(seen_[i]) ? seen_[i].attr : is_erasing_attr(attr) ? attr : attr == no_attr ? 0x07 : (attr & 0x0F);
    bytes += sgr_bytes(attr, to) + 1;
    attr = to;
    row = c_col < screen_cols ? c_row : 0;
    col = c_col + 1;
  }
  return bytes;
}

int FramePlanner::least_bytes_after(int cell, int erased) const {
  if (erased == rest_erased) return letters_from_[cell];
  if (erased == row_erased) {
    int row_end = (cell / screen_cols + 1) * screen_cols;
    return letters_from_[cell] - letters_from_[row_end] + changed_letters_from_[row_end];
  }
  return changed_letters_from_[cell];
}

// Whether cell `cell` already shows what it should, with `erased` done in
// row `row` (0-based) or before.
bool FramePlanner::is_settled(int cell, int erased, int row) const {
  if (erased == rest_erased || (erased == row_erased && cell / screen_cols == row)) return is_still_blank(seen_[cell]);
  return is_cleared_ ? is_still_blank(seen_[cell]) : seen_[cell] == shown_[cell];
}

int FramePlanner::next_change(int cell, int erased, int row) const {
  if (cell >= cell_count) return cell_count;
  if (erased == rest_erased) return next_unblank_cell_[cell];
  if (erased == row_erased) {
    int row_end = (row + 1) * screen_cols;
    int j = next_unblank_cell_[cell];
    if (j < row_end) return j;
    return next_shown_change_[std::max(cell, row_end)];
  }
  return next_shown_change_[cell];
}

void FramePlanner::reach(int to, std::int32_t cost, int from, Op op, int count) {
  int cell = cell_of(to);
  if (cost + least_bytes_after(cell, erased_of(to)) > bound_) return;
  if (!is_reached_[cell]) {
    is_reached_[cell] = 1;
    int per_cell = 2 * attr_count_ * erase_kinds;
    std::fill_n(costs_.begin() + cell * per_cell, per_cell, unreached);
  }
  if (cost >= costs_[to]) return;
  costs_[to] = cost;
  steps_[to] = {from, op, static_cast<std::uint8_t>(count)};
}

void FramePlanner::end_at(std::int32_t cost, int from, Op op, int count) {
  if (cost >= end_cost_ || cost > bound_) return;
  end_cost_ = cost;
  bound_ = cost;
  end_step_ = {from, op, static_cast<std::uint8_t>(count)};
}

// From the cursor at `row`, `col` (0-based; row -1 unknown) to the cell
// `target` to change next, or to a cell a few before it to write them
// again.
void FramePlanner::move_on(int row, int col, int target, int erased, int attr_index, std::int32_t cost, int from, Op op,
                           int count) {
  int t_row = target / screen_cols, t_col = target % screen_cols;
  int kept = (erased == row_erased && t_row != row) ? nothing_erased : erased;
  auto go = [&](int to_col) {
    Move m = shortest_move(row + 1, col + 1, t_row + 1, to_col + 1);
    reach(state(t_row * screen_cols + to_col, true, attr_index, kept), cost + m.bytes, from, op, count);
  };
  go(t_col);
  if (t_row == row) return;
  if (t_col > 0 && t_col <= longest_rewrite) go(0);
  if (row >= 0 && col > 0 && col < t_col && t_col - col <= longest_rewrite) go(col);
}

void FramePlanner::expand_unknown_cursor(int s) {
  int cell = cell_of(s), erased = erased_of(s);
  int next = next_change(cell, erased, cell / screen_cols);
  if (next == cell_count) {
    end_at(costs_[s], s, op_end);
    return;
  }
  move_on(-1, 0, next, erased, attr_index_of(s), costs_[s], s, op_jump, 0);
}

void FramePlanner::expand(int s) {
  int cell = cell_of(s), erased = erased_of(s), k = attr_index_of(s);
  int row = cell / screen_cols, col = cell % screen_cols;
  int attr = attrs_[k];
  std::int32_t cost = costs_[s];
  bool may_erase = is_erasing_attr(attr);
  int still_attr = attr == no_attr ? 0x07 : (attr & 0x0F);  // a colour for blanks and erases
  if (!may_erase) reach(state(cell, true, index_of(still_attr), erased), cost + sgr_bytes_[k * attr_count_ + index_of(still_attr)], s, op_set_colour);
  if (may_erase && erased == nothing_erased && permits_.may_erase_row)
    reach(state(cell, true, k, row_erased), cost + 3, s, op_erase_row);
  if (may_erase && erased != rest_erased && permits_.may_erase_rest)
    reach(state(cell, true, k, rest_erased), cost + 3, s, op_erase_rest);

  const Cell& want = seen_[cell];
  bool is_done = is_settled(cell, erased, row);
  int next = is_done ? next_change(cell, erased, row) : cell;
  if (!is_done || (next / screen_cols == row && next - cell <= longest_rewrite)) {
    int to = attr;
    if (!is_still_blank(want)) {
      to = want.attr;
    } else if (!may_erase) {
      to = still_attr;
    }
    int k_to = index_of(to);
    std::int32_t bytes = sgr_bytes_[k * attr_count_ + k_to] + 1;
    if (col + 1 < screen_cols) {
      reach(state(cell + 1, true, k_to, erased), cost + bytes, s, op_write);
    } else {
      reach(state(cell + 1, false, k_to, erased == rest_erased ? rest_erased : nothing_erased), cost + bytes, s, op_write);
    }
  }
  if (is_done) {
    if (next == cell_count) {
      end_at(cost, s, op_end);
    } else {
      move_on(row, col, next, erased, k, cost, s, op_jump, 0);
    }
  }
  if (!may_erase || !is_still_blank(want)) return;
  int row_end = (row + 1) * screen_cols;
  for (int last = cell; last < row_end && is_still_blank(seen_[last]); ++last) {
    if (is_settled(last, erased, row)) continue;
    bool is_run_end = last + 1 == row_end || !is_still_blank(seen_[last + 1]) || is_settled(last + 1, erased, row);
    if (!is_run_end) continue;
    int count = last - cell + 1;
    std::int32_t with_erase = cost + csi_bytes(count);
    int after = next_change(last + 1, erased, row);
    if (after == cell_count) {
      end_at(with_erase, s, op_erase_chars_end, count);
    } else {
      move_on(row, col, after, erased, k, with_erase, s, op_erase_chars_jump, count);
    }
  }
}

std::int32_t FramePlanner::search() {
  auto states = static_cast<std::size_t>(cell_count + 1) * 2 * static_cast<std::size_t>(attr_count_) * erase_kinds;
  if (costs_.size() < states) {
    costs_.resize(states);
    steps_.resize(states);
  }
  is_reached_.assign(cell_count + 1, 0);
  int start_k = index_of(start_attr_);
  int first = next_change(0, nothing_erased, 0);
  if (first == cell_count) return end_cost_ = 0;
  bound_ = plain_plan_bytes();
  // The start is no state: the cursor stands anywhere.
  move_on(start_row_ - 1, start_col_ - 1, first, nothing_erased, start_k, 0, -1, op_jump, 0);
  // Within a cell, steps lead from an unknown cursor to a known one, from
  // less erased to more, and from colours that may not erase to colours
  // that may: states are taken in that order.
  auto is_live = [&](int s) { return costs_[s] != unreached && costs_[s] < end_cost_; };
  for (int cell = 0; cell < cell_count; ++cell) {
    if (!is_reached_[cell]) continue;
    for (int erased = 0; erased < erase_kinds; ++erased)
      for (int k = 0; k < attr_count_; ++k)
        if (int s = state(cell, false, k, erased); is_live(s)) expand_unknown_cursor(s);
    for (int erased = 0; erased < erase_kinds; ++erased) {
      for (bool may_erase : {false, true}) {
        for (int k = 0; k < attr_count_; ++k) {
          int s = state(cell, true, k, erased);
          if (is_erasing_attr(attrs_[k]) == may_erase && is_live(s)) expand(s);
        }
      }
    }
  }
  int per_cell = 2 * attr_count_ * erase_kinds;
  // Past the last cell the cursor is unknown: writing column 80 left it so.
  int base = cell_count * per_cell;
  for (int i = 0; is_reached_[cell_count] && i < per_cell; ++i)
    if (costs_[base + i] != unreached) end_at(costs_[base + i], base + i, op_end);
  return end_cost_;
}

void FramePlanner::emit(std::string& out, int& cursor_row, int& cursor_col, int& attr) const {
  cursor_row = start_row_;
  cursor_col = start_col_;
  attr = start_attr_;
  if (next_change(0, nothing_erased, 0) == cell_count) return;
  std::vector<ScreenRenderer::PlanStep> path{end_step_};
  std::vector<int> to_states{-2};  // -2: the end
  for (int s = end_step_.prev; s >= 0; s = steps_[s].prev) {
    path.push_back(steps_[s]);
    to_states.push_back(s);
  }
  std::reverse(path.begin(), path.end());
  std::reverse(to_states.begin(), to_states.end());
  int row = start_row_, col = start_col_;  // 1-based; row 0 unknown
  int in_force = start_attr_;
  for (std::size_t n = 0; n < path.size(); ++n) {
    const ScreenRenderer::PlanStep& step = path[n];
    int to = to_states[n];
    auto move_to_state = [&] {
      int t_cell = cell_of(to);
      int t_row = t_cell / screen_cols + 1, t_col = t_cell % screen_cols + 1;
      append_move(shortest_move(row, col, t_row, t_col), row, col, t_row, t_col, out);
      row = t_row;
      col = t_col;
    };
    switch (step.op) {
      case op_write: {
        int cell = cell_of(step.prev);
        int k_to = attr_index_of(to);
        append_sgr(in_force, attrs_[k_to], out);
        in_force = attrs_[k_to];
        out += seen_[cell].ch;
        if (col < screen_cols) {
          ++col;
        } else {
          row = 0;
        }
        break;
      }
      case op_set_colour: {
        int k_to = attr_index_of(to);
        append_sgr(in_force, attrs_[k_to], out);
        in_force = attrs_[k_to];
        break;
      }
      case op_jump: move_to_state(); break;
      case op_erase_chars_jump:
        append_csi(step.count, 'X', out);
        move_to_state();
        break;
      case op_erase_chars_end: append_csi(step.count, 'X', out); break;
      case op_erase_row: out += "\x1b[K"; break;
      case op_erase_rest: out += "\x1b[J"; break;
      case op_end: break;
    }
  }
  cursor_row = row;
  cursor_col = row == 0 ? 0 : col;
  attr = in_force;
}

}  // namespace

int ansi_color(int pc_color) { return pc_to_ansi[pc_color & 0x0F]; }

std::string sgr_for(std::uint8_t attr) {
  std::string s = "0;";
  append_foreground(attr & 0x0F, s);
  s += ";40";
  if (attr & blink_bit) s += ";5";
  return s;
}

Cell seen_as(const Cell& c) {
  char ch = is_printable(c.ch) ? c.ch : '?';
  auto attr = static_cast<std::uint8_t>(c.attr & shown_bits);
  if (ch == ' ' && !(attr & blink_bit)) attr = 0;
  return {ch, attr};
}

void ScreenRenderer::take_cleared(TerminalSize size) {
  shown_ = Shown::blank;
  shown_size_ = size;
  shown_cells_.fill(unknown_cell);
  cursor_row_ = 0;
  attr_ = no_attr;
}

std::string ScreenRenderer::render(const Page& page, TerminalSize size) {
  std::string out;
  bool has_new_size = size != shown_size_;
  shown_size_ = size;
  if (size.rows < screen_rows || size.cols < screen_cols) {
    if (has_new_size || shown_ != Shown::message) draw_message(size, out);
  } else {
    // A change of size may have moved or cut anything on the terminal.
    if (has_new_size || shown_ == Shown::message || shown_ == Shown::unknown) clear(out);
    if (shown_ != Shown::page || page != last_page_) {
      Page seen;
      for (int i = 0; i < cell_count; ++i) seen[i] = seen_as(page[i]);
      if (seen != shown_cells_) draw_changes(seen, size, out);
      last_page_ = page;
    }
    shown_ = Shown::page;
  }
  if (out.empty() || !is_synchronized_) return out;
  return "\x1b[?2026h" + out + "\x1b[?2026l";
}

void ScreenRenderer::clear(std::string& out) {
  out += "\x1b[0m\x1b[2J";
  attr_ = no_attr;
  cursor_row_ = 0;
  shown_cells_.fill(unknown_cell);
  shown_ = Shown::blank;
}

void ScreenRenderer::draw_message(TerminalSize size, std::string& out) {
  clear(out);
  out += "\x1b[H";
  char text[96];
  int len = std::snprintf(text, sizeof text, "needs at least 80x25, this terminal is %dx%d", size.cols, size.rows);
  out.append(text, size.cols > 0 && len > size.cols ? size.cols : len);
  shown_ = Shown::message;
}

// Plans the frame twice where the whole display may be erased: over what
// the terminal shows, and after an erase of everything (which must run
// with a foreground on black without blink in force).
void ScreenRenderer::draw_changes(const Page& seen, TerminalSize size, std::string& out) {
  Permits permits{size.cols == screen_cols, size.cols == screen_cols && size.rows == screen_rows};
  FramePlanner over_shown(seen, shown_cells_, false, permits, cursor_row_, cursor_col_, attr_, over_shown_);
  std::int32_t kept_bytes = over_shown.search();
  if (permits.may_erase_rest) {
    int erase_attr = attr_;
    if (!is_erasing_attr(attr_)) {
      auto first = std::find_if(seen.begin(), seen.end(), [](const Cell& c) { return !is_still_blank(c); });
      erase_attr = attr_ != no_attr ? (attr_ & 0x0F) : first != seen.end() ? (first->attr & 0x0F) : 0x07;
    }
    std::int32_t prefix = sgr_bytes(attr_, erase_attr) + 4;
    std::int32_t drawn = 0;
    for (const Cell& c : seen) drawn += is_still_blank(c) ? 0 : 1;
    if (prefix + drawn < kept_bytes) {
      FramePlanner over_cleared(seen, shown_cells_, true, permits, cursor_row_, cursor_col_, erase_attr, over_cleared_);
      if (prefix + over_cleared.search() < kept_bytes) {
        append_sgr(attr_, erase_attr, out);
        out += "\x1b[2J";
        over_cleared.emit(out, cursor_row_, cursor_col_, attr_);
        shown_cells_ = seen;
        return;
      }
    }
  }
  over_shown.emit(out, cursor_row_, cursor_col_, attr_);
  shown_cells_ = seen;
}

}  // namespace corvale
