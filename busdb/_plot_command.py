"""`busdb plot`: decoded signals of a log over time, into a PNG, SVG or PDF file or a window.

    busdb plot --db DB LOG PATTERN... [-o FILE] [--start S] [--stop S] [--subplots]

A PATTERN is a signal name or `Message.Signal` with shell wildcards (see `busdb.plot`). Exits 0
when the picture is drawn, 1 when a pattern matches no signal (one line naming the closest
names), 2 when an input cannot be read or there is nowhere to draw.
"""

from __future__ import annotations

import argparse
import math
import os
import sys
from collections.abc import Iterator
from pathlib import Path
from typing import TYPE_CHECKING, Any, Final

from ._log_commands import _report
from .cli import FOUND, OK, _database_option, _encoding_option, _error, _Failure, _load_dbc, _shown
from .dbc import Database
from .plot import NoMatchError, new_figure, plot_log, select_signals
from .logs import Frames
from .tables import DecodedLog, decode_log, log_chunks

if TYPE_CHECKING:
    from matplotlib.figure import Figure

__all__ = ["add_command"]

SUFFIXES: Final = (".png", ".svg", ".pdf")
# Backends that draw into files only: with one of them there is no window to show.
_FILE_BACKENDS: Final = frozenset({"agg", "cairo", "pdf", "pgf", "ps", "svg", "template"})


def add_command(commands: Any) -> None:
    """Adds `plot` to the `busdb` command's subparsers."""
    plot = commands.add_parser(
        "plot",
        help="draw decoded signals of a log over time",
        description="Draw the signals the patterns match over time (seconds from the log's start): signals of one"
        " unit share a y axis, signals with value names are drawn as steps with their names. A PATTERN is a signal"
        " name or Message.Signal with shell wildcards, such as 'WheelSpeed*' or 'EngineData.*'.",
        epilog="Exit status: 0 drawn, 1 a pattern matches no signal, 2 an input could not be read or there is no"
        " display (give -o).",
    )
    _database_option(plot)
    plot.add_argument("log", metavar="LOG", help="a BLF, ASC, candump or TRC log")
    plot.add_argument("patterns", nargs="+", metavar="PATTERN", help="signals to draw: Signal or Message.Signal")
    plot.add_argument("-o", "--output", metavar="FILE", help="write a .png, .svg or .pdf file instead of a window")
    plot.add_argument("--start", type=_seconds, metavar="S", help="draw from S seconds after the log's start")
    plot.add_argument("--stop", type=_seconds, metavar="S", help="draw up to S seconds after the log's start")
    plot.add_argument("--subplots", action="store_true", help="each y axis in a plot of its own")
    _encoding_option(plot)
    plot.set_defaults(run=_plot)


def _seconds(text: str) -> float:
    try:
        seconds = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a number of seconds: {text!r}") from None
    if not math.isfinite(seconds):
        raise argparse.ArgumentTypeError(f"not a finite number of seconds: {text!r}")
    return seconds


def _plot(arguments: argparse.Namespace) -> int:
    output = _output(arguments.output)
    if arguments.start is not None and arguments.stop is not None and arguments.stop <= arguments.start:
        raise _Failure("--stop must be later than --start")
    db = _load_dbc(arguments.db, arguments.encoding)
    try:
        selected = select_signals(db, arguments.patterns)
    except NoMatchError as error:
        _error(str(error))
        return FOUND
    if output is None:
        _check_display()
    log, span = _decode(db, arguments.log, {message.name for message, _ in selected})
    figure = plot_log(
        log,
        arguments.patterns,
        start=arguments.start,
        stop=arguments.stop,
        subplots=arguments.subplots,
        log_span=span,
        make_figure=new_figure if output else _pyplot_figure,
    )
    figure.suptitle(Path(arguments.log).name, fontsize="medium")
    if output is None:
        _show()
        return OK
    _save(figure, output)
    print(f"wrote {_shown(str(output))}")
    return OK


def _output(name: str | None) -> Path | None:
    if name is None:
        return None
    path = Path(name)
    if path.suffix.lower() not in SUFFIXES:
        raise _Failure(f"cannot write {_shown(name)}: give a file ending in .png, .svg or .pdf")
    return path


def _decode(db: Database, path: str, messages: set[str]) -> tuple[DecodedLog, tuple[float, float] | None]:
    """The log's frames of these messages, and the times of its first and last frame of any
    message; its problems printed as `busdb convert` prints them (the picture shows the frames
    around them)."""
    times: list[float] = []
    try:
        log = decode_log(db, _timed(log_chunks(path), times), messages=messages)
    except OSError as error:
        raise _Failure(f"cannot read {_shown(path)}: {error.strerror or error}") from None
    except ValueError as error:  # not a log format the readers know
        raise _Failure(f"cannot read {_shown(path)}: {error}") from None
    _report(log.diagnostics, OK)
    return log, (min(times), max(times)) if times else None


def _timed(chunks: Iterator[Frames], times: list[float]) -> Iterator[Frames]:
    """The chunks, noting the first and last time of each."""
    for chunk in chunks:
        if len(chunk):
            times += [float(chunk.timestamp.min()), float(chunk.timestamp.max())]
        yield chunk


def _check_display() -> None:
    """Fails unless a window can be shown: a display (on X11 or Wayland systems) and a backend that
    draws on screen."""
    needs_display = sys.platform not in ("win32", "darwin")
    if needs_display and not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        raise _Failure("no display to show the picture in; give -o FILE.png (or .svg, .pdf)")
    import matplotlib

    if matplotlib.get_backend().lower() in _FILE_BACKENDS:
        raise _Failure(f"matplotlib's backend {matplotlib.get_backend()} draws no window; give -o FILE.png")


def _pyplot_figure(size: tuple[float, float]) -> Figure:
    import matplotlib.pyplot as plt

    return plt.figure(figsize=size, layout="constrained")


def _show() -> None:
    import matplotlib.pyplot as plt

    plt.show()


def _save(figure: Figure, output: Path) -> None:
    try:
        figure.savefig(output)
    except OSError as error:
        raise _Failure(f"cannot write {_shown(str(output))}: {error.strerror or error}") from None

