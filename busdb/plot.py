"""Pictures of decoded logs: chosen signals over time, drawn with matplotlib.

`plot_log(log, patterns)` (also `DecodedLog.plot`) gives a `matplotlib.figure.Figure`; `busdb
plot` draws the same picture into a file or a window. A pattern is a signal name or
`Message.Signal`, with shell wildcards (`*`, `?`, `[...]`), matched case-sensitively against
the database's signals.

The picture: time in seconds from the log's start (its earliest frame) across; the signals with
one unit share a y axis (the first on the left, the others on the right), a signal with value
names is drawn as steps on an axis of its own that shows the names; a legend names every line.
Where a message is on several channels, each channel gets a line of its own. With `subplots`
each axis gets a plot of its own, all sharing the time axis. Value names stand at their scaled
values, as `decode_log` gives them by default (with or without `decode_choices`).

Large logs: each time a line of many points is drawn, it hands matplotlib only four points per
pixel column of its axes: the column's first and last, its lowest and its highest (at their own
times). So every column shows the extremes of all its points (a one-sample spike among millions
included), matplotlib draws a few thousand points whatever the log's size, and a zoomed window
draws the detail of what it shows. Values a frame does not carry (null) and non-finite floats
are left out.

matplotlib, numpy and pyarrow are imported at first use.
"""

from __future__ import annotations

import difflib
import functools
import fnmatch
import math
from collections.abc import Callable, Iterable, Sequence
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Final

from ._optional import require

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt
    from matplotlib.axes import Axes
    from matplotlib.figure import Figure
    from matplotlib.lines import Line2D

    from .dbc import Database, Message, Signal
    from .tables import DecodedLog

    FloatArray = npt.NDArray[np.float64]

__all__ = ["NoMatchError", "new_figure", "plot_log", "reduce_columns", "select_signals"]

EXTRA: Final = "plot"
# Points per pixel column kept by the reduction: the first, the lowest, the highest, the last.
_KEPT_PER_COLUMN: Final = 4
_CLOSEST: Final = 3
_WIDTH: Final = 10.0  # inches, at matplotlib's 100 dots per inch
_HEIGHT: Final = 4.5
_SUBPLOT_HEIGHT: Final = 2.4
_SPINE_STEP: Final = 0.12  # how far each further right-hand axis stands out, in axes widths
_LEGEND_COLUMNS: Final = 4
TIME_LABEL: Final = "time from the log's start (s)"


class NoMatchError(LookupError):
    """A pattern that matches no signal of the database; `closest` are the signal names most
    like it (as `Message.Signal` where the pattern names a message)."""

    def __init__(self, pattern: str, closest: Sequence[str]) -> None:
        shown = f"closest: {', '.join(closest)}" if closest else "the database has no signals"
        super().__init__(f"no signal matches {pattern!r}; {shown}")
        self.pattern = pattern
        self.closest = list(closest)

    def __str__(self) -> str:
        return str(self.args[0])


# ---------------------------------------------------------------------------
# Which signals


def select_signals(db: Database, patterns: str | Iterable[str]) -> list[tuple[Message, Signal]]:
    """The (message, signal) pairs the patterns match, in the patterns' order, then the
    database's; each once. Raises NoMatchError for the first pattern that matches nothing."""
    chosen: dict[tuple[str, str], tuple[Message, Signal]] = {}
    for pattern in [patterns] if isinstance(patterns, str) else patterns:
        found = [(m, s) for m, s in _signals(db) if _matches(pattern, m, s)]
        if not found:
            raise NoMatchError(pattern, _closest(db, pattern))
        for message, signal in found:
            chosen.setdefault((message.name, signal.name), (message, signal))
    return list(chosen.values())


def _signals(db: Database) -> Iterable[tuple[Message, Signal]]:
    for message in db.messages:
        for signal in message.signals:
            yield message, signal


def _matches(pattern: str, message: Message, signal: Signal) -> bool:
    if "." in pattern:
        return fnmatch.fnmatchcase(f"{message.name}.{signal.name}", pattern)
    return fnmatch.fnmatchcase(signal.name, pattern)


