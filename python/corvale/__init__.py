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
`baseline={"cleanliness": 0.9}`, `jobs=4`, `label="time"` (series and
totals), `plot="chart.svg"`, `plot_figures=["gross_mwe"]`. The plant is the
built-in one unless `plant=` gives a plant file's path (`--plant`) or a dict
of its numbers as plant() returns them (the numbers left out keep their
built-in values), and `set={"limits.outlet_f": 100}` changes single numbers
(`--set`); plant() is the built-in plant as a dict of its sections. The
changed case has a plant of its own with `change_plant=` (`--change-plant`),
a path or such a dict, a whole plant either way, and
`change_set={"limits.outlet_f": 100}` (`--change-set`) changes single
numbers of the changed case's plant (or, without change_plant=, of the
given plant), after change_plant='s. An input's name
sets it for every point (`circ_gpm=300000`). A name that is neither raises
TypeError, with the nearest known name; a value of the wrong type raises
TypeError, a wrong value ValueError with the program's reason, each naming
the argument as it was written. Ctrl-C stops a call at the row being
solved with KeyboardInterrupt. Nothing is printed, and no file is left
behind.
"""

import io as _io
import math as _math
import os as _os
import re as _re
from collections.abc import Mapping as _Mapping

import numpy as _np
import pandas as _pd
from pandas._libs.parsers import STR_NA_VALUES as _NA_TEXTS

from . import _corvale

__all__ = ["solve", "series", "totals", "sweep", "input_names", "plant"]

# The name a frame is given in the run's messages.
_FRAME = "frame"
_INPUTS = tuple(_corvale.input_names())
# The texts pandas.read_csv reads as missing.
_MISSING = sorted(_NA_TEXTS)
# Options given as NAME=VALUE pairs, one option per pair; those whose names
# are inputs.
_PAIR_OPTIONS = ("change", "change_to", "tolerance", "uncertainty")
_INPUT_KEYED = ("change", "change_to", "baseline", "within", "solve")
_LIST_OPTIONS = ("limits", "plot_figures")
# Options that are True or False: --max-power, and each flag a solver declares.
_FLAGS = ("max_power",) + tuple(flag[2:].replace("-", "_") for flag in _corvale.solver_flags())
_OPTIONS = ("change", "change_to") + _FLAGS + ("limits", "solve", "within", "tolerance", "uncertainty",
                                               "baseline", "jobs", "plot", "plot_figures", "plant", "set",
                                               "change_plant", "change_set")
_SERIES_OPTIONS = _OPTIONS + ("label",)
# Most edits between a misspelt name and the known name it is taken for.
_NEAREST_EDITS = 2


def input_names():
    """The inputs a study sets, in the order of the simulator's screen."""
    return _INPUTS


def _edits(a, b):
    """Letters to insert, remove, change or swap with their neighbour to
    turn a into b, letter case ignored."""
    a, b = a.lower(), b.lower()
    d = [[i + j if i * j == 0 else 0 for j in range(len(b) + 1)] for i in range(len(a) + 1)]
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1]))
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                d[i][j] = min(d[i][j], d[i - 2][j - 2] + 1)
    return d[len(a)][len(b)]


def _nearest(name, known):
    """The known name nearest to name, when one is near enough; else None."""
    best, fewest = None, _NEAREST_EDITS + 1
    for candidate in known:
        edits = _edits(str(name), candidate)
        # A short name is near only when most of it is kept.
        if edits < fewest and edits * 3 <= len(candidate):
            best, fewest = candidate, edits
    return best


def _unknown(what, name, known, listing):
    nearest = _nearest(name, known)
    if nearest is not None:
        return "unknown %s %r; did you mean %r?" % (what, name, nearest)
    return "unknown %s %r (%s)" % (what, name, listing)


