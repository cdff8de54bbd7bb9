#pragma once

// The name that stands for the standard stream where a file name is asked
// for: a series read from standard input, a chart written to standard output.

#include <string_view>

namespace corvale {

constexpr std::string_view standard_stream_path = "-";

}  // namespace corvale
