"""`Frames`: CAN frames of a log as numpy columns, and `LogFrame`, one of them as a named tuple.

The log readers fill the columns natively and hand them over without a copy; `Frames` can also be
built by hand from any array-likes (tests and synthetic logs do). numpy is imported at first use.
"""

from __future__ import annotations

import operator
from collections.abc import Iterable, Iterator, Sequence
from typing import TYPE_CHECKING, Any, Final, NamedTuple, SupportsIndex, overload

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

    from busdb.diagnostics import Diagnostic

__all__ = ["COLUMNS", "Frames", "LogFrame"]


class LogFrame(NamedTuple):
    """One frame of a log: `frames[i]`."""

    timestamp: float
    channel: int
    frame_id: int
    is_extended_frame: bool
    is_remote_frame: bool
    is_error_frame: bool
    is_fd: bool
    bitrate_switch: bool
    error_state_indicator: bool
    is_rx: bool
    length: int
    data: bytes
    """The frame's `length` data bytes (none for a remote frame)."""


COLUMNS: Final = LogFrame._fields
"""The columns of `Frames`, in order."""

_CLASSIC_WIDTH: Final = 8
_FD_WIDTH: Final = 64
_LARGEST_STANDARD_ID: Final = 0x7FF


class Frames:
    """CAN frames of a log, one numpy array per column, all of one length.

    Columns: `timestamp` (float64 seconds), `channel` (int32), `frame_id` (uint32, no flag bits),
    the flags `is_extended_frame`, `is_remote_frame`, `is_error_frame`, `is_fd`,
    `bitrate_switch`, `error_state_indicator`, `is_rx` (bool), `length` (uint8: data bytes, for
    a remote frame the requested length) and `data` (uint8, N x 8, or N x 64 when any frame is
    CAN FD; zero-padded). `channel_names` names candump's interfaces by their index in
    `channel`; `diagnostics` are the reader's reports of what it skipped or found damaged;
    `skipped` counts the objects or lines of other kinds (status, statistics, events, markers)
    the reader left out.

    Built by hand, only `frame_id` is needed::

        Frames(frame_id=[0x100, 0x18FEF100], data=[b"\\x01\\x02", bytes(8)], timestamp=[0.0, 0.01])

    Every other column defaults sensibly: `data` to zeros; `length` to each bytes object's
    length, or the width of the data rows; `is_extended_frame` to `frame_id > 0x7FF`; `is_fd`
    to `length > 8`; `is_rx` to True; the other flags to False; `timestamp` and `channel` to 0.
    A column may be given as one value for all frames. `data` takes a 2-D uint8 array-like of
    up to 64 columns or a sequence of bytes-likes; rows narrower than the width are
    zero-padded. The columns hold the arrays given where their dtype and shape fit (no copy).

    `len(frames)`; `frames[i]` is a `LogFrame`; `frames[a:b]`, `frames[mask]` and
    `frames[indices]` are `Frames` (a slice views the columns). `Frames.concatenate(chunks)`
    joins chunks (such as `iter_log`'s) into one.
    """

    __slots__ = (*COLUMNS, "channel_names", "diagnostics", "skipped")

    timestamp: npt.NDArray[np.float64]
    channel: npt.NDArray[np.int32]
    frame_id: npt.NDArray[np.uint32]
    is_extended_frame: npt.NDArray[np.bool_]
    is_remote_frame: npt.NDArray[np.bool_]
    is_error_frame: npt.NDArray[np.bool_]
    is_fd: npt.NDArray[np.bool_]
    bitrate_switch: npt.NDArray[np.bool_]
    error_state_indicator: npt.NDArray[np.bool_]
    is_rx: npt.NDArray[np.bool_]
    length: npt.NDArray[np.uint8]
    data: npt.NDArray[np.uint8]
    channel_names: tuple[str, ...]
    diagnostics: list[Diagnostic]
    skipped: int

    def __init__(
        self,
        *,
        frame_id: npt.ArrayLike,
        data: npt.ArrayLike | Sequence[bytes | bytearray | memoryview] | None = None,
        timestamp: npt.ArrayLike | None = None,
        channel: npt.ArrayLike | None = None,
        is_extended_frame: npt.ArrayLike | None = None,
        is_remote_frame: npt.ArrayLike | None = None,
        is_error_frame: npt.ArrayLike | None = None,
        is_fd: npt.ArrayLike | None = None,
        bitrate_switch: npt.ArrayLike | None = None,
        error_state_indicator: npt.ArrayLike | None = None,
        is_rx: npt.ArrayLike | None = None,
        length: npt.ArrayLike | None = None,
        channel_names: Iterable[str] = (),
        diagnostics: Iterable[Diagnostic] = (),
        skipped: int = 0,
    ) -> None:
        import numpy as np

        ids = np.asarray(frame_id, dtype=np.uint32)
        if ids.ndim != 1:
            raise ValueError(f"frame_id must be 1-D, not of shape {ids.shape}")
        count = len(ids)
        rows, lengths = _data_rows(data, count)
        self.frame_id = ids
        self.length = _column("length", lengths if length is None else length, np.uint8, count)
        self.timestamp = _column("timestamp", 0.0 if timestamp is None else timestamp, np.float64, count)
        self.channel = _column("channel", 0 if channel is None else channel, np.int32, count)
        defaults: dict[str, npt.ArrayLike] = {
            "is_extended_frame": ids > _LARGEST_STANDARD_ID,
            "is_fd": self.length > _CLASSIC_WIDTH,
            "is_rx": True,
        }
        given = {
            "is_extended_frame": is_extended_frame,
            "is_remote_frame": is_remote_frame,
            "is_error_frame": is_error_frame,
            "is_fd": is_fd,
            "bitrate_switch": bitrate_switch,
            "error_state_indicator": error_state_indicator,
            "is_rx": is_rx,
        }
        for name, value in given.items():
            chosen = defaults.get(name, False) if value is None else value
            setattr(self, name, _column(name, chosen, np.bool_, count))
        if rows.shape[1] == _CLASSIC_WIDTH and self.is_fd.any():
            rows = _widened(rows, _FD_WIDTH)
        self.data = rows
        self.channel_names = tuple(channel_names)
        self.diagnostics = list(diagnostics)
        self.skipped = skipped

    @classmethod
    def _of(cls, columns: dict[str, Any], channel_names: tuple[str, ...], diagnostics: list[Diagnostic],
            skipped: int) -> Frames:
        """Frames of columns already checked (the readers', a slice's): taken as they are."""
        frames = cls.__new__(cls)
        for name in COLUMNS:
            setattr(frames, name, columns[name])
        frames.channel_names = channel_names
        frames.diagnostics = diagnostics
        frames.skipped = skipped
        return frames

    @classmethod
    def concatenate(cls, chunks: Iterable[Frames]) -> Frames:
        """One Frames of the chunks' frames in order: data rows widened to the widest, the
        channel names of all chunks (indices renumbered where the chunks name channels
        differently), all diagnostics, and the skipped counts added up."""
        import numpy as np

        parts = list(chunks)
        if not parts:
            return cls(frame_id=np.zeros(0, np.uint32))
        names, channels = _joined_channels(parts)
        width = max(part.data.shape[1] for part in parts)
        columns: dict[str, Any] = {name: np.concatenate([getattr(p, name) for p in parts]) for name in COLUMNS[:-1]}
        columns["channel"] = channels
        columns["data"] = np.concatenate([_widened(p.data, width) for p in parts])
        diagnostics = [d for part in parts for d in part.diagnostics]
        return cls._of(columns, names, diagnostics, sum(part.skipped for part in parts))

    def __len__(self) -> int:
        return len(self.frame_id)

    @overload
    def __getitem__(self, key: SupportsIndex) -> LogFrame: ...
    @overload
    def __getitem__(self, key: slice | npt.ArrayLike) -> Frames: ...
    def __getitem__(self, key: SupportsIndex | slice | npt.ArrayLike) -> LogFrame | Frames:
        if isinstance(key, SupportsIndex) and not _is_array(key):
            return self._row(operator.index(key))
        columns = {name: getattr(self, name)[key] for name in COLUMNS}
        if columns["frame_id"].ndim != 1:
            raise IndexError("Frames take an integer, a slice, a boolean mask or an array of indices")
        return Frames._of(columns, self.channel_names, self.diagnostics, self.skipped)

    def _row(self, index: int) -> LogFrame:
        count = len(self)
        if not -count <= index < count:
            raise IndexError(f"frame index {index} out of range for {count} frames")
        length = int(self.length[index])
        remote = bool(self.is_remote_frame[index])
        shown = 0 if remote else min(length, self.data.shape[1])
        return LogFrame(
            timestamp=float(self.timestamp[index]),
            channel=int(self.channel[index]),
            frame_id=int(self.frame_id[index]),
            is_extended_frame=bool(self.is_extended_frame[index]),
            is_remote_frame=remote,
            is_error_frame=bool(self.is_error_frame[index]),
            is_fd=bool(self.is_fd[index]),
            bitrate_switch=bool(self.bitrate_switch[index]),
            error_state_indicator=bool(self.error_state_indicator[index]),
            is_rx=bool(self.is_rx[index]),
            length=length,
            data=self.data[index, :shown].tobytes(),
        )

    def __iter__(self) -> Iterator[LogFrame]:
        for index in range(len(self)):
            yield self._row(index)

    def __repr__(self) -> str:
        extra = f", {len(self.diagnostics)} diagnostics" if self.diagnostics else ""
        return f"<Frames: {len(self)} frames{extra}>"


