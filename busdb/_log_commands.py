"""The log commands of `busdb`: `decode` prints frames with their values, `convert` writes Parquet.

    busdb decode --db DB [--single-line] [--no-decode-choices] [LOG...]
    busdb convert --db DB [--decode-choices] LOG... -o DIR

`decode` reads candump lines from standard input (without LOG, or for `-`), in the `-l` form
`(1436509052.249713) can0 123#11223344` and the console form `  can0  123   [4]  11 22 33 44`, and
prints each line with its message and signal values as `cantools decode` does, so that
`candump can0 | busdb decode --db car.dbc` works; lines of other frames, and lines that are no
frame, are printed as they came. A LOG file is read with busdb's log readers and its frames are
printed as candump `-l` lines. `convert` streams each log chunk by chunk into a Parquet file per
message (memory bounded whatever the log's size) with a progress line on a terminal, and exits
0, 1 when a log had problems (printed as `file:line:column: error: ...`), 2 when an input cannot
be read.
"""

from __future__ import annotations

import argparse
import os
import queue
import re
import sys
import threading
import time
from collections.abc import Iterator
from typing import Any, Final, NamedTuple, TextIO

from .cli import FAILED, FOUND, OK, _database_option, _encoding_option, _Failure, _load_dbc, _shown
from .dbc import Database
from .logs import Frames
from .tables import LogDecoder, ParquetFiles, first_bit, log_chunks, message_file_names

__all__ = ["add_commands"]

STANDARD_INPUT: Final = "-"
# Diagnostics printed per log; the rest are counted.
SHOWN_DIAGNOSTICS: Final = 20
# Lines of standard input decoded together at most.
_BATCH_LINES: Final = 10_000
_LARGEST_STANDARD_ID: Final = 0x7FF
_ERROR_FLAG: Final = 0x20000000  # SocketCAN's error-frame bit of a candump id


def add_commands(commands: Any) -> None:
    """Adds `decode` and `convert` to the `busdb` command's subparsers."""
    decode = commands.add_parser(
        "decode",
        help="print CAN frames (candump lines or logs) with their messages and signal values",
        description="Print each frame with its message and signal values, as cantools decode does. Without LOG, or"
        " for '-', read candump lines from standard input: candump can0 | busdb decode --db car.dbc",
    )
    _database_option(decode)
    decode.add_argument("logs", nargs="*", metavar="LOG", help="a BLF, ASC, candump or TRC log, or - (the default)")
    decode.add_argument("-s", "--single-line", action="store_true", help="print each frame on one line")
    decode.add_argument("--no-decode-choices", action="store_true", help="print numbers, not value names")
    _encoding_option(decode)
    decode.set_defaults(run=_decode)

    convert = commands.add_parser(
        "convert",
        help="decode logs into a Parquet file per message",
        description="Decode logs chunk by chunk into DIR/<message>.parquet, one file per message, with row groups"
        " of up to a million rows. Several logs go into the same files, in the order given.",
        epilog="Exit status: 0 done, 1 a log had problems, 2 an input could not be read.",
    )
    _database_option(convert)
    convert.add_argument("logs", nargs="+", metavar="LOG", help="a BLF, ASC, candump or TRC log")
    convert.add_argument("-o", "--output", required=True, metavar="DIR", help="the folder of the Parquet files")
    convert.add_argument("--decode-choices", action="store_true", help="value names as dictionary-encoded text")
    _encoding_option(convert)
    convert.set_defaults(run=_convert)




# ---------------------------------------------------------------------------
# decode


_LOG_LINE = re.compile(
    r"\s*\((?P<time>[^)]*)\)\s+(?P<channel>\S+)\s+(?P<id>[0-9A-Fa-f]{1,8})#"
    r"(?:(?P<remote>R)(?P<requested>\d*)|#(?P<flags>[0-9A-Fa-f])(?P<fd>[0-9A-Fa-f.]*)|(?P<data>[0-9A-Fa-f.]*))"
    r"(?:\s+[RT])?\s*"
)
_CONSOLE_LINE = re.compile(
    r"\s*(?:\((?P<time>[^)]*)\)\s+)?(?P<channel>\S+)\s+(?:[RT]X\s+\S+\s+\S+\s+)?(?P<id>[0-9A-Fa-f]{1,8})\s+"
    r"\[(?P<length>\d{1,2})\]\s*(?:(?P<remote>remote request)|(?P<data>[0-9A-Fa-f]{2}(?:[ \t]+[0-9A-Fa-f]{2})*)?)"
    r"(?:\s.*)?"
)


