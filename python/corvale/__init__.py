"""The CORVALE steam plant model and its studies, from Python.

Every function runs corvale-table's own C++ code in this process (the
module `corvale._corvale`): the same rules, the same solutions and the same
numbers as the program, as its CSV output reads back with pandas.

    import corvale, pandas
    year = pandas.read_csv("examples/year_intake.csv")
    rows = corvale.series(year, change={"intake_temp_f": 20}, max_power=True)
    totals = corvale.totals(year, change={"intake_temp_f": 20}, max_power=True)

Options are corvale-table's long options with `_` for `-`, taking Python
values: `change={"intake_temp_f": 2}`, `change_to={"cleanliness": 0.95}`,
`max_power=True`, `limits=["bp-alarm", "outlet"]`,
`solve={"cleanliness": "backpressure"}` (or `{"intake_temp_f":
("backpressure", 3.81)}` for a constant target), `within={"circ_gpm":
(250000, 350000)}`, `tolerance={...}`, `uncertainty={"backpressure": 0.02}`,
`baseline={"cleanliness": 0.9}`, `jobs=4`, `label="time"`,
`plot="chart.svg"`, `plot_figures=["gross_mwe"]`. An input's name sets it
for every point (`circ_gpm=300000`). Bad input raises ValueError with the
program's message; nothing is printed.
"""

import math
import os
import re
import tempfile

import numpy as np
import pandas as pd

from . import _corvale

__all__ = ["solve", "series", "totals", "sweep", "input_names"]

# The name a frame is given in the run's messages.
_FRAME = "frame"
_INPUTS = tuple(_corvale.input_names())
# Options given as NAME=VALUE pairs, one option per pair.
_PAIR_OPTIONS = ("change", "change_to", "tolerance", "uncertainty")
_LIST_OPTIONS = ("limits", "plot_figures")


def input_names():
    """The inputs a study sets, in the order of the simulator's screen."""
    return _INPUTS


def _number(value):
    """A number as the program reads it: the shortest decimal of the value."""
    if isinstance(value, (bool, np.bool_)):
        raise ValueError("%r is not a number" % (value,))
    if isinstance(value, (int, np.integer)):
        return str(int(value))
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    return str(value)


def _option_args(options):
    # The inputs come first: an option that takes NAME=VALUE pairs
    # (--baseline) would take the inputs that follow it as its own.
    args = ["%s=%s" % (name, _number(value)) for name, value in options.items() if name in _INPUTS]
    for name, value in options.items():
        flag = "--" + name.replace("_", "-")
        if name in _INPUTS:
            continue
        elif value is None or value is False:
            continue
        elif value is True:
            args.append(flag)
        elif name in _PAIR_OPTIONS:
            for key, amount in dict(value).items():
                args += [flag, "%s=%s" % (key, _number(amount))]
        elif name == "solve":
            for key, target in dict(value).items():
                if isinstance(target, (tuple, list)):
                    figure, constant = target
                    target = "%s=%s" % (figure, _number(constant))
                args += [flag, "%s:%s" % (key, target)]
        elif name == "within":
            for key, (low, high) in dict(value).items():
                args += [flag, "%s=%s:%s" % (key, _number(low), _number(high))]
        elif name == "baseline":
            args.append(flag)
            args += ["%s=%s" % (key, _number(amount)) for key, amount in dict(value).items()]
        elif name in _LIST_OPTIONS:
            args += [flag, value if isinstance(value, str) else ",".join(value)]
        else:
            args += [flag, _number(value)]
    return args


def _frame_columns(frame):
    """A frame (or a dict of arrays) as (name, numbers or texts) columns."""
    if isinstance(frame, pd.DataFrame):
        items = [(str(name), frame[name].to_numpy()) for name in frame.columns]
    else:
        items = [(str(name), np.asarray(values)) for name, values in dict(frame).items()]
    columns = []
    for name, values in items:
        if values.dtype.kind == "i" or (values.dtype.kind == "u" and values.dtype.itemsize < 8):
            columns.append((name, np.ascontiguousarray(values, dtype=np.int64)))
        elif values.dtype.kind in "bf":
            columns.append((name, np.ascontiguousarray(values, dtype=np.float64)))
        elif values.dtype.kind == "u":
            columns.append((name, [str(v) for v in values]))
        else:
            columns.append((name, ["" if v is None or (isinstance(v, float) and math.isnan(v)) else str(v)
                                   for v in values]))
    return columns


def _message(err, columns):
    """The program's message, a frame's place as its row and column."""
    text = err.strip()
    if text.startswith("corvale-table: "):
        text = text[len("corvale-table: "):]
    place = re.match(r"^%s:(\d+):(\d+): (.*)$" % re.escape(_FRAME), text, re.S)
    if place and columns is not None:
        line, column, reason = int(place.group(1)), int(place.group(2)), place.group(3)
        name = columns[column - 1][0] if 0 < column <= len(columns) else "?"
        where = "the column names" if line == 1 else "row %d" % (line - 2)
        return "%s, column %s: %s" % (where, name, reason)
    return text


def _table(args, frame=None):
    """The run's CSV table, read back by pandas as a file of it would be."""
    columns = None
    if frame is not None:
        columns = _frame_columns(frame)
        args = ["--series", _FRAME] + args
    handle, path = tempfile.mkstemp(prefix="corvale-", suffix=".csv")
    os.close(handle)
    try:
        status, err = _corvale.run(args + ["--csv"], columns, path)
        if status == 2:
            raise ValueError(_message(err, columns))
        if status != 0:
            raise OSError(_message(err, columns))
        return pd.read_csv(path)
    finally:
        os.unlink(path)


def _row_dict(table):
    """The first row of a table by column, each value of its column's type."""
    return table.head(1).to_dict("records")[0]


def solve(**inputs):
    """One point at these inputs (and options): every figure by its CSV
    name, its status (empty when settled) and `beyond_fit`, as one row of
    `corvale-table --csv`."""
    row = _row_dict(_table(_option_args(inputs)))
    status = row.get("status")
    row["status"] = "" if status is None or (isinstance(status, float) and math.isnan(status)) else status
    row["beyond_fit"] = "beyond fit" in row["status"]
    return row


def series(frame, **options):
    """The rows of a series given as a DataFrame or a dict of arrays (the
    columns a series file has): equal to pandas.read_csv of
    `corvale-table --series FILE --csv` with the same options."""
    return _table(_option_args(options), frame)


def totals(frame, **options):
    """The totals of a series, as `corvale-table --series FILE --csv
    --totals`: a dict of each total by its CSV name."""
    return _row_dict(_table(_option_args(options) + ["--totals"], frame))


def sweep(**axes_and_inputs):
    """A sweep or a grid: an input given as (FROM, TO, STEP) or "FROM:TO:STEP"
    is swept (two make a grid, the first the outer), any other input is
    fixed; options as for series. Equal to pandas.read_csv of
    `corvale-table NAME=FROM:TO:STEP ... --csv`."""
    args, options = [], {}
    for name, value in axes_and_inputs.items():
        if name in _INPUTS and isinstance(value, (tuple, list)):
            args.append("%s=%s" % (name, ":".join(_number(v) for v in value)))
        elif name in _INPUTS and isinstance(value, str):
            args.append("%s=%s" % (name, value))
        else:
            options[name] = value
    return _table(args + _option_args(options))