def plant():
    """The built-in plant as a dict of its sections, as a plant file holds
    it: plant()["limits"]["outlet_f"] is 102, plant()["curves"]["mwe"]["c1"]
    741.55719. Given back as plant=, changed or not, it is a plant."""
    table = {}
    for key, value in _corvale.plant_numbers():
        *path, name = key.split(".")
        node = table
        for part in path:
            node = node.setdefault(part, {})
        node[name] = int(value) if value == int(value) and abs(value) < 2**53 else value
    return table


def _plant_numbers(name, value, prefix=""):
    """A dict of a plant's numbers, flat ("limits.outlet_f") or by sections
    as plant() gives them, as (KEY, number, the entry as written)."""
    numbers = []
    for key, item in _mapping(name, value, "a plant's numbers").items():
        if not isinstance(key, str):
            raise TypeError("%s: expected a key's name, not %r" % (_entry(name, key, item), key))
        if isinstance(item, _Mapping):
            numbers += _plant_numbers(name, item, prefix + key + ".")
        else:
            written = _entry(name, prefix + key, item)
            numbers.append((prefix + key, _number(item, written), written))
    return numbers


def _check_names(given, options):
    """A TypeError for a keyword that is neither an input nor an option."""
    for name in given:
        if name in _INPUTS or name in options:
            continue
        nearest = _nearest(name, _INPUTS + options)
        what = "option" if nearest in options else "input"
        if nearest is not None:
            raise TypeError("unknown %s %r; did you mean %r?" % (what, name, nearest))
        raise TypeError("unknown input or option %r (the inputs are %s; the options are %s)"
                        % (name, ", ".join(_INPUTS), ", ".join(options)))


def _is_number(value):
    return (isinstance(value, (int, float, _np.integer, _np.floating))
            and not isinstance(value, (bool, _np.bool_)))


def _number(value, written):
    """A number as the program reads it: the shortest decimal of the value."""
    if not _is_number(value):
        raise TypeError("%s: expected a number, not %s" % (written, type(value).__name__))
    if isinstance(value, (int, _np.integer)):
        return str(int(value))
    return repr(float(value))


def _entry(name, key, value):
    """An entry of a dict option, as written: change={'circ_gpm': 2}."""
    return "%s={%r: %r}" % (name, key, value)


def _mapping(name, value, what):
    if not isinstance(value, _Mapping):
        raise TypeError("%s=%r: expected a dict of %s" % (name, value, what))
    return value


def _names(name, value):
    """A list option's text: a str, or a sequence of str."""
    if isinstance(value, str):
        return value
    if isinstance(value, (list, tuple)) and all(isinstance(v, str) for v in value):
        return ",".join(value)
    raise TypeError("%s=%r: expected a str or a list of str" % (name, value))


def _pair(written, value, what):
    """A tuple or list of exactly two items."""
    if not isinstance(value, (tuple, list)):
        raise TypeError("%s: expected %s, not %s" % (written, what, type(value).__name__))
    if len(value) != 2:
        raise ValueError("%s: expected %s, not %d values" % (written, what, len(value)))
    return value


