import os
from typing import Any, Mapping, Sequence, Tuple, Union

import numpy.typing as npt
import pandas as pd

__all__ = ["solve", "series", "totals", "sweep", "input_names", "plant"]

Number = Union[int, float]
Frame = Union[pd.DataFrame, Mapping[str, npt.ArrayLike]]
Target = Union[str, Tuple[str, Number]]
Names = Union[str, Sequence[str]]
Path = Union[str, os.PathLike[str]]
# A swept input: a range (FROM, TO, STEP) or "FROM:TO:STEP", or its values listed.
Axis = Union[Number, str, Tuple[Number, Number, Number], Sequence[Number], npt.ArrayLike]

# A plant's numbers by section, as plant() gives them, or flat by KEY.
PlantNumbers = Mapping[str, Union[Number, Mapping[str, Union[Number, Mapping[str, Number]]]]]

def input_names() -> Tuple[str, ...]: ...
def plant() -> dict[str, Any]: ...
def solve(
    *,
    power_level: Number = ...,
    circ_gpm: Number = ...,
    intake_temp_f: Number = ...,
    cleanliness: Number = ...,
    recirc_frac: Number = ...,
    hotwell_dev_f: Number = ...,
    vacuum_loss_inhg: Number = ...,
    price_per_mwh: Number = ...,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Names = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    plot: Path = ...,
    plot_figures: Names = ...,
    plant: Union[Path, PlantNumbers] = ...,
    set: Mapping[str, Number] = ...,
    change_plant: Union[Path, PlantNumbers] = ...,
    change_set: Mapping[str, Number] = ...,
) -> dict[str, Any]: ...
def series(
    frame: Frame,
    *,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Names = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    label: str = ...,
    plot: Path = ...,
    plot_figures: Names = ...,
    plant: Union[Path, PlantNumbers] = ...,
    set: Mapping[str, Number] = ...,
    change_plant: Union[Path, PlantNumbers] = ...,
    change_set: Mapping[str, Number] = ...,
    **inputs: Number,
) -> pd.DataFrame: ...
def totals(
    frame: Frame,
    *,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Names = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    label: str = ...,
    plot: Path = ...,
    plot_figures: Names = ...,
    plant: Union[Path, PlantNumbers] = ...,
    set: Mapping[str, Number] = ...,
    change_plant: Union[Path, PlantNumbers] = ...,
    change_set: Mapping[str, Number] = ...,
    **inputs: Number,
) -> dict[str, Union[int, float]]: ...
def sweep(
    *,
    power_level: Axis = ...,
    circ_gpm: Axis = ...,
    intake_temp_f: Axis = ...,
    cleanliness: Axis = ...,
    recirc_frac: Axis = ...,
    hotwell_dev_f: Axis = ...,
    vacuum_loss_inhg: Axis = ...,
    price_per_mwh: Axis = ...,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Names = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    plot: Path = ...,
    plot_figures: Names = ...,
    plant: Union[Path, PlantNumbers] = ...,
    set: Mapping[str, Number] = ...,
    change_plant: Union[Path, PlantNumbers] = ...,
    change_set: Mapping[str, Number] = ...,
) -> pd.DataFrame: ...
