// The trapped keys and their actions.
#pragma once

#include "console/program.h"

namespace corvale {

void arm_key_commands(Program& p);

}  // namespace corvale