def _option_args(options, names):
    """The program's arguments for the options and inputs, and for each the
    argument as the caller wrote it: [(program's text, caller's text)]."""
    # The inputs come first: an option that takes NAME=VALUE pairs
    # (--baseline) would take the inputs that follow it as its own.
    _check_names(options, names)
    args = []
    for name, value in options.items():
        if name in _INPUTS:
            written = "%s=%r" % (name, value)
            args.append((["%s=%s" % (name, _number(value, written))], written))
    for name, value in options.items():
        flag = "--" + name.replace("_", "-")
        if name in _INPUTS or value is None:
            continue
        if name in _FLAGS:
            if not isinstance(value, (bool, _np.bool_)):
                raise TypeError("%s=%r: expected True or False" % (name, value))
            if value:
                args.append(([flag], "%s=True" % name))
            continue
        if name in _INPUT_KEYED:
            for key in _mapping(name, value, "input names"):
                if key not in _INPUTS:
                    raise ValueError("%s: %s" % (_entry(name, key, value[key]),
                                                 _unknown("input", key, _INPUTS, "the inputs are " + ", ".join(_INPUTS))))
        if name in _PAIR_OPTIONS:
            for key, amount in _mapping(name, value, "names to numbers").items():
                written = _entry(name, key, amount)
                args.append(([flag, "%s=%s" % (key, _number(amount, written))], written))
        elif name == "solve":
            for key, target in value.items():
                written = _entry(name, key, target)
                if not isinstance(target, str):
                    figure, constant = _pair(written, target, "a figure's name or (FIGURE, VALUE)")
                    if not isinstance(figure, str):
                        raise TypeError("%s: expected a figure's name, not %r" % (written, figure))
                    target = "%s=%s" % (figure, _number(constant, written))
                args.append(([flag, "%s:%s" % (key, target)], written))
        elif name == "within":
            for key, span in value.items():
                written = _entry(name, key, span)
                low, high = _pair(written, span, "(LOW, HIGH)")
                args.append(([flag, "%s=%s:%s" % (key, _number(low, written), _number(high, written))], written))
        elif name == "baseline":
            pairs = []
            for key, amount in value.items():
                written = _entry(name, key, amount)
                pairs.append(("%s=%s" % (key, _number(amount, written)), written))
            args.append(([flag], "baseline=%r" % (value,)))
            args += [([text], written) for text, written in pairs]
        elif name in _LIST_OPTIONS:
            args.append(([flag, _names(name, value)], "%s=%r" % (name, value)))
        elif name == "jobs":
            if not isinstance(value, (int, _np.integer)) or isinstance(value, (bool, _np.bool_)):
                raise TypeError("jobs=%r: expected a whole number" % (value,))
            args.append(([flag, str(int(value))], "jobs=%r" % (value,)))
        elif name == "plot":
            if not isinstance(value, (str, _os.PathLike)):
                raise TypeError("plot=%r: expected a file's path" % (value,))
            args.append(([flag, _os.fspath(value)], "plot=%r" % (value,)))
        elif name == "plant" and isinstance(value, (str, _os.PathLike)):
            args.append(([flag, _os.fspath(value)], "plant=%r" % (value,)))
        elif name in ("plant", "set"):
            args += [(["--set", "%s=%s" % (key, text)], written) for key, text, written in _plant_numbers(name, value)]
        elif name == "change_plant" and isinstance(value, (str, _os.PathLike)):
            args.append(([flag, _os.fspath(value)], "change_plant=%r" % (value,)))
        elif name == "change_plant":
            # The built-in plant with these numbers: over a given plant of
            # its own, every other number is set back to the built-in one.
            numbers = _plant_numbers(name, value)
            if options.get("plant") is not None or options.get("set") is not None:
                named = set(key for key, _, _ in numbers)
                numbers = [(key, repr(number), "change_plant (the built-in %s)" % key)
                           for key, number in _corvale.plant_numbers() if key not in named] + numbers
            args += [(["--change-set", "%s=%s" % (key, text)], written) for key, text, written in numbers]
        elif name == "label":
            if not isinstance(value, str):
                raise TypeError("label=%r: expected a str" % (value,))
            args.append(([flag, value], "label=%r" % (value,)))
    # The changed plant's single numbers after the changed plant's own.
    if options.get("change_set") is not None:
        args += [(["--change-set", "%s=%s" % (key, text)], written)
                 for key, text, written in _plant_numbers("change_set", options["change_set"])]
    return args


