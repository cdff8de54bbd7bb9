/*
 * Drives a libvterm emulator and turns its callbacks into state that tests can read. The C
 * callbacks receive the VtScreen as their user pointer and forward to its methods while
 * vterm_input_write is running, so replies pile up in answers_ until feed hands them over. Before
 * and between those writes, feed scans the raw bytes itself for the sequences that libvterm does
 * not report. The reading methods ask libvterm for its current state and convert between its
 * 0-based positions and the 1-based ones used here.
 */
#include "vt_screen.h"

#include <vterm.h>

namespace corvale::e2e {

namespace {

void output_callback(const char* s, std::size_t len, void* user) { static_cast<VtScreen*>(user)->on_output(s, len); }

int csi_fallback(const char* leader, const long args[], int argcount, const char* intermed, char command, void* user) {
  return static_cast<VtScreen*>(user)->on_unrecognised_csi(leader, args, argcount, intermed, command);
}

int termprop_callback(VTermProp prop, VTermValue* val, void* user) {
  if (prop != VTERM_PROP_CURSORVISIBLE) return 1;
  return static_cast<VtScreen*>(user)->on_termprop(prop, val->boolean);
}

// Callbacks left null are skipped by libvterm, so only the property change needs filling in.
VTermScreenCallbacks screen_callbacks() {
  VTermScreenCallbacks cb{};
  cb.settermprop = termprop_callback;
  return cb;
}

VTermParserCallbacks fallbacks() {
  VTermParserCallbacks cb{};
  cb.csi = csi_fallback;
  return cb;
}

// libvterm keeps pointers to these tables rather than copies, so they must outlive every screen.
const VTermScreenCallbacks the_screen_callbacks = screen_callbacks();
const VTermParserCallbacks the_fallbacks = fallbacks();

// A parameter can be absent because the list is shorter or because it was left empty between
// separators; both give the fallback. CSI_ARG strips the flag bit that libvterm stores along with
// the number.
long arg_or(const long args[], int argcount, int i, long fallback) {
  if (i >= argcount || CSI_ARG_IS_MISSING(args[i])) return fallback;
  return CSI_ARG(args[i]);
}

}  // namespace

// The lead byte carries the length mark and the top bits, and each further byte carries six bits.
// U+2500, for example, takes the three-byte branch and becomes E2 94 80.
std::string to_utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

VtScreen::VtScreen(int rows, int cols, VtOptions options) : rows_(rows), cols_(cols), options_(options) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, output_callback, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &the_screen_callbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &the_fallbacks, this);
  // A hard reset is needed before the screen is used. It comes after the callbacks are set, so
  // that the initial cursor visibility is reported too.
  vterm_screen_reset(screen_, 1);
}

// The screen belongs to the VTerm and is freed with it.
VtScreen::~VtScreen() { vterm_free(vt_); }

