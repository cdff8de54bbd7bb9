// A terminal emulator screen (libvterm) for reading what the program shows.
//
// Bytes the program writes go in through `feed`; what the emulator would
// answer (device attributes, mode reports) comes back from it, for the
// caller to send to the program or to withhold. Rows and columns are 1-based
// as on the program's own screen. Besides what libvterm knows, the screen
// can play a terminal with the progressive keyboard protocol (it answers
// CSI ? u and keeps the stack of pushed flags) and one that has the
// synchronized-update mode, and it notes modifyOtherKeys and synchronized
// frames, so tests can see which protocol the program chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace corvale::e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct CellView {
  char32_t ch = ' ';           // ' ' for an empty cell
  int fg_index = -1;           // palette index, -1 for the default foreground
  Rgb fg;                      // the foreground as shown
  int bg_index = -1;           // palette index, -1 for the default background
  bool is_blinking = false;
  bool is_bold = false;
};

struct VtOptions {
  bool has_keyboard_protocol = false;  // answer CSI ? u and keep pushed flags
  bool has_synchronized_output = false;  // report mode 2026 as reset (supported)
};

class VtScreen {
 public:
  VtScreen(int rows, int cols, VtOptions options = {});
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // Feeds output of the program; returns the emulator's answers.
  std::string feed(std::string_view bytes);
  void resize(int rows, int cols);

  CellView cell(int row, int col) const;
  std::string row_text(int row) const;  // the row's characters, trailing blanks kept
  std::vector<std::string> lines() const;
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool is_cursor_visible() const { return is_cursor_visible_; }
  int cursor_row() const;
  int cursor_col() const;

  // Keyboard protocol flags pushed and not popped (innermost last).
  const std::vector<int>& keyboard_flags_stack() const { return keyboard_flags_; }
  int modify_other_keys() const { return modify_other_keys_; }  // 0 when reset
  int synchronized_frames() const { return synchronized_frames_; }
  bool is_in_synchronized_frame() const { return is_in_frame_; }

  // libvterm callbacks.
  void on_output(const char* bytes, std::size_t len) { answers_.append(bytes, len); }
  int on_unrecognised_csi(const char* leader, const long args[], int argcount, const char* intermed, char command);
  int on_termprop(int prop, bool value);

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  VtOptions options_;
  std::string answers_;
  bool is_cursor_visible_ = true;
  std::vector<int> keyboard_flags_;
  int modify_other_keys_ = 0;
  int synchronized_frames_ = 0;
  bool is_in_frame_ = false;
};

// UTF-8 text of one character.
std::string to_utf8(char32_t ch);

}  // namespace corvale::e2e
