#!/usr/bin/env python3
"""Writes a series file of N rows with all nine columns (a time label, the
seven inputs and hours), random within the inputs' ordinary range and the
same for the same N: the file the series memory and speed figures are
measured on.

    python3 bench/series_rows.py 1000000 > /tmp/rows1m.csv
    /usr/bin/time -f '%M KB' build/bench/table/corvale-table --series /tmp/rows1m.csv --totals
"""
import random
import sys


def main():
    count = int(sys.argv[1])
    rng = random.Random(1)
    out = sys.stdout
    out.write("time,power_level,circ_gpm,intake_temp_f,cleanliness,recirc_frac,"
              "hotwell_dev_f,vacuum_loss_inhg,hours\n")
    for i in range(count):
        out.write("2026-01-01T%02d:00,%.3f,%d,%.1f,%.2f,%.5f,%.1f,%.2f,1\n" % (
            i % 24, rng.uniform(0.5, 1.0), rng.randint(250000, 330000), rng.uniform(35, 80),
            rng.uniform(0.7, 1), rng.uniform(0.00001, 0.1), rng.uniform(0, 3), rng.uniform(0, 0.5)))


if __name__ == "__main__":
    main()