def _frame_columns(frame):
    """A frame (or a dict of arrays) as (name, numbers or texts) columns."""
    if isinstance(frame, _pd.DataFrame):
        items = [(str(name), frame[name].to_numpy()) for name in frame.columns]
    elif isinstance(frame, _Mapping):
        items = [(str(name), _np.asarray(values)) for name, values in frame.items()]
    else:
        raise TypeError("frame: expected a DataFrame or a dict of columns, not %s" % type(frame).__name__)
    columns = []
    for name, values in items:
        if values.ndim != 1:
            raise ValueError("column %s: expected one value a row, not an array of shape %s" % (name, values.shape))
        if values.dtype.kind == "i" or (values.dtype.kind == "u" and values.dtype.itemsize < 8):
            columns.append((name, _np.ascontiguousarray(values, dtype=_np.int64)))
        elif values.dtype.kind in "bf":
            columns.append((name, _np.ascontiguousarray(values, dtype=_np.float64)))
        elif values.dtype.kind == "u":
            columns.append((name, [str(v) for v in values]))
        else:
            columns.append((name, ["" if v is None or (isinstance(v, float) and _math.isnan(v)) else str(v)
                                   for v in values]))
    return columns


def _message(err, columns, args):
    """The program's message: a frame's place as its row and column, an
    argument as the caller wrote it."""
    text = err.strip()
    if text.startswith("corvale-table: "):
        text = text[len("corvale-table: "):]
    place = _re.match(r"^%s:(\d+):(\d+): (.*)$" % _re.escape(_FRAME), text, _re.S)
    if place and columns is not None:
        line, column, reason = int(place.group(1)), int(place.group(2)), place.group(3)
        if not columns or len(columns[0][1]) == 0:
            return reason
        name = columns[column - 1][0] if 0 < column <= len(columns) else "?"
        where = "the column names" if line == 1 else "row %d" % (line - 2)
        return "%s, column %s: %s" % (where, name, reason)
    for texts, written in args:
        for prefix in (" ".join(texts), texts[-1], texts[0]):
            if text.startswith(prefix + ": "):
                return written + text[len(prefix):]
    return text


def _read_column(values):
    """A column handed back as CSV lines "0,FIELD": its field as pandas
    reads it."""
    if isinstance(values, bytes):
        return _pd.read_csv(_io.BytesIO(values), header=None)[1].to_numpy()
    return values


def _table(args, frame=None):
    """The run's CSV table as pandas.read_csv reads it, built from the rows
    the run solved (the totals read from their CSV); nothing is written to a
    file."""
    columns = None
    words = [text for texts, _ in args for text in texts]
    if frame is not None:
        columns = _frame_columns(frame)
        words = ["--series", _FRAME] + words
    status, err, out, rows = _corvale.run(words + ["--csv"], columns, _MISSING)
    if status == 2:
        raise ValueError(_message(err, columns, args))
    if status != 0:
        raise OSError(_message(err, columns, args))
    if rows is None:
        return _pd.read_csv(_io.BytesIO(out))
    heading, values = rows
    # The names as pandas reads the header (a name given twice made unique).
    names = _pd.read_csv(_io.StringIO(heading)).columns
    # The columns as they are, not copied into blocks.
    return _pd.DataFrame({name: _read_column(v) for name, v in zip(names, values)}, copy=False)


def _row_dict(table):
    """The first row of a table by column, each value of its column's type."""
    return table.head(1).to_dict("records")[0]


def solve(**inputs):
    """One point at these inputs (and options): every figure by its CSV
    name, its status (empty when settled) and `beyond_fit`, as one row of
    `corvale-table --csv`."""
    row = _row_dict(_table(_option_args(inputs, _OPTIONS)))
    status = row.get("status")
    row["status"] = "" if status is None or (isinstance(status, float) and _math.isnan(status)) else status
    row["beyond_fit"] = "beyond fit" in row["status"]
    return row


def _frame(frame):
    if frame is None:
        raise TypeError("frame: expected a DataFrame or a dict of columns, not None")
    return frame


def series(frame, **options):
    """The rows of a series given as a DataFrame or a dict of arrays (the
    columns a series file has): equal to pandas.read_csv of
    `corvale-table --series FILE --csv` with the same options."""
    return _table(_option_args(options, _SERIES_OPTIONS), _frame(frame))


def totals(frame, **options):
    """The totals of a series, as `corvale-table --series FILE --csv
    --totals`: a dict of each total by its CSV name."""
    return _row_dict(_table(_option_args(options, _SERIES_OPTIONS) + [(["--totals"], "totals")], _frame(frame)))


