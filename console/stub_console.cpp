// Placeholder until the main screen and the key commands land.
#include "console/key_commands.h"
#include "console/main_screen.h"

namespace corvale {
void draw_main_screen(Program& p) { p.console.poll_traps(); }
void arm_key_commands(Program&) {}
}  // namespace corvale