def _is_array(key: object) -> bool:
    # numpy integer arrays of one element are SupportsIndex too; they select rows as arrays.
    return hasattr(key, "ndim") and getattr(key, "ndim") > 0


def _column(name: str, value: npt.ArrayLike, dtype: type[Any], count: int) -> Any:
    """`value` as a 1-D array of `dtype` and `count` elements: no copy where it already is one; a
    single value fills the column."""
    import numpy as np

    array = np.asarray(value, dtype=dtype)
    if array.ndim == 0:
        return np.full(count, array, dtype=dtype)
    if array.shape != (count,):
        raise ValueError(f"{name} must have one value per frame ({count}), not shape {array.shape}")
    return array


def _data_rows(data: object, count: int) -> tuple[Any, Any]:
    """The data rows (N x 8 or N x 64 uint8, zero-padded) and the default lengths."""
    import numpy as np

    if data is None:
        return np.zeros((count, _CLASSIC_WIDTH), np.uint8), _CLASSIC_WIDTH
    if isinstance(data, Sequence) and all(isinstance(row, (bytes, bytearray, memoryview)) for row in data):
        payloads = [bytes(row) for row in data]
        lengths = np.array([len(p) for p in payloads], dtype=np.int64)
        if len(payloads) != count:
            raise ValueError(f"data must have one row per frame ({count}), not {len(payloads)}")
        rows = np.zeros((count, _width_for(int(lengths.max(initial=0)))), np.uint8)
        for index, payload in enumerate(payloads):
            rows[index, : len(payload)] = np.frombuffer(payload, np.uint8)
        return rows, lengths
    rows = np.asarray(data, dtype=np.uint8)
    if rows.ndim != 2 or rows.shape[0] != count:
        raise ValueError(f"data must be {count} rows of bytes (a 2-D array), not of shape {rows.shape}")
    width = _width_for(rows.shape[1])
    return _widened(rows, width), rows.shape[1]


