"""Native engine of busdb's frame codec (see busdb.codec)."""

from collections.abc import Buffer, Mapping
from typing import Any

import numpy as np
import numpy.typing as npt

MAX_FRAME_BYTES: int

# name, start bit, length, big endian, kind (0 unsigned, 1 signed, 2 float32, 3 float64),
# multiplexer index (-1 for none), selector values, scale, offset, minimum, maximum, choices
SignalTuple = tuple[
    str, int, int, bool, int, int, list[int], float, float, float | None, float | None, dict[int, str] | None
]

class Message:
    def __init__(self, name: str, length: int, signals: list[SignalTuple]) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def length(self) -> int: ...
    def decode(self, data: Buffer, decode_choices: bool, scaling: bool) -> dict[str, int | float | str]: ...
    def encode(self, values: Mapping[str, object], scaling: bool, strict: bool) -> bytes: ...
    def decode_rows(
        self, payloads: npt.NDArray[np.uint8], rows: npt.NDArray[np.int64] | None, scaling: bool
    ) -> tuple[dict[str, npt.NDArray[Any]], dict[str, npt.NDArray[np.bool_]]]: ...
    def __getstate__(self) -> tuple[str, int, list[SignalTuple]]: ...
    def __setstate__(self, state: tuple[str, int, list[SignalTuple]]) -> None: ...

def group_frames(
    message_ids: list[int], frame_ids: npt.NDArray[np.int64]
) -> tuple[npt.NDArray[np.int64], list[int], int]: ...
