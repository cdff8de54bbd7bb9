// A plant file: the station's data (a PlantData) as TOML, and the --set
// assignments that change one of its numbers for a run. Both programs read
// their plant through here, before anything runs.
//
// Every number has one key, SECTION.NAME as the code names it
// (`limits.outlet_f`, `curves.hrc_0.c2`); plant_keys() lists them with
// what each is. A file may leave out any key: what it leaves out keeps
// its built-in value, so an empty file is the built-in plant. The numbers
// are read as decimals and stored as the model holds them (singles, the
// curves' coefficients and the fit check's numbers as doubles).
//
// Faults are refused with their place, "FILE:LINE:COLUMN: reason" (the
// place of the key, or of its value; for a --set, "--set KEY=VALUE:
// reason"): a syntax error; an unknown key, with the nearest known one; a
// value that is no number, or not finite, or beyond the single range; a
// number of the wrong sign or beyond what the model can take (a flow of 0,
// limits ordered wrongly, a design value outside its key limits); and a
// plant whose design point cannot be computed or does not converge.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/plant_data.h"

namespace corvale {

// A fault of a plant file or of a --set, its message complete.
class PlantFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a number of the plant is held.
enum class PlantWidth {
  single,  // rounded to the nearest single
  wide,    // kept as a double
};

// What a number must be, on its own; limits ordered against each other and
// design values against their limits are checked on the whole plant.
enum class PlantRule {
  any,           // any finite number
  positive,      // above 0
  non_negative,  // 0 or above
  fraction,      // above 0, up to 1
  below_one,     // above 0, below 1
  above_one,     // above 1
};

// One number of the plant as a file names it.
struct PlantKey {
  std::string_view name;     // SECTION.NAME, or SECTION.SET.TERM for a curve
  std::string_view comment;  // what it is, with its unit: the shipped file's comment line
  PlantWidth width;
  PlantRule rule;
  double (*get)(const PlantData&);
  void (*set)(PlantData&, double);
};

// Every key, in the order of the shipped file.
std::span<const PlantKey> plant_keys();

// The key named `name`, or nullptr.
const PlantKey* find_plant_key(std::string_view name);

// The plant in `text`, read as the file `file_name` (for messages), with
// each of `sets` (KEY=VALUE) applied after it, in order, then each of
// `change_sets` (the study tool's --change-set, named so in messages).
// Throws PlantFileError.
PlantData parse_plant(std::string_view text, std::string_view file_name, std::span<const std::string_view> sets = {},
                      std::span<const std::string_view> change_sets = {});

// The plant of the file at `path` (empty: the built-in plant), with
// `sets` and then `change_sets` applied. Throws PlantFileError, also when
// the file cannot be read.
PlantData load_plant(std::string_view path, std::span<const std::string_view> sets = {},
                     std::span<const std::string_view> change_sets = {});

// The plant as a file gives it: each section, each key with its comment
// line before it, every number in the shortest decimal that reads back as
// the number held.
std::string plant_file_text(const PlantData& plant);

// A number of the plant in the shortest decimal that reads back as it is
// held.
std::string plant_number_text(const PlantKey& key, const PlantData& plant);

}  // namespace corvale