class _Candump(NamedTuple):
    """What a candump line says of its frame."""

    frame_id: int
    data: bytes
    length: int
    timestamp: float
    channel: str
    is_extended_frame: bool
    is_remote_frame: bool
    is_error_frame: bool
    is_fd: bool


def _candump(line: str) -> _Candump | None:
    """The frame of a candump line, or None for a line that is no frame."""
    match = _LOG_LINE.fullmatch(line) or _CONSOLE_LINE.fullmatch(line)
    if match is None:
        return None
    fields = match.groupdict()
    text_id = fields["id"]
    frame_id = int(text_id, 16)
    extended = len(text_id) == 8 or frame_id > _LARGEST_STANDARD_ID
    data = bytes.fromhex((fields.get("fd") or fields.get("data") or "").replace(".", ""))
    remote = fields["remote"] is not None
    length = len(data)
    if remote:
        length = int(fields.get("requested") or fields.get("length") or 0)
    elif fields.get("length") is not None:
        length = min(int(fields["length"]), length)
    if len(data) > 64 or length > 64:
        return None
    return _Candump(
        frame_id=frame_id & 0x1FFFFFFF,
        data=data,
        length=length,
        timestamp=_seconds(fields["time"]),
        channel=fields["channel"],
        is_extended_frame=extended,
        is_remote_frame=remote,
        is_error_frame=extended and bool(frame_id & _ERROR_FLAG),
        is_fd=fields.get("flags") is not None or length > 8,
    )


class _CandumpFrames:
    """Frames of candump lines; a channel name keeps its number across batches."""

    def __init__(self) -> None:
        self.channels: dict[str, int] = {}

    def frames(self, parsed: list[_Candump]) -> Frames:
        return Frames(
            frame_id=[frame.frame_id for frame in parsed],
            data=[frame.data for frame in parsed],
            length=[frame.length for frame in parsed],
            timestamp=[frame.timestamp for frame in parsed],
            channel=[self.channels.setdefault(frame.channel, len(self.channels)) for frame in parsed],
            is_extended_frame=[frame.is_extended_frame for frame in parsed],
            is_remote_frame=[frame.is_remote_frame for frame in parsed],
            is_error_frame=[frame.is_error_frame for frame in parsed],
            is_fd=[frame.is_fd for frame in parsed],
            channel_names=self.channels,
        )


def _seconds(text: str | None) -> float:
    try:
        return float(text) if text else 0.0
    except ValueError:  # a wall-clock time (candump -tA): kept in the line, not in the frame
        return 0.0


class _Printer:
    """Prints frames with the values of their messages, in cantools decode's layout."""

    def __init__(self, db: Database, decode_choices: bool, single_line: bool, out: TextIO) -> None:
        self.decoder = LogDecoder(db, decode_choices, scaling=True)
        self.single_line = single_line
        self.out = out
        self.units = {m.name: {s.name: s.unit for s in m.signals} for m in db.messages}
        self.names = {m.name: {s.name: set((s.choices or {}).values()) for s in m.signals} for m in db.messages}
        # Signals in cantools' order: by their first bit in the frame.
        self.order = {m.name: [s.name for s in sorted(m.signals, key=first_bit)] for m in db.messages}

    def print(self, frames: Frames, lines: list[str]) -> None:
        described = self.described(frames)
        for row, line in enumerate(lines):
            print(line + described.get(row, ""), file=self.out)

    def described(self, frames: Frames) -> dict[int, str]:
        """Row -> ` :: Message(values)` for the frames of known messages."""
        described: dict[int, str] = {}
        for name, (rows, batch) in self.decoder.decode(frames).items():
            for row, values in zip(rows.tolist(), batch.to_pylist()):
                described[row] = self._described(name, values)
        return described

    def _described(self, message: str, values: dict[str, Any]) -> str:
        units, names = self.units[message], self.names[message]
        shown = []
        for signal in self.order[message]:
            value = values.get(signal)
            if value is None:
                continue
            unit = units.get(signal, "")
            named = isinstance(value, str) and value in names.get(signal, ())
            shown.append(f"{signal}: {value} {unit}" if unit and not named else f"{signal}: {value}")
        if self.single_line:
            return f" :: {message}({', '.join(shown)})"
        body = ",\n".join("    " + item for item in shown)
        return f" ::\n{message}(\n{body}\n)"