def _width_for(size: int) -> int:
    if size > _FD_WIDTH:
        raise ValueError(f"a CAN frame holds at most {_FD_WIDTH} data bytes, not {size}")
    return _CLASSIC_WIDTH if size <= _CLASSIC_WIDTH else _FD_WIDTH


def _widened(rows: Any, width: int) -> Any:
    """The rows zero-padded to `width` columns (the same array when they have them)."""
    import numpy as np

    if rows.shape[1] == width:
        return rows
    wide = np.zeros((rows.shape[0], width), np.uint8)
    wide[:, : rows.shape[1]] = rows
    return wide


def _joined_channels(parts: list[Frames]) -> tuple[tuple[str, ...], Any]:
    """The channel names of all parts, and their channel column numbered by those names.

    Chunks of one reader extend one list of names, so their numbers stay as they are; chunks
    of different files are renumbered into the joined list."""
    import numpy as np

    names: list[str] = []
    index: dict[str, int] = {}
    columns = []
    for part in parts:
        for name in part.channel_names:
            if name not in index:
                index[name] = len(names)
                names.append(name)
        mapping = np.array([index[name] for name in part.channel_names], dtype=np.int32)
        if part.channel_names and not np.array_equal(mapping, np.arange(len(mapping))):
            inside = (part.channel >= 0) & (part.channel < len(mapping))
            columns.append(np.where(inside, mapping[np.clip(part.channel, 0, len(mapping) - 1)], part.channel))
        else:
            columns.append(part.channel)
    return tuple(names), np.concatenate(columns).astype(np.int32, copy=False)
