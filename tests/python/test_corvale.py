"""The Python module against the program: the same tables, value for value,
as pandas reads the program's CSV back, and the same messages."""

import os
import subprocess

import numpy as np
import pandas as pd
import pandas.testing as pdt
import pytest

import corvale

PROGRAM = os.environ["CORVALE_TABLE_BINARY"]
SOURCE = os.environ["CORVALE_SOURCE_DIR"]
YEAR = os.path.join(SOURCE, "examples", "year_intake.csv")
MONTH = os.path.join(SOURCE, "examples", "month_readings.csv")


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
    assert str(raised.value) == tool_error(["--series", YEAR, "--max-power", "--limits", "wind"])


def test_nothing_is_printed(capfd):
    corvale.series({"intake_temp_f": [50, 60]}, change={"intake_temp_f": 2})
    with pytest.raises(ValueError):
        corvale.solve(intake_temp_f=200)
    captured = capfd.readouterr()
    assert captured.out == "" and captured.err == ""
