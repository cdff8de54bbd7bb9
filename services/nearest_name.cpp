/*
 * Scores a mistyped name against a list of known ones and words a hint for the message that
 * refuses it. nearest_or asks nearest_name, which runs the count of edits_between on each
 * candidate of similar enough length. Letter case is folded for A to Z alone, so the locale plays
 * no part.
 */
#include "services/nearest_name.h"

#include <algorithm>
#include <vector>

namespace corvale {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equal_in_any_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::size_t edits_between(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  // at(i, j) holds the edits from the first i letters of a to the first j of b.
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      // A swap of neighbours costs 1: from ab to ba, changes alone give 2, but at(0, 0) + 1 gives
      // 1.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  return at(a.size(), b.size());
}

std::optional<std::string_view> nearest_name(std::string_view name, std::span<const std::string_view> known) {
  std::optional<std::string_view> nearest;
  std::size_t fewest = nearest_name_edits + 1;
  for (std::string_view candidate : known) {
    // Each edit changes the length by at most one: a name much longer or
    // shorter is too far without counting (a long field stays cheap).
    const std::size_t length_gap = name.size() > candidate.size() ? name.size() - candidate.size()
                                                                  : candidate.size() - name.size();
    if (length_gap > nearest_name_edits) continue;
    const std::size_t edits = edits_between(name, candidate);
    // The strict < keeps the earlier of two equals. Two edits need a candidate of at least 6
    // letters: with 5, 2 * 3 = 6 is too many.
    if (edits < fewest && edits * 3 <= candidate.size()) {
      fewest = edits;
      nearest = candidate;
    }
  }
  return nearest;
}

std::string nearest_or(std::string_view name, std::span<const std::string_view> known, std::string_view otherwise) {
  if (std::optional<std::string_view> nearest = nearest_name(name, known)) return "; did you mean " + std::string(*nearest) + "?";
  return std::string(otherwise);
}

}  // namespace corvale
