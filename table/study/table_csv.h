// The CSV form of a table: a header row of field names, then one line per
// point; inputs as the shortest decimal that reads back as the same single
// (no exponent, never -0), figures as %.9g, which reads back as the same
// single, hours as the shortest decimal that reads back as the same
// double; empty fields where there is no figure. Only a label is ever
// quoted (after RFC 4180, when it holds a comma, a quote or a line end):
// no other field can hold one.
#pragma once

#include <string>
#include <string_view>

#include "table/study/table_columns.h"

namespace corvale {

// The CSV header row, with its line end.
std::string csv_heading(const TableLayout& layout);

// One CSV line with its line end.
std::string csv_line(const TableLayout& layout, const TableLine& line);

// A CSV field as RFC 4180 writes it: quoted, with quotes doubled, when it
// holds a comma, a quote or a line end; otherwise as it is.
std::string csv_field(std::string_view text);

}  // namespace corvale