def _axis_values(name, value):
    """A listed axis's values, one-dimensional numbers."""
    values = _np.asarray(value)
    if values.ndim != 1:
        raise ValueError("%s=%r: expected a list of values, not an array of shape %s" % (name, value, values.shape))
    if len(values) == 0:
        raise ValueError("%s=%r: expected at least one value" % (name, value))
    for v in values.tolist():
        _number(v, "%s=%r" % (name, value))
    return values


def _listed_sweep(axes, args):
    """A sweep with an axis of listed values, as a series of its points:
    each axis's values (a range's as the program steps it), every pair of
    outer and inner value a row, the columns in the sweep's order and its
    marginal column after the alarms."""
    values = []
    for name, (kind, value, written) in axes.items():
        if kind == "range":
            values.append(_table([(["%s=%s" % (name, value)], written)])[name].to_numpy())
        else:
            values.append(value)
    names = list(axes)
    if len(names) == 1:
        frame = {names[0]: values[0]}
        starts = [i == 0 for i in range(len(values[0]))]
    else:
        outer, inner = values
        frame = {names[0]: _np.repeat(outer, len(inner)), names[1]: _np.tile(inner, len(outer))}
        starts = [i % len(inner) == 0 for i in range(len(outer) * len(inner))]
    try:
        table = _table(args, frame)
    except ValueError as error:
        # A value's fault named by the argument that listed it.
        place = _re.match(r"^row \d+, column (\w+): (.*)$", str(error), _re.S)
        if place is None or place.group(1) not in axes:
            raise
        raise ValueError("%s: %s" % (axes[place.group(1)][2], place.group(2))) from None
    table = table[names + [c for c in table.columns if c not in names]]
    inner_name = names[-1]
    statuses = ["" if isinstance(s, float) else str(s) for s in table["status"]]
    marginals = _corvale.marginal_gains(table["gain_loss_per_day"].astype(_np.float32).tolist(),
                                        table[inner_name].astype(_np.float32).tolist(), statuses, starts)
    # As the program's CSV writes a single: %.9g.
    column = [_np.nan if m is None else float("%.9g" % m) for m in marginals]
    table.insert(table.columns.get_loc("temp_alarm") + 1, "marginal_per_" + inner_name, column)
    return table


def sweep(**axes_and_inputs):
    """A sweep or a grid: an input given as a range, (FROM, TO, STEP) or
    "FROM:TO:STEP", or as a list (or array) of values, is swept (two make a
    grid, the first the outer); any other input given is fixed; options as
    for series. Equal to pandas.read_csv of `corvale-table NAME=FROM:TO:STEP
    ... --csv`, a list's values as such a sweep would give them."""
    axes, options = {}, {}
    for name, value in axes_and_inputs.items():
        written = "%s=%r" % (name, value)
        if name in _INPUTS and isinstance(value, tuple):
            if len(value) != 3:
                raise ValueError("%s: expected (FROM, TO, STEP), not %d values" % (written, len(value)))
            axes[name] = ("range", ":".join(_number(v, written) for v in value), written)
        elif name in _INPUTS and isinstance(value, str):
            axes[name] = ("range", value, written)
        elif name in _INPUTS and isinstance(value, (list, _np.ndarray, _pd.Series)):
            axes[name] = ("list", _axis_values(name, value), written)
        else:
            options[name] = value
    args = _option_args(options, _OPTIONS)
    if any(kind == "list" for kind, _, _ in axes.values()):
        if len(axes) > 2:
            raise ValueError("a sweep has at most two swept inputs, not %d" % len(axes))
        # Its points are a series', whose chart would not stand the swept
        # input along its x axis.
        if options.get("plot") is not None:
            raise ValueError("plot=%r: a chart is drawn of a range, not of listed values" % (options["plot"],))
        return _listed_sweep(axes, args)
    ranges = [(["%s=%s" % (name, value)], written) for name, (_, value, written) in axes.items()]
    return _table(ranges + args)
