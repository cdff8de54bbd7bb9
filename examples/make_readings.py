#!/usr/bin/env python3
"""Writes month_truth.csv and month_readings.csv: a month of hourly plant
readings of our own making, and the plant that made them.

The plant (month_truth.csv) is made up, not measured. July 2026, 744 hours:

- power_level 1.000, but 0.900 from 22:00 on 8 July to 06:00 on 9 July (a
  load reduction);
- intake_temp_f 60 + 2 sin(2 pi d / 31) + 1.5 cos(2 pi (h - 15) / 24), to
  0.1 F, with d the day counted from 0 and h the hour;
- circ_gpm 311000, but 280000 while a circulating pump is out, from 06:00 on
  16 July to 18:00 on 17 July;
- cleanliness falling from 0.95 by 0.006 a day (fouling), back to 0.95 at
  00:00 on 21 July (a tube cleaning), falling again after;
- vacuum_loss_inhg 0, but during an air in-leakage from 14:00 on 12 July
  for 20 hours it rises from 0.5 to 4.5 in.Hg and stops;
- price_per_mwh 45 $/MWh from 23:00 to 07:00, 70 from 14:00 to 19:00, 55
  otherwise.

The readings (month_readings.csv) are the figures the simulator's model
gives for those hours (run through corvale-table), as gauges would read
them: backpressure with a gauge noise of 0.02 in.Hg (normal, seeded),
rounded to 0.01 in.Hg; the condenser's temperature rise with a noise of
0.1 F, rounded to 0.01 F. They give time, power_level, intake_temp_f,
price_per_mwh and the two readings, backpressure and cond_dt_f: the flow
and the cleanliness are what a study of the readings finds again.

Usage: make_readings.py CORVALE_TABLE [FOLDER]
   (CORVALE_TABLE: the program, e.g. build/test/table/corvale-table;
    FOLDER: where the files go, default this script's folder)
"""

import csv
import datetime
import io
import math
import pathlib
import random
import subprocess
import sys

START = datetime.datetime(2026, 7, 1)
HOURS = 31 * 24
FOULING_PER_DAY = 0.006
CLEAN = 0.95
CLEANING = datetime.datetime(2026, 7, 21)
LEAK_START = datetime.datetime(2026, 7, 12, 14)
LEAK_HOURS = 20
PUMP_OUT = (datetime.datetime(2026, 7, 16, 6), datetime.datetime(2026, 7, 17, 18))
LOAD_REDUCTION = (datetime.datetime(2026, 7, 8, 22), datetime.datetime(2026, 7, 9, 6))
BP_NOISE_INHG = 0.02
RISE_NOISE_F = 0.1


def plant_at(hour):
    t = START + datetime.timedelta(hours=hour)
    day = hour / 24
    power = 0.9 if LOAD_REDUCTION[0] <= t < LOAD_REDUCTION[1] else 1.0
    intake = round(60 + 2 * math.sin(2 * math.pi * day / 31) + 1.5 * math.cos(2 * math.pi * (t.hour - 15) / 24), 1)
    circ = 280000 if PUMP_OUT[0] <= t < PUMP_OUT[1] else 311000
    since = (t - (CLEANING if t >= CLEANING else START)).total_seconds() / 86400
    cleanliness = round(CLEAN - FOULING_PER_DAY * since, 4)
    leak_hour = (t - LEAK_START).total_seconds() / 3600
    leak = round(0.5 + 4 * leak_hour / (LEAK_HOURS - 1), 3) if 0 <= leak_hour < LEAK_HOURS else 0
    price = 45 if t.hour >= 23 or t.hour < 7 else 70 if 14 <= t.hour < 19 else 55
    return {"time": t.strftime("%Y-%m-%dT%H:%M"), "power_level": power, "circ_gpm": circ, "intake_temp_f": intake,
            "cleanliness": cleanliness, "vacuum_loss_inhg": leak, "price_per_mwh": price}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    folder = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else pathlib.Path(__file__).parent
    plants = [plant_at(h) for h in range(HOURS)]
    columns = ["time", "power_level", "circ_gpm", "intake_temp_f", "cleanliness", "vacuum_loss_inhg", "price_per_mwh"]
    truth = io.StringIO()
    writer = csv.DictWriter(truth, columns, lineterminator="\n")
    writer.writeheader()
    writer.writerows(plants)
    (folder / "month_truth.csv").write_text(truth.getvalue())
    solved = subprocess.run([program, "--series", "-", "--csv"], input=truth.getvalue(), capture_output=True,
                            text=True, check=True).stdout
    rng = random.Random(2026)
    lines = ["time,power_level,intake_temp_f,price_per_mwh,backpressure,cond_dt_f"]
    for plant, row in zip(plants, csv.DictReader(io.StringIO(solved))):
        backpressure = float(row["backpressure"]) + rng.gauss(0, BP_NOISE_INHG)
        rise = float(row["cond_dt_f"]) + rng.gauss(0, RISE_NOISE_F)
        lines.append("%s,%.3f,%.1f,%d,%.2f,%.2f" % (plant["time"], plant["power_level"], plant["intake_temp_f"],
                                                    plant["price_per_mwh"], backpressure, rise))
    (folder / "month_readings.csv").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
