"""Recorded CAN bus logs: Vector BLF and ASC, candump and PEAK TRC, read natively into `Frames`.

    frames = busdb.read_log("drive.blf")                 # all frames at once
    for chunk in busdb.iter_log("drive.asc.gz"):         # chunks of at most a million frames
        ...

One module per format (`blf`, `asc`, `candump`, `trc`) says what is read of it; the table of
formats below chooses by suffix, else the reader tells the format from the file's first bytes.
The readers are native (busdb._codec, imported at first use) and fill numpy columns that
`Frames` takes over without a copy.
"""

from __future__ import annotations

import os
import sys
from collections.abc import Iterator
from types import TracebackType
from typing import IO, TYPE_CHECKING, BinaryIO, Final, Self

from busdb.diagnostics import Diagnostic

from . import asc, blf, candump, trc
from ._format import LogFormat
from .frames import COLUMNS, Frames, LogFrame

if TYPE_CHECKING:
    from busdb import _codec

__all__ = ["COLUMNS", "FORMATS", "Frames", "LogChunks", "LogError", "LogFormat", "LogFrame", "iter_log", "read_log"]

FORMATS: Final = {log.name: log for log in (blf.FORMAT, asc.FORMAT, candump.FORMAT, trc.FORMAT)}
"""The formats read, by name (the `format` argument)."""

_GZIP_SUFFIX: Final = ".gz"
_ALL_FRAMES: Final = sys.maxsize

Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
Source = Path | BinaryIO


class LogError(ValueError):
    """A problem in a log read with `strict=True`: the first one, naming the file and where."""

    def __init__(self, diagnostic: Diagnostic) -> None:
        super().__init__(str(diagnostic))
        self.diagnostic = diagnostic


def format_of(name: str) -> LogFormat | None:
    """The format the file name's suffix names (in any case; `.gz` after a text format's), or None."""
    lower = name.lower()
    compressed = lower.endswith(_GZIP_SUFFIX)
    if compressed:
        lower = lower.removesuffix(_GZIP_SUFFIX)
    for log in FORMATS.values():
        if lower.endswith(log.suffixes) and (log.text or not compressed):
            return log
    return None


def read_log(path: Source, *, format: str | None = None, strict: bool = False) -> Frames:
    """Every frame of the log at `path` (str, bytes or os.PathLike; or a binary file object, such
    as sys.stdin.buffer, read from where it stands and left open).

    The format is `format` ("blf", "asc", "candump", "trc"), else the file's suffix (`.blf`,
    `.asc`, `.log`, `.trc`; `.gz` after a text format's; not for a file object), else what its
    first bytes show; an unknown one raises ValueError naming those read. A file that cannot be opened raises the
    OSError that open() raises. Problems in the log are in `frames.diagnostics` and reading goes
    on past them (a file cut short gives every frame before the cut); with `strict=True` the
    first one raises LogError."""
    with _Log(path, format, strict) as log:
        frames = log.read(_ALL_FRAMES)
        return frames if frames is not None else log.empty()


def iter_log(
    path: Source, *, format: str | None = None, chunk_frames: int = 1_000_000, strict: bool = False
) -> LogChunks:
    """The frames of the log at `path` in chunks of at most `chunk_frames`, in log order, with
    memory bounded whatever the file's size: read_log's arguments and rules, chunk by chunk.
    Each chunk has the diagnostics of its part of the log. The file is opened now (an OSError
    or ValueError is raised here) and closed when the chunks are through or `close()` is called;
    the result is also a context manager. A chunk comes as soon as its frames are read, so a pipe
    (candump's output) gives its frames as they arrive with a small `chunk_frames`."""
    if isinstance(chunk_frames, bool) or not isinstance(chunk_frames, int) or chunk_frames < 1:
        raise ValueError(f"chunk_frames must be a positive integer, not {chunk_frames!r}")
    return LogChunks(_Log(path, format, strict), chunk_frames)


class LogChunks(Iterator[Frames]):
    """iter_log's chunks: an iterator of Frames that closes its file at the end."""

    def __init__(self, log: _Log, chunk_frames: int) -> None:
        self._log: _Log | None = log
        self._chunk_frames = chunk_frames
        self._given = False

    def __next__(self) -> Frames:
        while self._log is not None:
            frames = self._log.read(self._chunk_frames)
            if frames is None:
                # An empty log still gives one (empty) chunk.
                empty = None if self._given else self._log.empty()
                self.close()
                if empty is not None:
                    self._given = True
                    return empty
                break
            if len(frames) or frames.diagnostics or frames.skipped or not self._given:
                self._given = True
                return frames
        raise StopIteration

    def close(self) -> None:
        """Closes the file; no more chunks come."""
        if self._log is not None:
            self._log.close()
            self._log = None

    def __enter__(self) -> Self:
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None, trace: TracebackType | None) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()


class _Log:
    """An open log: its file and its native reader."""

    def __init__(self, path: Source, format: str | None, strict: bool) -> None:
        from busdb import _codec

        file: IO[bytes]
        if isinstance(path, (str, bytes, os.PathLike)):
            self.name = os.fsdecode(path)
            chosen = _format_named(format) if format is not None else format_of(self.name)
            file = open(path, "rb", buffering=0)  # noqa: SIM115 (closed by close())
        else:
            self.name = str(getattr(path, "name", "<stream>"))
            chosen = _format_named(format) if format is not None else None
            file = path
        self._strict = strict
        self._owned = file is not path
        self._file: IO[bytes] | None = file
        try:
            self._reader = _codec.LogReader(file, chosen.name if chosen else None, strict)
            detected = self._reader.format
        except BaseException:
            self.close()
            raise
        if detected is None:
            self.close()
            raise ValueError(f"{self.name}: not a log in a format busdb reads ({_supported()})")
        self._binary = not FORMATS[detected].text

    def read(self, max_frames: int) -> Frames | None:
        """The next chunk, or None once the log has ended."""
        chunk = self._reader.read(max_frames)
        if chunk is None:
            return None
        diagnostics = [self._diagnostic(found) for found in chunk.diagnostics]
        if self._strict and diagnostics:
            self.close()
            raise LogError(diagnostics[0])
        columns = {name: getattr(chunk, name) for name in COLUMNS}
        return Frames._of(columns, tuple(self._reader.channel_names), diagnostics, chunk.skipped)

    def empty(self) -> Frames:
        import numpy as np

        return Frames(frame_id=np.zeros(0, np.uint32), channel_names=self._reader.channel_names)

    def _diagnostic(self, found: _codec.LogDiagnostic) -> Diagnostic:
        if self._binary:
            return Diagnostic(self.name, 0, 0, found.message, offset=found.offset)
        return Diagnostic(self.name, found.line, found.column, found.message)

    def close(self) -> None:
        """Closes the file this log opened (a file object given stays open)."""
        if self._file is not None and self._owned:
            self._file.close()
        self._file = None

    def __enter__(self) -> Self:
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None, trace: TracebackType | None) -> None:
        self.close()


def _format_named(name: str) -> LogFormat:
    try:
        return FORMATS[name]
    except (KeyError, TypeError):
        raise ValueError(f"unknown log format {name!r} ({_supported()})") from None


def _supported() -> str:
    return "supported: " + ", ".join(f"{log.name} ({', '.join(log.suffixes)})" for log in FORMATS.values())