std::string VtScreen::feed(std::string_view bytes) {
  // Synchronized frames are counted here: libvterm does not know the mode.
  constexpr std::string_view begin = "\x1b[?2026h", end = "\x1b[?2026l";
  for (std::size_t at = bytes.find(begin); at != std::string_view::npos; at = bytes.find(begin, at + 1)) {
    ++synchronized_frames_;
  }
  // The last marker in the chunk decides the state, so begin, end, begin leaves a frame open. A
  // chunk without markers keeps the earlier state.
  std::size_t last_begin = bytes.rfind(begin), last_end = bytes.rfind(end);
  if (last_begin != std::string_view::npos || last_end != std::string_view::npos)
    is_in_frame_ = last_begin != std::string_view::npos && (last_end == std::string_view::npos || last_end < last_begin);
  // libvterm takes CSI < n u for a sequence of its own and never reports
  // it, so pops of the keyboard flags are found here, in order with the rest.
  constexpr std::string_view pop = "\x1b[<";
  std::size_t from = 0;
  for (std::size_t at = bytes.find(pop); at != std::string_view::npos; at = bytes.find(pop, at + 1)) {
    std::size_t end = at + pop.size();
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    // Not a pop after all; since from stays put, these bytes go to libvterm with the next write.
    if (end >= bytes.size() || bytes[end] != 'u') continue;
    // Everything up to and including the pop is parsed first, so a push earlier in the same chunk
    // is already on the stack when it is popped.
    vterm_input_write(vt_, bytes.data() + from, end + 1 - from);
    from = end + 1;
    if (!options_.has_keyboard_protocol) continue;
    // A pop without a number removes one entry; a number larger than the stack just empties it.
    int n = end > at + pop.size() ? std::stoi(std::string(bytes.substr(at + pop.size(), end - at - pop.size()))) : 1;
    for (; n > 0 && !keyboard_flags_.empty(); --n) keyboard_flags_.pop_back();
  }
  vterm_input_write(vt_, bytes.data() + from, bytes.size() - from);
  vterm_screen_flush_damage(screen_);
  std::string out;
  // The swap also empties answers_, so no reply is returned twice.
  out.swap(answers_);
  if (options_.has_synchronized_output) {
    // libvterm answers 0, mode not recognised. Changing it to 2 says that the mode is known and
    // currently reset, and the length stays the same.
    constexpr std::string_view unknown = "\x1b[?2026;0$y";
    for (std::size_t at = out.find(unknown); at != std::string::npos; at = out.find(unknown, at + 1))
      out.replace(at, unknown.size(), "\x1b[?2026;2$y");
  }
  return out;
}

void VtScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
}

int VtScreen::on_unrecognised_csi(const char* leader, const long args[], int argcount, const char*, char command) {
  char lead = leader ? leader[0] : 0;
  if (command == 'u' && options_.has_keyboard_protocol) {
    if (lead == '?') {
      // The answer is the innermost entry, such as 13 after a push of 13, or 0 with nothing
      // pushed.
      answers_ += "\x1b[?" + std::to_string(keyboard_flags_.empty() ? 0 : keyboard_flags_.back()) + "u";
    } else if (lead == '>') {
      keyboard_flags_.push_back(static_cast<int>(arg_or(args, argcount, 0, 0)));
    }
    return 1;
  }
  // The fallback of -1 keeps a sequence without parameters from matching. "CSI > 4 ; 2 m" stores
  // 2, and "CSI > 4 m" stores 0, the reset.
  if (command == 'm' && lead == '>' && arg_or(args, argcount, 0, -1) == 4) {
    modify_other_keys_ = static_cast<int>(arg_or(args, argcount, 1, 0));
    return 1;
  }
  return 0;
}

int VtScreen::on_termprop(int, bool value) {
  is_cursor_visible_ = value;
  return 1;
}

CellView VtScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  CellView v;
  // A cell with nothing written in it has 0 as its first character.
  v.ch = c.chars[0] ? c.chars[0] : U' ';
  v.is_blinking = c.attrs.blink;
  v.is_bold = c.attrs.bold;
  // The default colour is tested first, so that it stays -1 even if libvterm holds it as an index.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_INDEXED(&c.fg)) v.fg_index = c.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg) && VTERM_COLOR_IS_INDEXED(&c.bg)) v.bg_index = c.bg.indexed.idx;
  // The conversion works in place, so it is done on a copy; the default colour is resolved to RGB
  // as well.
  VTermColor fg = c.fg;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  v.fg = {fg.rgb.red, fg.rgb.green, fg.rgb.blue};
  return v;
}

std::string VtScreen::row_text(int row) const {
  std::string s;
  for (int col = 1; col <= cols_; ++col) s += to_utf8(cell(row, col).ch);
  return s;
}

std::vector<std::string> VtScreen::lines() const {
  std::vector<std::string> out;
  for (int row = 1; row <= rows_; ++row) out.push_back(row_text(row));
  return out;
}

int VtScreen::cursor_row() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.row + 1;
}

int VtScreen::cursor_col() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col + 1;
}

}  // namespace corvale::e2e