def _candump_line(frames: Frames, row: int) -> str:
    """A frame of a log as candump -l writes it."""
    frame = frames[row]
    names = frames.channel_names
    channel = names[frame.channel] if 0 <= frame.channel < len(names) else str(frame.channel)
    frame_id = f"{frame.frame_id:08X}" if frame.is_extended_frame else f"{frame.frame_id:03X}"
    if frame.is_remote_frame:
        body = "R" + (str(frame.length) if frame.length else "")
    elif frame.is_fd:
        flags = int(frame.bitrate_switch) | int(frame.error_state_indicator) << 1
        body = f"#{flags:X}{frame.data.hex().upper()}"
    else:
        body = frame.data.hex().upper()
    return f"({frame.timestamp:.6f}) {channel} {frame_id}#{body}"


def _decode(arguments: argparse.Namespace) -> int:
    db = _load_dbc(arguments.db, arguments.encoding)
    printer = _Printer(db, not arguments.no_decode_choices, arguments.single_line, sys.stdout)
    status = OK
    for source in arguments.logs or [STANDARD_INPUT]:
        if source == STANDARD_INPUT:
            _decode_lines(printer, sys.stdin)
            continue
        problems = _Problems(source)
        try:
            for chunk in _read(source):
                printer.print(chunk, [_candump_line(chunk, row) for row in range(len(chunk))])
                problems.report(chunk)
        except _Failure as failure:
            _error(str(failure))
            status = FAILED
            continue
        status = max(status, problems.close())
    return status


def _decode_lines(printer: _Printer, stream: TextIO) -> None:
    candump = _CandumpFrames()
    for lines in _batches(stream):
        parsed = [(line, _candump(line)) for line in lines]
        frames = [(line, frame) for line, frame in parsed if frame is not None]
        decoded = printer.described(candump.frames([frame for _, frame in frames])) if frames else {}
        texts = iter(decoded.get(row, "") for row in range(len(frames)))
        for line, frame in parsed:
            print(line if frame is None else line + next(texts), file=printer.out)
        printer.out.flush()  # a live capture shows each frame as it comes


def _batches(stream: TextIO) -> Iterator[list[str]]:
    """The lines of the stream in batches: those that have come while the last were decoded.

    A thread reads, so a live capture (candump can0 | busdb decode) is decoded line by line as it
    comes, and a file piped in is decoded in large batches."""
    lines: queue.SimpleQueue[str | None] = queue.SimpleQueue()

    def read() -> None:
        for text in stream:
            lines.put(text.rstrip("\r\n"))
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    while True:
        batch: list[str] = []
        line = lines.get()
        while line is not None:
            batch.append(line)
            if len(batch) == _BATCH_LINES or lines.empty():
                break
            line = lines.get()
        if batch:
            yield batch
        if line is None:
            return


# ---------------------------------------------------------------------------
# convert


def _read(path: str) -> Iterator[Frames]:
    """The log's chunks; a log that cannot be read is a failure of one line."""
    try:
        yield from log_chunks(path)
    except OSError as error:
        raise _Failure(f"cannot read {_shown(path)}: {error.strerror or error}") from None
    except ValueError as error:  # not a log format the readers know (the text names the file)
        raise _Failure(str(error)) from None


def _error(message: str) -> None:
    print(f"busdb: error: {message}", file=sys.stderr)


class _Problems:
    """A log's diagnostics on standard error: the first SHOWN_DIAGNOSTICS of them, then how
    many more there were; and what they make of the exit status."""

    def __init__(self, path: str | None) -> None:
        self.path = path
        self.count = 0
        self.frames = 0

    def report(self, chunk: Frames) -> None:
        self.frames += len(chunk)
        self.show(chunk.diagnostics)

    def show(self, diagnostics: list[Any]) -> None:
        for diagnostic in diagnostics[: max(0, SHOWN_DIAGNOSTICS - self.count)]:
            print(diagnostic, file=sys.stderr)
        self.count += len(diagnostics)

    def close(self) -> int:
        """The log's status: OK, FOUND with problems, FAILED when they left no frame to read."""
        if self.count > SHOWN_DIAGNOSTICS:
            where = f" in {_shown(self.path)}" if self.path is not None else ""
            print(f"busdb: ... and {self.count - SHOWN_DIAGNOSTICS:,} more problems{where}", file=sys.stderr)
        if self.count and not self.frames and self.path is not None:
            _error(f"no frames could be read from {_shown(self.path)}")
            return FAILED
        return FOUND if self.count else OK


def _report(diagnostics: list[Any], status: int) -> int:
    """Prints a log's diagnostics as convert does (the first few, then their count) and returns
    the status they make of `status` (busdb plot's report too)."""
    problems = _Problems(None)
    problems.show(diagnostics)
    return max(status, problems.close())


