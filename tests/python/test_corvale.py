"""The Python module against the program: the same tables, value for value,
as pandas reads the program's CSV back, and the same messages."""

import io
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import tomllib

import numpy as np
import pandas as pd
import pandas.testing as pdt
import pytest

import corvale

PROGRAM = os.environ["CORVALE_TABLE_BINARY"]
SOURCE = os.environ["CORVALE_SOURCE_DIR"]
YEAR = os.path.join(SOURCE, "examples", "year_intake.csv")
MONTH = os.path.join(SOURCE, "examples", "month_readings.csv")
PLANT = os.path.join(SOURCE, "plants", "corvale.toml")


def tool_csv(tmp_path, args):
    """pandas.read_csv of the program's CSV output for args."""
    out = tmp_path / "tool.csv"
    with open(out, "wb") as file:
        subprocess.run([PROGRAM] + args + ["--csv"], stdout=file, check=True)
    return pd.read_csv(out)


def tool_error(args):
    run = subprocess.run([PROGRAM] + args, capture_output=True, text=True)
    assert run.returncode == 2
    return run.stderr.strip()[len("corvale-table: "):]


# (options for the module, the same as the program's arguments, the file)
STUDIES = [
    ({}, [], YEAR),
    ({"change": {"intake_temp_f": 2}}, ["--change", "intake_temp_f=2"], YEAR),
    ({"change": {"intake_temp_f": 20}, "max_power": True}, ["--change", "intake_temp_f=20", "--max-power"], YEAR),
    ({"max_power": True, "limits": ["bp-recommended", "outlet"], "circ_gpm": 250000},
     ["--max-power", "--limits", "bp-recommended,outlet", "circ_gpm=250000"], YEAR),
    ({"solve": {"circ_gpm": "cond_dt_f", "cleanliness": "backpressure"}, "within": {"circ_gpm": (250000, 350000)},
      "uncertainty": {"backpressure": 0.02}, "change_to": {"cleanliness": 0.95}},
     ["--solve", "circ_gpm:cond_dt_f", "--solve", "cleanliness:backpressure", "--within", "circ_gpm=250000:350000",
      "--uncertainty", "backpressure=0.02", "--change-to", "cleanliness=0.95"], MONTH),
    ({"solve": {"circ_gpm": "cond_dt_f", "cleanliness": "backpressure"}, "within": {"circ_gpm": (250000, 350000)},
      "max_power": True, "jobs": 3},
     ["--solve", "circ_gpm:cond_dt_f", "--solve", "cleanliness:backpressure", "--within", "circ_gpm=250000:350000",
      "--max-power", "--jobs", "3"], MONTH),
    # An option of NAME=VALUE pairs before an input does not take the input.
    ({"baseline": {"cleanliness": 0.9}, "circ_gpm": 250000}, ["circ_gpm=250000", "--baseline", "cleanliness=0.9"],
     YEAR),
    # A plant: a file, single numbers set, or a dict of its numbers by section.
    ({"plant": PLANT, "set": {"limits.outlet_f": 100}, "max_power": True},
     ["--plant", PLANT, "--set", "limits.outlet_f=100", "--max-power"], YEAR),
    ({"plant": {"limits": {"outlet_f": 100, "warm_rise_f": 29.5}, "condenser": {"ntu_k6": 4.5e5}}, "max_power": True},
     ["--set", "limits.outlet_f=100", "--set", "limits.warm_rise_f=29.5", "--set", "condenser.ntu_k6=450000.0",
      "--max-power"], YEAR),
    # A changed case on a plant of its own: a file with single numbers over it, or single numbers alone.
    ({"change_plant": PLANT, "change_set": {"limits.outlet_f": 100}, "change": {"intake_temp_f": 20}, "max_power": True},
     ["--change-plant", PLANT, "--change-set", "limits.outlet_f=100", "--change", "intake_temp_f=20", "--max-power"],
     YEAR),
    ({"change_set": {"condenser.ntu_k2": 0.95}}, ["--change-set", "condenser.ntu_k2=0.95"], YEAR),
]


