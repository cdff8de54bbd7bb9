// The main screen, drawn on display page 0 once per pass.
#pragma once

#include "console/program.h"

namespace corvale {

void draw_main_screen(Program& p);

}  // namespace corvale
