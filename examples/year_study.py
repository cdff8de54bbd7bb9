#!/usr/bin/python3
"""The heat-wave study of the README from Python: the example year 20 F
warmer at the highest power within the limits, its totals, and a chart of
the power found drawn with matplotlib.

    PYTHONPATH=build/release/python /usr/bin/python3 examples/year_study.py [CHART]

(after `scripts/start`, or with the module installed by `cmake --install`,
no PYTHONPATH). The module is built for Debian's own interpreter,
/usr/bin/python3, with Debian's numpy, pandas and matplotlib: another
python3 first on PATH may not load it. CHART defaults to
doc/year_python.png.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402

import corvale  # noqa: E402

here = pathlib.Path(__file__).parent
chart = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "doc" / "year_python.png"

year = pd.read_csv(here / "year_intake.csv")
options = {"change": {"intake_temp_f": 20}, "max_power": True}
rows = corvale.series(year, **options)
totals = corvale.totals(year, **options)
print("MWh lost to the limits in the warmer year: %.2f" % totals["changed_mwh_lost_to_limits"])
print("their value: $%.2f" % totals["changed_value_lost_usd"])
print("hours derated: %.0f" % totals["changed_hours_derated"])

time = pd.to_datetime(rows["time"])
figure, (power, intake) = plt.subplots(2, 1, sharex=True, figsize=(10, 6))
power.plot(time, rows["changed_max_power_level"], color="tab:red", linewidth=0.8, label="20 F warmer")
power.plot(time, rows["max_power_level"], color="tab:blue", linewidth=0.8, label="as given")
power.set_ylabel("highest power within the limits")
power.legend(loc="lower left")
intake.plot(time, rows["changed_intake_temp_f"], color="tab:red", linewidth=0.8)
intake.plot(time, rows["intake_temp_f"], color="tab:blue", linewidth=0.8)
intake.set_ylabel("intake temperature, F")
figure.suptitle("The example year at the highest power within bp-alarm, rise and outlet")
figure.tight_layout()
figure.savefig(chart, dpi=80, metadata={"Software": None})