@pytest.mark.parametrize("options,args,path", STUDIES)
def test_series_is_the_programs_csv(tmp_path, options, args, path):
    frame = pd.read_csv(path)
    expected = tool_csv(tmp_path, ["--series", path] + args)
    pdt.assert_frame_equal(corvale.series(frame, **options), expected, check_exact=True)


@pytest.mark.parametrize("options,args,path", STUDIES)
def test_totals_are_the_programs(tmp_path, options, args, path):
    frame = pd.read_csv(path)
    expected = tool_csv(tmp_path, ["--series", path, "--totals"] + args).head(1).to_dict("records")[0]
    assert corvale.totals(frame, **options) == expected


def test_a_dict_of_arrays_is_a_frame(tmp_path):
    frame = pd.read_csv(YEAR)
    arrays = {"time": frame["time"].to_numpy(), "intake_temp_f": frame["intake_temp_f"].to_numpy()}
    pdt.assert_frame_equal(corvale.series(arrays, max_power=True), corvale.series(frame, max_power=True),
                           check_exact=True)


def test_solve_and_sweep_are_the_programs_rows(tmp_path):
    row = corvale.solve(intake_temp_f=84, power_level=0.9, max_power=True)
    expected = tool_csv(tmp_path, ["intake_temp_f=84", "power_level=0.9", "--max-power"]).head(1).to_dict("records")[0]
    assert row.pop("beyond_fit") is False
    assert row.pop("status") == ""
    expected.pop("status")
    assert row == expected
    grid = corvale.sweep(cleanliness=(0.6, 1, 0.1), circ_gpm="250000:340000:30000", power_level=0.95)
    pdt.assert_frame_equal(grid, tool_csv(tmp_path, ["cleanliness=0.6:1:0.1", "circ_gpm=250000:340000:30000",
                                                     "power_level=0.95"]), check_exact=True)
    beyond = corvale.solve(intake_temp_f=95)
    assert beyond["beyond_fit"] and beyond["status"] == "beyond fit"


def test_prices_per_row(tmp_path):
    path = tmp_path / "priced.csv"
    path.write_text("time,intake_temp_f,price_per_mwh,hours\na,50,30.5,2\nb,60,90,1.5\nc,70,54,1\n")
    frame = pd.read_csv(path)
    pdt.assert_frame_equal(corvale.series(frame, max_power=True),
                           tool_csv(tmp_path, ["--series", str(path), "--max-power"]), check_exact=True)


def test_whole_number_labels_come_back_exactly(tmp_path):
    path = tmp_path / "labelled.csv"
    path.write_text("id,intake_temp_f\n1767225600000000001,50\n-2,60\n")
    pdt.assert_frame_equal(corvale.series(pd.read_csv(path), label="id"),
                           tool_csv(tmp_path, ["--series", str(path), "--label", "id"]), check_exact=True)


def read_csv_column(fields):
    """pandas.read_csv of a CSV whose second column holds these fields."""
    return pd.read_csv(io.StringIO("i,x\n" + "".join("0,%s\n" % f for f in fields)))["x"].to_numpy()


