// Time on a chart's x axis: a series' labels read as ISO 8601 dates and
// date-times, and the ticks of an axis of time.
//
// A time is seconds from 1970-01-01T00:00 UTC on the Gregorian calendar,
// as a double (a fraction of a second kept to about a microsecond). A label
// is a date YYYY-MM-DD, or a date and a time of day joined by 'T' or a
// space: HH:MM, HH:MM:SS, or HH:MM:SS with a fraction after '.' or ','. A
// time of day may end in a zone: 'Z' (UTC) or an offset +HH:MM, +HHMM or
// +HH (or with '-'), which is taken off to give UTC. Without a zone a label
// is read as UTC, so that a plain calendar keeps its days. Hours run to 23,
// minutes and seconds to 59 (no leap second, no 24:00), and a day must
// exist in its month: 2024-02-29 does, 2023-02-29 and 2024-04-31 do not.
// Week dates, ordinal dates and reduced forms (YYYY-MM, THH) are not read.
//
// Tick labels are in UTC: HH:MM, "Mon DD", "Mon" or the year, by the step.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/chart/chart_axis.h"

namespace corvale {

// The time a label gives, in seconds; none when it is no such label.
std::optional<double> iso_seconds(std::string_view label);

// The ticks of a time axis over `w` (seconds from 1970-01-01T00:00 UTC), `length_units` long, with
// labels `height_units` high: those of the finest step of minutes, hours,
// days, calendar months or years (counted from 1970-01-01T00:00, or from
// January) that gives at most 13 ticks whose neighbouring labels leave at
// least their own width between them.
std::vector<AxisTick> time_ticks(PlotWindow w, double length_units, double height_units);

}  // namespace corvale
