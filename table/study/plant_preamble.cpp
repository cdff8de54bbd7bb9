/*
 * Turns a study's plant path and set numbers into preamble lines: one helper formats a path with
 * up to two lists of numbers, and both functions below go through it, so the two lines share one
 * form.
 */
#include "table/study/plant_preamble.h"

#include "services/shown_text.h"

namespace corvale {
namespace {

// A plant's file (or "built-in") and the numbers set over it.
std::string plant_text(const std::string& path, const std::vector<std::string>& sets,
                       const std::vector<std::string>& more_sets = {}) {
  std::string text = path.empty() ? std::string("built-in") : shown_text(path);
  std::size_t count = 0;
  // The count runs on across both lists, so ", set " comes once: {a=1} and {b=2} give ", set a=1,
  // b=2".
  for (const std::vector<std::string>* list : {&sets, &more_sets})
    for (const std::string& set : *list) text += (count++ ? ", " : ", set ") + shown_text(set);
  return text;
}

}  // namespace

std::string plant_preamble(const TableRequest& request) {
  const bool is_built_in = request.plant_path.empty() && request.plant_sets.empty();
  if (is_built_in && !request.has_changed_plant()) return {};
  std::string text = "Plant: " + plant_text(request.plant_path, request.plant_sets) + "\n";
  if (request.has_changed_plant()) text += "Changed plant: " + changed_plant_text(request) + "\n";
  return text;
}

std::string changed_plant_text(const TableRequest& request) {
  if (!request.has_changed_plant()) return {};
  // With a file of its own the changed plant drops the study's numbers; without one they stay,
  // ahead of the changed ones.
  if (!request.changed_plant_path.empty()) return plant_text(request.changed_plant_path, request.changed_plant_sets);
  return plant_text(request.plant_path, request.plant_sets, request.changed_plant_sets);
}

}  // namespace corvale
