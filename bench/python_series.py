#!/usr/bin/env python3
"""The Python module against the program on the same studies: the time of
corvale.series (a frame in, a frame out) against the program run on the
file with its CSV read back by pandas, and the peak memory of each, each
way in a fresh interpreter (median of 3 for the time), and the ratio of the
two times. The goal: corvale.series of a million rows in at most half the
time of the program and pandas.read_csv (a ratio of 0.5 or less).

    python3 bench/series_rows.py 1000000 > /tmp/rows1m.csv
    /usr/bin/python3 bench/python_series.py build/bench [/tmp/rows1m.csv]
"""
import json
import pathlib
import statistics
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Runs in a child: the study one way, its wall time and its peak memory
# (the child's own and its children's) as JSON.
CHILD = r"""
import json, resource, subprocess, sys, tempfile, time
import pandas as pd
way, program, path, options = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
frame = pd.read_csv(path)
start = time.perf_counter()
if way == "module":
    import corvale
    rows = corvale.series(frame, **options["module"])
else:
    with tempfile.NamedTemporaryFile(suffix=".csv") as out:
        subprocess.run([program, "--series", path, "--csv"] + options["args"], stdout=out, check=True)
        rows = pd.read_csv(out.name)
seconds = time.perf_counter() - start
peak = max(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
print(json.dumps({"seconds": seconds, "peak_mb": peak / 1024, "rows": len(rows)}))
"""


def measure(way, build, path, options):
    env = {"PYTHONPATH": str(pathlib.Path(build) / "python")}
    runs = []
    for _ in range(3):
        out = subprocess.run(["/usr/bin/python3", "-c", CHILD, way, str(pathlib.Path(build) / "table" / "corvale-table"),
                              str(path), json.dumps(options)], capture_output=True, text=True, check=True, env=env)
        runs.append(json.loads(out.stdout))
    return statistics.median(r["seconds"] for r in runs), max(r["peak_mb"] for r in runs), runs[0]["rows"]


def main():
    build = sys.argv[1]
    studies = [("the example year 20 F warmer at the highest power", ROOT / "examples" / "year_intake.csv",
                {"module": {"change": {"intake_temp_f": 20}, "max_power": True},
                 "args": ["--change", "intake_temp_f=20", "--max-power"]})]
    if len(sys.argv) > 2:
        studies.append(("a million rows of nine columns", sys.argv[2], {"module": {}, "args": []}))
    print("| study | rows | corvale.series | program and pandas.read_csv | ratio |")
    print("|---|---|---|---|---|")
    for name, path, options in studies:
        module = measure("module", build, path, options)
        program = measure("program", build, path, options)
        print("| %s | %d | %.2f s, %.0f MB | %.2f s, %.0f MB | %.2f |" % (name, module[2], module[0], module[1],
                                                                          program[0], program[1], module[0] / program[0]))


if __name__ == "__main__":
    main()
