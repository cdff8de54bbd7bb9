// What the end-to-end tests look for on the program's screens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "session.h"

namespace corvale::e2e {

inline constexpr std::string_view main_title = "=======  CORVALE NUCLEAR POWER STATION";

// The main screen has been drawn: its title is there, and the page's cells
// stand on the explicit black background that a cleared terminal lacks.
inline bool shows_main_screen(const Session& s) {
  return s.text(1, 5, static_cast<int>(main_title.size())) == main_title && s.cell(1, 1).bg_index == 0 &&
         s.cell(25, 80).bg_index == 0;
}

// Waits for the first frame of the main screen.
inline void start(Session& s) { ASSERT_TRUE(s.wait_for([&] { return shows_main_screen(s); })) << s.output(); }

// The value shown after `label` on `row`, up to the next run of two blanks.
inline std::string value_after(const Session& s, int row, std::string_view label) {
  std::string line = s.row_text(row);
  std::size_t at = line.find(label);
  if (at == std::string::npos) return "<no " + std::string(label) + ">";
  std::size_t begin = line.find_first_not_of(' ', at + label.size());
  if (begin == std::string::npos) return "";
  std::size_t end = line.find("  ", begin);
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace corvale::e2e