def _closest(db: Database, pattern: str) -> list[str]:
    """The names most like the pattern, compared without case and wildcards; of equally close
    ones, the first in the database."""
    qualified = "." in pattern
    names = list(dict.fromkeys(f"{m.name}.{s.name}" if qualified else s.name for m, s in _signals(db)))
    plain = pattern.translate(str.maketrans("", "", "*?[]")).casefold()
    matcher = difflib.SequenceMatcher(b=plain)
    likeness = []
    for name in names:
        matcher.set_seq1(name.casefold())
        likeness.append(matcher.ratio())
    order = sorted(range(len(names)), key=lambda index: -likeness[index])
    return [names[index] for index in order[:_CLOSEST]]


# ---------------------------------------------------------------------------
# Reduction to pixel columns


def reduce_columns(times: FloatArray, values: FloatArray, origin: float, step: float) -> tuple[FloatArray, FloatArray]:
    """The points of a line (times sorted) reduced to at most four per column, the columns being
    [origin + k * step, origin + (k + 1) * step): the column's first point, its smallest and its
    largest value (the first where several are equal), and its last point, in time order. The
    smallest and largest give each column the envelope of all its points, the first and last
    join the columns as all the points do. A line of no more than four points per column it
    reaches is returned as it is."""
    import numpy as np

    count = len(times)
    if not count:
        return times, values
    first, last = math.floor((times[0] - origin) / step), math.floor((times[-1] - origin) / step)
    if count <= _KEPT_PER_COLUMN * (last - first + 1):
        return times, values
    # The times are sorted: each column starts where the first time reaches its left edge.
    edges = origin + np.arange(first + 1, last + 1) * step
    starts = np.concatenate(([0], np.searchsorted(times, edges, "left")))
    starts = starts[np.concatenate((np.diff(starts) > 0, [starts[-1] < count]))]  # the columns with points
    sizes = np.diff(np.append(starts, count))
    lowest = _first_at(values, np.minimum.reduceat(values, starts), starts, sizes)
    highest = _first_at(values, np.maximum.reduceat(values, starts), starts, sizes)
    kept = np.sort(np.stack((starts, lowest, highest, starts + sizes - 1), axis=1), axis=1).ravel()
    kept = kept[np.concatenate(([True], kept[1:] != kept[:-1]))]
    return times[kept], values[kept]


def _first_at(
    values: FloatArray, targets: FloatArray, starts: npt.NDArray[np.intp], sizes: npt.NDArray[np.intp]
) -> npt.NDArray[np.intp]:
    """Per segment of the values (from each start, of its size), the index of the first value
    equal to the segment's target; each segment holds its target."""
    import numpy as np

    hits = np.flatnonzero(values == np.repeat(targets, sizes))
    found: npt.NDArray[np.intp] = hits[np.searchsorted(hits, starts)]
    return found


@functools.cache
def _reduced_line_class() -> type[Line2D]:
    """`ReducedLine`, made at first use, since it is a matplotlib class."""
    require("matplotlib.lines", EXTRA)
    from matplotlib.lines import Line2D

    class ReducedLine(Line2D):
        """A line that holds all its points and draws, each time it is drawn, those
        `reduce_columns` keeps for the pixel columns of its axes (of a zoomed window too)."""

        def __init__(self, points: tuple[FloatArray, FloatArray], shown: tuple[FloatArray, FloatArray],
                     **style: Any) -> None:  # fmt: skip
            super().__init__(*shown, **style)
            self.all_points = points
            self.reduced_for: tuple[float, float, float, float] | None = None  # the view drawn last

        def draw(self, renderer: Any) -> None:
            ax = self.axes
            if ax is not None and ax.get_xscale() == "linear" and ax.bbox.width > 0:
                low, high = sorted(ax.viewLim.intervalx)
                self._reduce(low, high, ax.bbox.x0, ax.bbox.width)
            super().draw(renderer)

        def _reduce(self, low: float, high: float, left: float, width: float) -> None:
            import numpy as np

            times, values = self.all_points
            view = (low, high, left, width)
            if not len(times) or high <= low or view == self.reduced_for:
                return
            step = (high - low) / width
            # One point beyond each side of the view, for the lines that leave it.
            first = max(int(np.searchsorted(times, low, "left")) - 1, 0)
            last = int(np.searchsorted(times, high, "right")) + 1
            # Columns of display pixels: their edges lie at whole display coordinates.
            shown = reduce_columns(times[first:last], values[first:last], low - left * step, step)
            # Drawing must not mark the figure for drawing again.
            callback, self.stale_callback = self.stale_callback, None
            try:
                self.set_data(*shown)
            finally:
                self.stale_callback = callback
            self.reduced_for = view

    return ReducedLine


