#include "table/study/plant_preamble.h"

#include "table/common/shown_text.h"

namespace corvale {

std::string plant_preamble(const TableRequest& request) {
  if (request.plant_path.empty() && request.plant_sets.empty()) return {};
  std::string text = "Plant: " + (request.plant_path.empty() ? std::string("built-in") : shown_text(request.plant_path));
  for (std::size_t i = 0; i < request.plant_sets.size(); ++i)
    text += (i ? ", " : ", set ") + shown_text(request.plant_sets[i]);
  return text + "\n";
}

}  // namespace corvale