def test_fields_are_read_as_read_csv_reads_them():
    # pandas' default reader is not the nearest double to every text (a
    # single's %.9g of a large or small exponent), nor is the single
    # widened.
    rng = np.random.default_rng(7)
    singles = rng.integers(0, 2**32, 60000, dtype=np.uint64).astype(np.uint32).view(np.float32)
    singles = np.concatenate([singles[np.isfinite(singles)], rng.uniform(0, 1e7, 20000).astype(np.float32),
                              np.float32([0.0, -0.0, 1.0, 1e9, 999999999.0, 0.1, 2.5e-5, 7560083.0, np.inf])])
    # (Below 2^24, where an input's decimal is its shortest digits.)
    inputs = singles[np.abs(singles) < 2.0**24][:10000]
    doubles = rng.standard_normal(5000) * 10.0 ** rng.integers(-300, 300, 5000)
    wholes = np.float32([0.0, -0.0, 1.0, 7560083.0, 999999936.0, np.nan])
    positional = lambda v: "0" if v == 0 else np.format_float_positional(v, trim="-")
    cases = [
        ("figures: singles of every exponent as %.9g", ["%.9g" % v for v in singles.tolist()],
         lambda: corvale._corvale.read_singles(singles, False, corvale._MISSING)),
        ("inputs: singles' shortest decimals without an exponent", [positional(v) for v in inputs],
         lambda: corvale._corvale.read_singles(inputs, True, corvale._MISSING)),
        ("whole figures and a missing one", ["%.9g" % v for v in wholes[:-1].tolist()] + [""],
         lambda: corvale._corvale.read_singles(wholes, False, corvale._MISSING)),
        ("whole figures", ["%.9g" % v for v in wholes[:-1].tolist()],
         lambda: corvale._corvale.read_singles(wholes[:-1], False, corvale._MISSING)),
    ]
    fields = [
        ("doubles' shortest decimals", [repr(v) for v in doubles.tolist()]),
        ("digits past 17 and exponents past 308", ["12345678901234567890.5", "0.000000000000000000012345678901",
                                                   "1.5e-320", "2e-700", "1e308", " 12.5 "]),
        ("whole numbers", ["0", "-0", "7560083", "+12", "9223372036854775807", "-9223372036854775808"]),
        ("missing and infinite", ["", "nan", "-nan", "inf", "-Infinity", "1", "-0"]),
        ("whole numbers and missing ones", ["-0", "", "1", "nan", "9007199254740993", "-12345678901234567"]),
    ]
    cases += [(name, texts, lambda texts=texts: corvale._corvale.read_fields(texts, corvale._MISSING))
              for name, texts in fields]
    for name, texts, read in cases:
        expected = read_csv_column(texts)
        got = read()
        assert got is not None, name
        assert got.dtype == expected.dtype, name
        # Bit for bit: -0 and every last place.
        assert np.array_equal(got.view(np.int64), expected.view(np.int64)), name
    # What pandas reads otherwise than as numbers, it reads itself: a whole
    # number beyond int64 (unsigned, or text), a text.
    for fields in (["1", "18446744073709551615"], ["1", "123456789012345678901"], ["1", "x"]):
        assert corvale._corvale.read_fields(fields, corvale._MISSING) is None, fields


def test_labels_are_read_as_read_csv_reads_them(tmp_path):
    cases = [
        ("texts and missing texts", ["NA", "x", "null", "y"]),
        ("truth values", ["True", "False", "true", "FALSE"]),
        ("numbers", ["1", "2.5", "3", "4"]),
        ("infinities and missing", ["inf", "-Infinity", "1e5", "nan"]),
        ("blanks around", [" 1", "2 ", "a b", "c"]),
        ("quoted", ['a,"b"', "c\nd", "e", "f"]),
        ("all missing", ["NA", "NaN", "null", "n/a"]),
    ]
    for name, labels in cases:
        frame = pd.DataFrame({"time": pd.Series(labels, dtype=object), "intake_temp_f": [40.0, 50.5, 60.25, 70.125]})
        path = tmp_path / "labelled.csv"
        frame.to_csv(path, index=False)
        pdt.assert_frame_equal(corvale.series(frame, label="time"),
                               tool_csv(tmp_path, ["--series", str(path), "--label", "time"]), check_exact=True,
                               obj=name)


def test_no_table_goes_through_a_file(monkeypatch):
    def refused(*args, **kwargs):
        raise AssertionError("a temporary file was asked for")
    for name in ("TemporaryFile", "NamedTemporaryFile", "SpooledTemporaryFile", "mkstemp", "mkdtemp"):
        monkeypatch.setattr(tempfile, name, refused)
    frame = pd.read_csv(YEAR)
    assert len(corvale.series(frame, change={"intake_temp_f": 2})) == len(frame)
    assert corvale.totals(frame)["hours"] == 8760
    assert len(corvale.sweep(intake_temp_f=(29, 100, 0.5))) == 143