def _line_artist(line: _Line, span: _Span) -> Line2D:
    """The line's artist, holding all its points and showing at first those kept for the span's
    columns (so its data limits are those of all points)."""
    points = (line.times, line.values)
    step = (span.high - span.low) / span.columns
    return _reduced_line_class()(
        points,
        reduce_columns(*points, span.low, step),
        color=line.color,
        linewidth=1.0,
        label=line.label,
        drawstyle="steps-post" if line.choices is not None else "default",
    )


# ---------------------------------------------------------------------------
# Lines from the tables


@dataclass
class _Line:
    """One line of the picture: a signal's values on one channel, times from the log's start."""

    label: str
    unit: str
    choices: dict[float, str] | None  # value -> name, for a signal drawn as steps
    times: FloatArray
    values: FloatArray
    color: str = ""


@dataclass
class _Axis:
    """Lines that share a y axis: those of one unit, or one signal with value names."""

    lines: list[_Line] = field(default_factory=list)

    @property
    def label(self) -> str:
        first = self.lines[0]
        if len(self.lines) == 1 or first.choices is not None:
            return f"{first.label} ({first.unit})" if first.unit else first.label
        return first.unit


def _log_span(log: DecodedLog) -> tuple[float, float]:
    """The times of the log's first and last decoded frames."""
    pc = require("pyarrow.compute", EXTRA)
    lows, highs = [], []
    for table in log.values():
        if table.num_rows:
            bounds = pc.min_max(table.column("timestamp")).as_py()
            lows.append(bounds["min"])
            highs.append(bounds["max"])
    return (min(lows), max(highs)) if lows else (0.0, 0.0)


def _column_index(message: Message, signal: Signal) -> int:
    """The signal's column in its message's table: timestamp, channel, then each signal name once
    in the message's order."""
    return 2 + list(dict.fromkeys(s.name for s in message.signals)).index(signal.name)


def _numbers(column: Any, choices: dict[int, str] | None, scale: float, offset: float) -> FloatArray:
    """A table column as float64, NaN where it is null; a column of value names (decode_choices)
    as the values the names stand for."""
    import numpy as np

    pa = require("pyarrow", EXTRA)
    parts = []
    if pa.types.is_dictionary(column.type):
        named = {name: raw * scale + offset for raw, name in reversed(list((choices or {}).items()))}
        for chunk in column.chunks:
            texts = chunk.dictionary.to_pylist()
            lookup = np.array([named.get(text, _number_or_nan(text)) for text in texts] + [math.nan])
            indices = _chunk_values(chunk.indices).astype(np.intp)
            valid = _chunk_validity(chunk.indices)
            if valid is not None:
                indices[~valid] = len(texts)
            parts.append(lookup[indices])
    else:
        # 64-bit integers beyond 2**53 lose their last bits, which no picture shows.
        for chunk in column.chunks:
            values = _chunk_values(chunk).astype(np.float64)
            valid = _chunk_validity(chunk)
            if valid is not None:
                values[~valid] = math.nan
            parts.append(values)
    return np.concatenate(parts) if parts else np.zeros(0)


def _chunk_values(chunk: Any) -> npt.NDArray[Any]:
    """A numeric Arrow array's values read from its buffer, whatever its nulls hold: to_numpy()
    would import pandas (a third of a second) on the way."""
    import numpy as np

    pa = require("pyarrow", EXTRA)
    kind = chunk.type
    code = "f" if pa.types.is_floating(kind) else "i" if pa.types.is_signed_integer(kind) else "u"
    dtype = np.dtype(f"{code}{kind.bit_width // 8}")
    if len(chunk) == 0:
        return np.zeros(0, dtype)
    data: npt.NDArray[Any] = np.frombuffer(chunk.buffers()[1], dtype, count=chunk.offset + len(chunk))
    return data[chunk.offset :]


def _chunk_validity(chunk: Any) -> npt.NDArray[np.bool_] | None:
    """Which of an Arrow array's values are set, or None where all are."""
    import numpy as np

    if chunk.null_count == 0:
        return None
    bits = np.frombuffer(chunk.buffers()[0], np.uint8)
    valid: npt.NDArray[np.bool_] = np.unpackbits(bits, count=chunk.offset + len(chunk), bitorder="little")[chunk.offset :].astype(bool)
    return valid


