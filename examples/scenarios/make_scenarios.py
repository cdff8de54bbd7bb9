#!/usr/bin/env python3
"""Writes the training scenarios of this folder (Python 3, standard library
only): series files for `corvale --scenario FILE`, each row holding the
inputs the scenario sets for its hours. The conditions are our own, made up
from formulas, not measured.

  heat_wave.csv     24 hourly rows: the sea from 70 F at midnight to 88 F at
                    14:00 and 15:00 and back to 70.5 F, in steps of 0.5 F;
                    the price 40 $/MWh, peaking at 120 at 19:00
  pump_trip.csv     7 hours in quarters: one of three circulating pumps
                    trips at 14:00 (311,000 to 207,333 gpm) and is back at
                    16:30, the sea 66 to 68 F, 60 $/MWh, 75 from 17:00
  air_leak.csv      a day shift in half hours: an air leak adding 0 to
                    3 in.Hg of backpressure, the sea at 55 F
  fouling_week.csv  168 hourly rows: cleanliness from 0.95 down to 0.55,
                    the sea 72 F with a daily swing of 3 F

Usage: python3 examples/scenarios/make_scenarios.py [FOLDER]
"""
import math
import os
import sys


def half_degrees(t):
    return f"{round(t * 2) / 2:g}"


def heat_wave():
    rows = ["time,intake_temp_f,price_per_mwh"]
    for h in range(24):
        if h <= 15:
            t = 70 + 18 * (1 - math.cos(math.pi * h / 15)) / 2
        else:
            t = 88 - 18 * (1 - math.cos(math.pi * (h - 15) / 9)) / 2
        price = round(40 + 80 * math.exp(-(((h - 19) / 2.5) ** 2)))
        rows.append(f"2026-08-26T{h:02d}:00,{half_degrees(t)},{price}")
    return rows


def pump_trip():
    rows = ["time,circ_gpm,intake_temp_f,price_per_mwh,hours"]
    for q in range(12 * 4, 19 * 4):
        h, m = divmod(q * 15, 60)
        flow = 207333 if 14 * 60 <= q * 15 < 16 * 60 + 30 else 311000
        t = 66 + 2 * math.sin(math.pi * (q / 4 - 12) / 7)
        rows.append(f"2026-07-14T{h:02d}:{m:02d},{flow},{half_degrees(t)},{60 if h < 17 else 75},0.25")
    return rows


def air_leak():
    rows = ["time,vacuum_loss_inhg,intake_temp_f,hours"]
    for k in range(16):
        h, m = divmod(6 * 60 + k * 30, 60)
        rows.append(f"2026-03-02T{h:02d}:{m:02d},{round(0.2 * k, 2):g},55,0.5")
    return rows


def fouling_week():
    rows = ["time,cleanliness,intake_temp_f"]
    for k in range(168):
        d, h = divmod(k, 24)
        c = 0.95 - 0.40 * k / 167
        t = 72 + 3 * math.sin(2 * math.pi * (h - 9) / 24)
        rows.append(f"2026-09-{7 + d:02d}T{h:02d}:00,{round(c, 3):g},{half_degrees(t)}")
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, rows in [("heat_wave", heat_wave()), ("pump_trip", pump_trip()), ("air_leak", air_leak()),
                       ("fouling_week", fouling_week())]:
        with open(os.path.join(folder, name + ".csv"), "w") as f:
            f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
