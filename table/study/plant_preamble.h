// The preamble's lines that name the plants a study was made from: the file
// of --plant and the numbers --set changed, and the changed case's plant
// (--change-plant, --change-set). A study of the built-in plant, unchanged
// and with no changed plant, has no such line.
#pragma once

#include <string>

#include "table/study/table_request.h"

namespace corvale {

// "Plant: FILE\n", "Plant: FILE, set KEY=VALUE, KEY=VALUE\n" or, with
// --set alone, "Plant: built-in, set KEY=VALUE\n"; empty without either,
// but "Plant: built-in\n" beside a changed plant. Then, with a changed
// plant, "Changed plant: " and changed_plant_text().
std::string plant_preamble(const TableRequest& request);

// The changed case's plant in the same form: "FILE" or "FILE, set
// KEY=VALUE, ..." (--change-plant's file and --change-set's numbers) or,
// with --change-set alone, the study's plant and the numbers of --set and
// --change-set in their order; empty without a changed plant.
std::string changed_plant_text(const TableRequest& request);

}  // namespace corvale