def _column_values(column: Any) -> npt.NDArray[Any]:
    import numpy as np

    return np.concatenate([_chunk_values(chunk) for chunk in column.chunks])


def _number_or_nan(text: str) -> float:
    try:
        return float(text)
    except ValueError:
        return math.nan


def _lines(
    log: DecodedLog, selected: list[tuple[Message, Signal]], start: float, window: tuple[float, float]
) -> list[_Line]:
    import numpy as np

    qualify = len({signal.name for _, signal in selected}) < len(selected)
    lines = []
    for message, signal in selected:
        label = f"{message.name}.{signal.name}" if qualify else signal.name
        choices = {raw * signal.scale + signal.offset: name for raw, name in signal.choices.items()} if signal.choices else None
        table = log.get(message.name)
        if table is None or not table.num_rows:
            empty = np.zeros(0)
            lines.append(_Line(f"{label} (no frames)", signal.unit, choices, empty, empty))
            continue
        times = _column_values(table.column("timestamp")) - start
        values = _numbers(table.column(_column_index(message, signal)), signal.choices, signal.scale, signal.offset)
        channels = _column_values(table.column("channel"))
        for channel, rows in _by_channel(channels):
            name = label if rows is None else f"{label} [{_channel_name(log, channel)}]"
            t, v = (times, values) if rows is None else (times[rows], values[rows])
            t, v = _in_window(t, v, window)
            lines.append(_Line(name, signal.unit, choices, t, v))
    return lines


def _by_channel(channels: npt.NDArray[np.int32]) -> list[tuple[int, npt.NDArray[np.bool_] | None]]:
    """(channel, its rows) per channel; rows None where all rows are of one channel."""
    import numpy as np

    if not len(channels) or channels.min() == channels.max():
        return [(int(channels[0]) if len(channels) else 0, None)]
    return [(int(channel), channels == channel) for channel in np.unique(channels)]


def _channel_name(log: DecodedLog, channel: int) -> str:
    if 0 <= channel < len(log.channel_names):
        return log.channel_names[channel]
    return f"channel {channel}"


def _in_window(times: FloatArray, values: FloatArray, window: tuple[float, float]) -> tuple[FloatArray, FloatArray]:
    """The points inside the window with a finite value, sorted by time."""
    import numpy as np

    if len(times) > 1 and not bool(np.all(times[1:] >= times[:-1])):
        order = np.argsort(times, kind="stable")
        times, values = times[order], values[order]
    first, last = np.searchsorted(times, window[0], "left"), np.searchsorted(times, window[1], "right")
    times, values = times[first:last], values[first:last]
    finite = np.isfinite(values)
    if not finite.all():
        times, values = times[finite], values[finite]
    return times, values


def _axes_of(lines: list[_Line]) -> list[_Axis]:
    """Lines grouped onto y axes, in the order of their first line."""
    axes: dict[object, _Axis] = {}
    for index, line in enumerate(lines):
        key: object = ("steps", index) if line.choices is not None else ("unit", line.unit)
        axes.setdefault(key, _Axis()).lines.append(line)
    return list(axes.values())


# ---------------------------------------------------------------------------
# Drawing


def new_figure(size: tuple[float, float]) -> Figure:
    """A figure of its own, not known to pyplot (so nothing keeps it alive but its user)."""
    figure_module = require("matplotlib.figure", EXTRA)
    figure: Figure = figure_module.Figure(figsize=size, layout="constrained")
    return figure


