from typing import Any, Mapping, Sequence, Tuple, Union

import numpy.typing as npt
import pandas as pd

Number = Union[int, float]
Frame = Union[pd.DataFrame, Mapping[str, npt.ArrayLike]]
Target = Union[str, Tuple[str, Number]]

def input_names() -> Tuple[str, ...]: ...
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
    **options: Any,
) -> dict[str, Any]: ...
def series(
    frame: Frame,
    *,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Union[str, Sequence[str]] = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    label: str = ...,
    plot: str = ...,
    plot_figures: Union[str, Sequence[str]] = ...,
    **inputs: Number,
) -> pd.DataFrame: ...
def totals(
    frame: Frame,
    *,
    change: Mapping[str, Number] = ...,
    change_to: Mapping[str, Number] = ...,
    max_power: bool = ...,
    limits: Union[str, Sequence[str]] = ...,
    solve: Mapping[str, Target] = ...,
    within: Mapping[str, Tuple[Number, Number]] = ...,
    tolerance: Mapping[str, Number] = ...,
    uncertainty: Mapping[str, Number] = ...,
    baseline: Mapping[str, Number] = ...,
    jobs: int = ...,
    label: str = ...,
    **inputs: Number,
) -> dict[str, Union[int, float]]: ...
def sweep(**axes_and_inputs: Union[Number, str, Tuple[Number, Number, Number], Any]) -> pd.DataFrame: ...