def test_bad_frames_raise_the_programs_message(tmp_path):
    cases = [
        ("intake_temp_f\n50\n200\n", "row 1, column intake_temp_f"),
        ("intake_tmp_f\n50\n", "the column names, column intake_tmp_f"),
        ("intake_temp_f,hours\n50,0\n", "row 0, column hours"),
        ("intake_temp_f,price_per_mwh\n50,-1\n", "row 0, column price_per_mwh"),
    ]
    for text, place in cases:
        path = tmp_path / "bad.csv"
        path.write_text(text)
        with pytest.raises(ValueError) as raised:
            corvale.series(pd.read_csv(path))
        # The program's reason after its FILE:LINE:COLUMN, the frame's row and column before it.
        reason = tool_error(["--series", str(path)]).split(": ", 1)[1]
        assert str(raised.value) == place + ": " + reason
    with pytest.raises(ValueError, match="nan"):
        corvale.series({"intake_temp_f": np.array([50.0, np.nan])})
    with pytest.raises(ValueError, match="different lengths"):
        corvale.series({"intake_temp_f": [50, 60], "hours": [1]})
    with pytest.raises(ValueError, match="row 0, column time: a NUL byte"):
        corvale.series({"time": ["a\0b", "c"], "intake_temp_f": [50, 60]})
    with pytest.raises(ValueError) as raised:
        corvale.series(pd.read_csv(YEAR), max_power=True, limits=["wind"])
    reason = tool_error(["--series", YEAR, "--max-power", "--limits", "wind"]).split(": ", 1)[1]
    assert str(raised.value) == "limits=['wind']: " + reason


def test_nothing_is_printed(capfd):
    corvale.series({"intake_temp_f": [50, 60]}, change={"intake_temp_f": 2})
    with pytest.raises(ValueError):
        corvale.solve(intake_temp_f=200)
    captured = capfd.readouterr()
    assert captured.out == "" and captured.err == ""


def test_empty_frames_raise_the_programs_reason():
    cases = [
        (lambda: corvale.series({}), "the series has no columns"),
        (lambda: corvale.series(pd.DataFrame()), "the series has no columns"),
        (lambda: corvale.series(pd.DataFrame(index=[0, 1, 2])), "the series has no columns"),
        (lambda: corvale.totals(pd.DataFrame()), "the series has no columns"),
        (lambda: corvale.totals({"intake_temp_f": []}), "the series has columns but no rows"),
    ]
    for call, reason in cases:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == reason


