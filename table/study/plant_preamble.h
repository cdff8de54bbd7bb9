// The preamble's line that names the plant a study was made from: the file
// of --plant and the numbers --set changed. A study of the built-in plant,
// unchanged, has no such line.
#pragma once

#include <string>

#include "table/study/table_request.h"

namespace corvale {

// "Plant: FILE\n", "Plant: FILE, set KEY=VALUE, KEY=VALUE\n" or, with
// --set alone, "Plant: built-in, set KEY=VALUE\n"; empty without either.
std::string plant_preamble(const TableRequest& request);

}  // namespace corvale
