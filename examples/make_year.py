#!/usr/bin/env python3
"""Writes year_intake.csv: a year of hourly ocean intake temperatures.

The temperatures are made up from a formula, not measured:

    T(d, h) = 55 - 9 cos(2 pi (d + h/24 - 55) / 365) + 1.5 cos(2 pi (h - 15) / 24)

with d the day of the year counted from 0 (1 January) and h the hour of
the day (0 to 23). The seasonal term is coldest at day 55 (25 February,
46 F) and warmest half a year later (26 August, 64 F); the daily term
swings 1.5 F either way, warmest at 15:00 and coldest at 03:00. Values are
rounded to 0.1 F, so the whole year lies within 44.5 and 65.5 F, inside
the intake key's limits of 29 to 100 F.

Rows are 2026-01-01T00:00 to 2026-12-31T23:00 (8,760 hours; 2026 is no
leap year), one per hour, with the columns `time` (a label, ISO 8601
local time) and `intake_temp_f`. Each row lasts one hour, the default of a
series file, so there is no hours column.

Usage: make_year.py [OUTPUT]   (default: year_intake.csv beside this script)
"""

import datetime
import math
import pathlib
import sys

YEAR = 2026
MEAN_F = 55.0
SEASONAL_AMPLITUDE_F = 9.0
COLDEST_DAY = 55.0  # days after 1 January 00:00
DAILY_AMPLITUDE_F = 1.5
WARMEST_HOUR = 15.0
DAYS_PER_YEAR = 365.0
LOWEST_F, HIGHEST_F = 29.0, 100.0  # the intake key's limits


def intake_temp_f(day, hour):
    season = -SEASONAL_AMPLITUDE_F * math.cos(2 * math.pi * (day + hour / 24 - COLDEST_DAY) / DAYS_PER_YEAR)
    daily = DAILY_AMPLITUDE_F * math.cos(2 * math.pi * (hour - WARMEST_HOUR) / 24)
    return MEAN_F + season + daily


def rows():
    start = datetime.datetime(YEAR, 1, 1)
    hours = (datetime.datetime(YEAR + 1, 1, 1) - start) // datetime.timedelta(hours=1)
    for n in range(hours):
        when = start + datetime.timedelta(hours=n)
        value = f"{intake_temp_f(n // 24, n % 24):.1f}"
        if not LOWEST_F <= float(value) <= HIGHEST_F:
            raise ValueError(f"{when}: {value} F is outside the intake limits")
        yield when.strftime("%Y-%m-%dT%H:%M"), value


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("year_intake.csv")
    with open(out, "w", newline="\n", encoding="ascii") as f:
        f.write("time,intake_temp_f\n")
        for when, value in rows():
            f.write(f"{when},{value}\n")


if __name__ == "__main__":
    main()