# (call, exception, message): each names the argument as it was written.
MISTAKES = [
    (lambda: corvale.solve(intake_tmp_f=50), TypeError, "unknown input 'intake_tmp_f'; did you mean 'intake_temp_f'?"),
    (lambda: corvale.solve(Circ_GPM=300000), TypeError, "unknown input 'Circ_GPM'; did you mean 'circ_gpm'?"),
    (lambda: corvale.series({"intake_temp_f": [50]}, maxpower=True), TypeError,
     "unknown option 'maxpower'; did you mean 'max_power'?"),
    (lambda: corvale.sweep(intake_temp_f=(29, 100, 1), plto="x.svg"), TypeError,
     "unknown option 'plto'; did you mean 'plot'?"),
    (lambda: corvale.solve(label="time"), TypeError, "unknown input or option 'label'"),
    (lambda: corvale.solve(change={"intake_tmp_f": 2}), ValueError,
     "change={'intake_tmp_f': 2}: unknown input 'intake_tmp_f'; did you mean 'intake_temp_f'?"),
    (lambda: corvale.solve(jobs=True), TypeError, "jobs=True: expected a whole number"),
    (lambda: corvale.solve(jobs=0), ValueError, "jobs=0: '0' is not a whole number from 1 to 1024"),
    (lambda: corvale.solve(max_power=1), TypeError, "max_power=1: expected True or False"),
    (lambda: corvale.solve(within={"circ_gpm": (1, 2, 3)}), ValueError,
     "within={'circ_gpm': (1, 2, 3)}: expected (LOW, HIGH), not 3 values"),
    (lambda: corvale.solve(within={"circ_gpm": 5}), TypeError, "within={'circ_gpm': 5}: expected (LOW, HIGH), not int"),
    (lambda: corvale.solve(change=5), TypeError, "change=5: expected a dict"),
    (lambda: corvale.solve(intake_temp_f="50"), TypeError, "intake_temp_f='50': expected a number, not str"),
    (lambda: corvale.solve(intake_temp_f=200), ValueError, "intake_temp_f=200: intake_temp_f must be from 29 to 100"),
    (lambda: corvale.solve(change_to={"cleanliness": 2}), ValueError,
     "change_to={'cleanliness': 2}: cleanliness must be from 0.4 to 1"),
    (lambda: corvale.solve(baseline={"cleanliness": 5}), ValueError,
     "baseline={'cleanliness': 5}: cleanliness must be from 0.4 to 1"),
    (lambda: corvale.solve(limits=5, max_power=True), TypeError, "limits=5: expected a str or a list of str"),
    (lambda: corvale.sweep(intake_temp_f=(29, 100)), ValueError,
     "intake_temp_f=(29, 100): expected (FROM, TO, STEP), not 2 values"),
    (lambda: corvale.sweep(intake_temp_f=[[29, 30], [31, 32]]), ValueError, "intake_temp_f=[[29, 30], [31, 32]]: "),
    (lambda: corvale.sweep(intake_temp_f=[29, 200]), ValueError,
     "intake_temp_f=[29, 200]: intake_temp_f '200' is outside its limits: it must be from 29 to 100"),
    (lambda: corvale.sweep(intake_temp_f=[29, 50], plot="x.svg"), ValueError,
     "plot='x.svg': a chart is drawn of a range, not of listed values"),
    (lambda: corvale.series(None), TypeError, "frame: expected a DataFrame or a dict of columns, not None"),
    (lambda: corvale.series({"intake_temp_f": np.ones((2, 2))}), ValueError, "column intake_temp_f: "),
    (lambda: corvale.solve(set={"limits.outlet": 100}), ValueError,
     "set={'limits.outlet': 100}: unknown key 'limits.outlet'; did you mean limits.outlet_f?"),
    (lambda: corvale.solve(plant={"limits": {"trip_bp_inhg": 3}}), ValueError,
     "plant={'limits.trip_bp_inhg': 3}: limits.trip_bp_inhg must be above limits.high_bp_inhg (3.81)"),
    (lambda: corvale.solve(plant={"limits": {"outlet_f": "hot"}}), TypeError,
     "plant={'limits.outlet_f': 'hot'}: expected a number, not str"),
    (lambda: corvale.solve(plant=5), TypeError, "plant=5: expected a dict of a plant's numbers"),
    (lambda: corvale.solve(change_set={"limits.outlet": 100}), ValueError,
     "change_set={'limits.outlet': 100}: unknown key 'limits.outlet'; did you mean limits.outlet_f?"),
    (lambda: corvale.solve(change_plant={"limits": {"outlet_f": "hot"}}), TypeError,
     "change_plant={'limits.outlet_f': 'hot'}: expected a number, not str"),
]


@pytest.mark.parametrize("index", range(len(MISTAKES)))
def test_mistakes_name_the_argument_as_written(index):
    call, kind, message = MISTAKES[index]
    with pytest.raises(Exception) as raised:
        call()
    assert type(raised.value) is kind
    assert str(raised.value).startswith(message), str(raised.value)


def test_public_names_are_the_functions():
    assert sorted(corvale.__all__) == ["input_names", "plant", "series", "solve", "sweep", "totals"]
    assert [n for n in dir(corvale) if not n.startswith("_")] == sorted(corvale.__all__)
    stubs = open(os.path.join(SOURCE, "python", "corvale", "__init__.pyi")).read()
    for option in ("change", "change_to", "max_power", "limits", "solve", "within", "tolerance", "uncertainty",
                   "baseline", "jobs", "plot", "plot_figures", "plant", "set", "change_plant", "change_set"):
        for function in ("solve", "series", "totals", "sweep"):
            body = stubs.split("def %s(" % function, 1)[1].split(") ->", 1)[0]
            assert "    %s:" % option in body, (function, option)