def _convert(arguments: argparse.Namespace) -> int:
    db = _load_dbc(arguments.db, arguments.encoding)
    decoder = LogDecoder(db, arguments.decode_choices, scaling=True)
    sizes = {path: _size(path) for path in arguments.logs}
    progress = _Progress(sum(sizes.values()), sys.stderr)
    started = time.monotonic()
    status = OK
    output = _shown(arguments.output)
    try:
        with ParquetFiles(arguments.output, message_file_names(db)) as files:
            for path in arguments.logs:
                status = max(status, _convert_log(path, decoder, files, progress))
    except OSError as error:  # the output: a folder that cannot be made, a full disk, ...
        progress.clear()
        if os.path.exists(arguments.output) and not os.path.isdir(arguments.output):
            raise _Failure(f"cannot write into {output}: it is not a folder") from None
        raise _Failure(f"cannot write into {output}: {error.strerror or error}") from None
    finally:
        progress.clear()
    elapsed = time.monotonic() - started
    total = sum(sizes.values())
    count = len(arguments.logs)
    print(
        f"{count} log{'s' if count != 1 else ''} ({_amount(total)}): {decoder.frames:,} frames, {decoder.decoded:,}"
        f" decoded, {decoder.unknown_frames:,} of unknown ids; {len(files.written)} Parquet files in {output};"
        f" {elapsed:.{2 if elapsed < 10 else 0}f} s ({_amount(total / max(elapsed, 1e-3))}/s)"
    )
    return status


def _convert_log(path: str, decoder: LogDecoder, files: ParquetFiles, progress: _Progress) -> int:
    """One log into the Parquet files; its status."""
    problems = _Problems(path)
    try:
        for chunk in _read(path):
            for name, (_, batch) in decoder.decode(chunk).items():
                files.write(name, batch)
            if chunk.diagnostics:
                progress.clear()
            problems.report(chunk)
            progress.update(decoder.frames)
    except _Failure as failure:
        progress.clear()
        _error(str(failure))
        return FAILED
    progress.clear()
    return problems.close()


def _amount(size: float) -> str:
    """Bytes in the units a person reads: 812 B, 3.4 kB, 12.5 MB, 1.2 GB."""
    for unit in ("B", "kB", "MB"):
        if size < 1000:
            return f"{size:.0f} {unit}" if unit == "B" else f"{size:.1f} {unit}"
        size /= 1000
    return f"{size:.1f} GB"


def _size(path: str) -> int:
    """A log file's size; 0 for what is no file (the reading reports it)."""
    try:
        return os.path.getsize(path) if os.path.isfile(path) else 0
    except OSError:
        return 0


def _bytes_read() -> int | None:
    """Bytes this process has read from files so far, where the system tells (Linux). The log
    readers give no position, and they read their file sequentially, so this measures how far
    the logs have been read."""
    try:
        with open("/proc/self/io", encoding="ascii") as counters:
            for line in counters:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


class _Progress:
    """One line on a terminal: how much of the logs is done, frames, MB/s and the time left."""

    WIDTH: Final = 24
    EVERY: Final = 0.2  # seconds between redraws

    def __init__(self, total_bytes: int, stream: TextIO) -> None:
        self.total = total_bytes
        self.stream = stream
        self.shown = stream.isatty()
        self.started = time.monotonic()
        self.first = _bytes_read()
        self.drawn = 0.0
        self.length = 0

    def update(self, frames: int) -> None:
        now = time.monotonic()
        if not self.shown or now - self.drawn < self.EVERY:
            return
        self.drawn = now
        elapsed = max(now - self.started, 1e-9)
        text = f"{frames:,} frames, {_clock(elapsed)}"
        current = _bytes_read()
        if current is not None and self.first is not None and self.total:
            done = min(current - self.first, self.total)
            fraction = done / self.total
            filled = int(fraction * self.WIDTH)
            rate = done / elapsed
            left = (self.total - done) / rate if rate else 0.0
            bar = "#" * filled + "." * (self.WIDTH - filled)
            text = f"[{bar}] {fraction:4.0%} {text}, {rate / 1e6:.1f} MB/s, {_clock(left)} left"
        self.stream.write("\r" + text.ljust(self.length))
        self.stream.flush()
        self.length = len(text)

    def clear(self) -> None:
        if self.shown and self.length:
            self.stream.write("\r" + " " * self.length + "\r")
            self.stream.flush()
            self.length = 0


def _clock(seconds: float) -> str:
    minutes, rest = divmod(int(seconds), 60)
    return f"{minutes}:{rest:02d}"

