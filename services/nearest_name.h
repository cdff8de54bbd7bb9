// The known name a mistyped one was meant to be: the programs' options,
// the study tool's inputs, figures and series columns all answer a name
// they do not know with the nearest one they do.
//
// Pure: no state, no output.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvale {

// Whether `a` and `b` are the same name, letter case ignored.
bool equal_in_any_case(std::string_view a, std::string_view b);

// Letters to insert, remove, change or swap with their neighbour to turn
// `a` into `b`, letter case ignored.
std::size_t edits_between(std::string_view a, std::string_view b);

// Most edits between a mistyped name and the known name it is taken to
// mean.
constexpr std::size_t nearest_name_edits = 2;

// The name of `known` nearest to `name`, when one is near enough: at most
// nearest_name_edits edits away, and a short name only when most of it is
// kept (no more edits than a third of its letters). Of two as near, the
// first in `known`.
std::optional<std::string_view> nearest_name(std::string_view name, std::span<const std::string_view> known);

// "; did you mean NAME?" for the name of `known` nearest to `name`, or
// `otherwise` when none is near.
std::string nearest_or(std::string_view name, std::span<const std::string_view> known, std::string_view otherwise);

}  // namespace corvale