def test_a_changed_plant_dict_is_a_whole_plant_with_change_set_over_it(tmp_path):
    # The built-in plant with its numbers, as a file of them is, whatever
    # the given plant; change_set= after it, wherever it is written.
    better = tmp_path / "better.toml"
    better.write_text("[condenser]\nntu_k2 = 0.95\n")
    frame = pd.read_csv(YEAR)
    rows = corvale.series(frame, set={"limits.outlet_f": 98}, change_set={"condenser.ntu_k2": 0.9},
                          change_plant={"condenser": {"ntu_k2": 0.95}}, max_power=True)
    expected = tool_csv(tmp_path, ["--series", YEAR, "--set", "limits.outlet_f=98", "--change-plant", str(better),
                                   "--change-set", "condenser.ntu_k2=0.9",
                                   "--max-power"])
    pdt.assert_frame_equal(rows, expected, check_exact=True)


def test_a_list_of_values_is_swept_as_the_program_sweeps_them(tmp_path):
    pdt.assert_frame_equal(corvale.sweep(intake_temp_f=[29, 50, 71], max_power=True),
                           tool_csv(tmp_path, ["intake_temp_f=29:71:21", "--max-power"]), check_exact=True)
    grid = corvale.sweep(cleanliness=np.array([0.6, 0.7, 0.8, 0.9, 1]), circ_gpm=(250000, 340000, 30000),
                         power_level=0.95, change={"intake_temp_f": 2})
    pdt.assert_frame_equal(grid, tool_csv(tmp_path, ["cleanliness=0.6:1:0.1", "circ_gpm=250000:340000:30000",
                                                     "power_level=0.95", "--change", "intake_temp_f=2"]),
                           check_exact=True)
    # Past 87.5 F the rows are beyond fit; the marginal runs on through them.
    pdt.assert_frame_equal(corvale.sweep(intake_temp_f=list(np.arange(29, 100.5, 0.5))),
                           tool_csv(tmp_path, ["intake_temp_f=29:100:0.5"]), check_exact=True)


# A call of about a minute on one thread (every row's highest power found
# afresh), interrupted once it has begun.
LONG_CALL = """
import sys, corvale, numpy as np
frame = {"intake_temp_f": np.random.default_rng(1).uniform(29, 100, 200000).round(3)}
print("calling", flush=True)
try:
    corvale.series(frame, change={"intake_temp_f": 2}, max_power=True, jobs=1%s)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(3)
"""


@pytest.mark.parametrize("plot", [False, True])
def test_ctrl_c_stops_a_long_call_and_leaves_no_file(tmp_path, plot):
    temporary = tmp_path / "tmp"
    temporary.mkdir()
    charts = tmp_path / "charts"
    charts.mkdir()
    script = LONG_CALL % ((", plot=%r" % str(charts / "chart.svg")) if plot else "")
    env = dict(os.environ, TMPDIR=str(temporary))
    child = subprocess.Popen([sys.executable, "-c", textwrap.dedent(script)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=env)
    try:
        assert child.stdout.readline() == "calling\n"
        time.sleep(1.5)  # well inside the run
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
        took = time.monotonic() - sent
    finally:
        child.kill()
    assert (child.returncode, out) == (3, "interrupted\n"), err
    assert took < 2, took
    assert list(temporary.iterdir()) == [] and list(charts.iterdir()) == []


def test_plant_is_the_shipped_file_by_its_sections():
    with open(PLANT, "rb") as file:
        shipped = tomllib.load(file)
    assert corvale.plant() == shipped
    assert corvale.plant()["limits"]["outlet_f"] == 102
    # Given back, changed, it is the plant the program reads with --set.
    changed = corvale.plant()
    changed["limits"]["outlet_f"] = 100
    assert corvale.solve(intake_temp_f=73, max_power=True, plant=changed) == \
        corvale.solve(intake_temp_f=73, max_power=True, set={"limits.outlet_f": 100})
    assert corvale.solve(intake_temp_f=73, max_power=True, plant=changed)["max_power_level"] < 0.95