def plot_log(
    log: DecodedLog,
    patterns: str | Iterable[str],
    *,
    ax: Axes | None = None,
    start: float | None = None,
    stop: float | None = None,
    subplots: bool = False,
    log_span: tuple[float, float] | None = None,
    make_figure: Callable[[tuple[float, float]], Figure] = new_figure,
) -> Figure:
    """Draws the signals the patterns match (see the module's notes) and returns the figure:
    `ax`'s when given (further y axes are added beside it), else a new one of
    `make_figure(size in inches)` (a figure pyplot does not know; `busdb plot` makes one of
    pyplot's to show it in a window). `start` and `stop` are seconds from the log's start and
    bound the time axis; `log_span` is the time of the log's first and last frame, for a log
    decoded for some of its messages only (by default those of its decoded frames). Raises
    NoMatchError for a pattern that matches no signal of the log's database; a signal whose
    message has no frames in the log is named in the legend as "(no frames)"."""
    if ax is not None and subplots:
        raise ValueError("subplots draws a figure of its own: give either ax or subplots")
    if not all(math.isfinite(bound) for bound in (start, stop) if bound is not None):
        raise ValueError(f"start and stop are finite seconds, not {start} and {stop}")
    selected = select_signals(log.database, patterns)
    first, last = _log_span(log) if log_span is None else log_span
    low = 0.0 if start is None else float(start)
    high = last - first if stop is None else float(stop)
    if not high > low:
        high = low + 1.0
    lines = _lines(log, selected, first, (low, high))
    for index, line in enumerate(lines):
        line.color = f"C{index % 10}"
    groups = _axes_of(lines)
    # The figure of a subfigure's axes is the subfigure; its `figure` is the whole one.
    figure = make_figure(_size(len(groups) if subplots else 1)) if ax is None else ax.figure.figure
    span = _Span(low, high, math.ceil(figure.get_figwidth() * figure.dpi))
    if subplots:
        plots = _subplots(figure, len(groups))
        for plot, group in zip(plots, groups):
            _draw_axis(plot, group, span)
            _legend(plot, [plot])
    else:
        plots = [ax if ax is not None else figure.add_subplot()]
        _draw_beside(plots[0], groups, span)
    for plot in plots:
        plot.set_xlim(low, high)
        plot.grid(True, alpha=0.3)
    plots[-1].set_xlabel(TIME_LABEL)
    return figure


@dataclass(frozen=True)
class _Span:
    """The time axis: from `low` to `high` seconds over about `columns` pixels."""

    low: float
    high: float
    columns: int


def _size(rows: int) -> tuple[float, float]:
    return (_WIDTH, _HEIGHT if rows == 1 else 1.0 + _SUBPLOT_HEIGHT * rows)


def _subplots(figure: Figure, count: int) -> list[Axes]:
    first = figure.add_subplot(count, 1, 1)
    plots = [first] + [figure.add_subplot(count, 1, row, sharex=first) for row in range(2, count + 1)]
    for plot in plots[:-1]:
        plot.tick_params(labelbottom=False)
    return plots


def _draw_beside(ax: Axes, groups: list[_Axis], span: _Span) -> None:
    """Every axis in one plot: the first on the left, the others on the right, each further one
    standing out a little more."""
    plots = [ax]
    for index, group in enumerate(groups):
        plot = ax if index == 0 else ax.twinx()
        if index > 1:
            plot.spines["right"].set_position(("axes", 1.0 + _SPINE_STEP * (index - 1)))
        if index > 0:
            plots.append(plot)
        _draw_axis(plot, group, span)
    _legend(plots[-1], plots)


def _draw_axis(plot: Axes, group: _Axis, span: _Span) -> None:
    for line in group.lines:
        plot.add_line(_line_artist(line, span))
    plot.autoscale_view()
    plot.set_ylabel(group.label)
    if len(group.lines) == 1:
        plot.yaxis.label.set_color(group.lines[0].color)
    first = group.lines[0]
    if first.choices is not None:
        _name_values(plot, first)


def _name_values(plot: Axes, line: _Line) -> None:
    """The value names on the y axis, one tick each, over the values the line has (all of them
    when it has none)."""
    import numpy as np

    assert line.choices is not None
    ticks = sorted(line.choices)
    low, high = (float(line.values.min()), float(line.values.max())) if len(line.values) else (ticks[0], ticks[-1])
    shown = [value for value in ticks if low <= value <= high]
    if shown:  # otherwise the numbers stay
        plot.set_yticks(shown, [line.choices[value] for value in shown])
    margin = 0.5 * (float(np.min(np.diff(ticks))) if len(ticks) > 1 else 1.0)
    plot.set_ylim(low - margin, high + margin)


def _legend(owner: Axes, plots: list[Axes]) -> None:
    handles = [handle for plot in plots for handle in plot.get_legend_handles_labels()[0]]
    labels = [label for plot in plots for label in plot.get_legend_handles_labels()[1]]
    if handles:
        # Above the plot, where it hides no line.
        owner.legend(handles, labels, loc="lower left", bbox_to_anchor=(0.0, 1.0), ncols=min(len(handles), _LEGEND_COLUMNS),
                     fontsize="small", frameon=False)  # fmt: skip
