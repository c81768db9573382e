"""Pictures of decoded logs: which signals a pattern picks, the reduction to pixel columns, and
PNGs drawn on the Agg backend, checked by their pixels, axes, labels and legends."""

import io
import math
import os
import subprocess
import sys
from pathlib import Path
from typing import Any

import numpy as np
import pytest

import busdb
from busdb.plot import TIME_LABEL, NoMatchError, reduce_columns, select_signals

from .samples import VEHICLE_DBC

matplotlib = pytest.importorskip("matplotlib")
pytest.importorskip("pyarrow")
matplotlib.use("Agg")
from matplotlib.image import imread  # noqa: E402

POWER_DBC = """VERSION ""
BU_: E
BO_ 1 Power: 8 E
 SG_ Voltage : 0|16@1+ (0.01,0) [0|0] "V" E
 SG_ Current : 16|16@1- (0.1,0) [0|0] "A" E
 SG_ Mode : 32|8@1+ (1,0) [0|0] "" E
BO_ 2 Speeds: 8 E
 SG_ Front : 0|16@1+ (0.1,0) [0|0] "km/h" E
 SG_ Rear : 16|16@1+ (0.1,0) [0|0] "km/h" E
BO_ 3 Pages: 8 E
 SG_ Page M : 0|8@1+ (1,0) [0|0] "" E
 SG_ Temperature m1 : 8|8@1+ (1,-40) [0|0] "degC" E
BO_ 4 Unsent: 8 E
 SG_ Never : 0|8@1+ (1,0) [0|0] "" E
VAL_ 1 Mode 0 "Off" 1 "Standby" 2 "Run" 3 "Fault" ;
"""
LINE_COLOR = np.array(matplotlib.colors.to_rgb("C0"))
# A pixel of a line is at most this far from its color (a line of 1 point is 1.4 pixels wide, and
# its edges are blended with the background); a pixel away from the lines at least the other.
INKED, BLANK = 0.35, 0.6
SIZE = (450, 1000)  # pixels of a picture of one plot: rows, columns


@pytest.fixture(scope="module")
def db() -> busdb.Database:
    loaded = busdb.load_string(POWER_DBC, format="dbc")
    assert isinstance(loaded, busdb.Database)
    return loaded


def frames_of(db: busdb.Database, rows: list[tuple[float, str, dict[str, Any]]], **columns: Any) -> busdb.Frames:
    """Frames of (time, message, values) rows, encoded by busdb."""
    return busdb.Frames(
        frame_id=[db.message(name).frame_id for _, name, _ in rows],
        data=[db.message(name).encode(values) for _, name, values in rows],
        timestamp=[time for time, _, _ in rows],
        **columns,
    )


def power_log(db: busdb.Database, **options: Any) -> busdb.DecodedLog:
    """Ten seconds from a Unix time: Voltage 20 V, then 80 V from 5 s on; Mode Off, Standby,
    Run, Run; Front and Rear speeds; Temperature on page 1 only; every 10 ms."""
    start = 1_700_000_000.0
    rows: list[tuple[float, str, dict[str, Any]]] = []
    for step in range(1000):
        t = step / 100
        mode = min(int(t // 2.5), 2)
        rows.append((start + t, "Power", {"Voltage": 20 if t < 5 else 80, "Current": -5.0, "Mode": mode}))
        rows.append((start + t, "Speeds", {"Front": 10 * t, "Rear": 10 * t + 1}))
        page = step % 2
        rows.append((start + t, "Pages", {"Page": page, "Temperature": 30} if page else {"Page": page}))
    return db.decode_log(frames_of(db, rows), **options)


def lines_of(figure: Any) -> list[Any]:
    """The drawn lines of every axes of the figure."""
    return [line for ax in figure.axes for line in ax.get_lines()]


def points(line: Any) -> tuple[np.ndarray, np.ndarray]:
    return np.asarray(line.get_xdata()), np.asarray(line.get_ydata())


def png(figure: Any) -> np.ndarray:
    """The figure as a PNG, read back: rows x columns x RGBA floats."""
    buffer = io.BytesIO()
    figure.savefig(buffer, format="png")
    buffer.seek(0)
    return np.asarray(imread(buffer))


def pixel_of(figure: Any, ax: Any, x: float, y: float) -> tuple[int, int]:
    """Row and column of a data point in the saved picture."""
    column, row = ax.transData.transform((x, y))
    return int(round(figure.bbox.height - row)), int(round(column))


def nearest_color(picture: np.ndarray, at: tuple[int, int], color: np.ndarray, reach: int = 2) -> float:
    """How far the pixel most like `color` around `at` is from it (0 is the color itself)."""
    row, column = at
    patch = picture[row - reach : row + reach + 1, column - reach : column + reach + 1, :3]
    return float(np.min(np.abs(patch - color).max(axis=2)))


# ---------------------------------------------------------------------------
# Which signals


@pytest.mark.parametrize(
    ("patterns", "expected"),
    [
        ("EngineSpeed", ["EngineData.EngineSpeed"]),
        ("WheelSpeed*", [f"WheelSpeeds.WheelSpeed{w}" for w in ("FL", "FR", "RL", "RR")]),
        ("WheelSpeeds.WheelSpeedF?", ["WheelSpeeds.WheelSpeedFL", "WheelSpeeds.WheelSpeedFR"]),
        ("*.Gear*", ["EngineData.GearPosition"]),
        ("BrakeStatus.*", ["BrakeStatus.BrakePressure", "BrakeStatus.BrakePedalPressed"]),
        ("WheelSpeed[RF]L", ["WheelSpeeds.WheelSpeedFL", "WheelSpeeds.WheelSpeedRL"]),
        # the patterns' order, each signal once
        (["GearPosition", "EngineSpeed", "Engine*"],
         ["EngineData.GearPosition", "EngineData.EngineSpeed", "EngineData.EngineTorque"]),
    ],
)  # fmt: skip
def test_patterns_pick_signals(patterns: Any, expected: list[str]) -> None:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    assert [f"{m.name}.{s.name}" for m, s in select_signals(db, patterns)] == expected


@pytest.mark.parametrize(
    ("pattern", "closest"),
    [
        ("EngneSpeed", "EngineSpeed"),
        ("enginespeed", "EngineSpeed"),  # names are matched with their case
        ("Wheel*Speed", "WheelSpeedFL"),
        ("EngineDta.EngineSped", "EngineData.EngineSpeed"),
        ("EngineData.GearPos", "EngineData.GearPosition"),
    ],
)
def test_a_pattern_matching_nothing_names_the_closest_signals(pattern: str, closest: str) -> None:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    with pytest.raises(NoMatchError) as raised:
        select_signals(db, ["EngineSpeed", pattern])
    assert raised.value.pattern == pattern
    assert raised.value.closest[0] == closest and len(raised.value.closest) == 3
    assert str(raised.value) == f"no signal matches {pattern!r}; closest: {', '.join(raised.value.closest)}"


# ---------------------------------------------------------------------------
# Reduction to pixel columns


def per_column(times: np.ndarray, values: np.ndarray, columns: int) -> list[tuple[float, float, float, float]]:
    """Each column's (first, lowest, highest, last) value, columns of [0, 1)."""
    which = np.minimum((times * columns).astype(int), columns - 1)
    found = []
    for column in np.unique(which):
        inside = values[which == column]
        found.append((inside[0], inside.min(), inside.max(), inside[-1]))
    return found


@pytest.mark.parametrize("count", [200_001, 5_000])
@pytest.mark.parametrize("columns", [1, 7, 640])
def test_reduction_keeps_each_columns_ends_and_extremes(count: int, columns: int) -> None:
    rng = np.random.default_rng(count + columns)
    times = np.sort(rng.uniform(0.0, 1.0, count))
    values = np.cumsum(rng.normal(0.0, 1.0, count))
    values[count // 3] = 1e6  # a spike of one sample
    reduced_times, reduced_values = reduce_columns(times, values, 0.0, 1.0 / columns)
    assert len(reduced_times) <= 4 * columns
    assert np.all(np.diff(reduced_times) > 0)
    kept = np.searchsorted(times, reduced_times)
    assert np.array_equal(times[kept], reduced_times) and np.array_equal(values[kept], reduced_values)
    assert per_column(reduced_times, reduced_values, columns) == per_column(times, values, columns)


@pytest.mark.parametrize(
    ("values", "columns", "expected"),
    [
        ([1.0, 2.0, 3.0, 4.0], 1, [0, 1, 2, 3]),  # no more than four a column: as it is
        ([5.0, 5.0, 5.0, 5.0, 5.0], 1, [0, 4]),  # a flat column: its ends
        ([3.0, 9.0, 1.0, 9.0, 1.0, 4.0], 1, [0, 1, 2, 5]),  # the first of equal extremes
        ([3.0, 1.0, 9.0, 2.0, 4.0, 0.0, 5.0, 9.0, 5.0, 5.0], 2, [0, 1, 2, 4, 5, 7, 9]),
        ([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], 1, [0, 5]),  # the ends are the extremes
    ],
)
def test_reduction_of_small_lines(values: list[float], columns: int, expected: list[int]) -> None:
    times = np.arange(len(values)) / len(values)
    reduced, _ = reduce_columns(times, np.array(values), 0.0, 1.0 / columns)
    assert reduced.tolist() == times[expected].tolist()


def test_reduction_columns_start_at_the_origin() -> None:
    # Columns of 1 s from 0.5 s: [0.5, 1.5) holds the first six points, [1.5, 2.5) the others.
    times = np.array([0.6, 0.7, 0.8, 0.9, 1.0, 1.4, 1.6, 1.7, 1.8, 1.9, 2.0])
    values = np.array([0.0, 5.0, 1.0, 3.0, 2.0, 4.0, 9.0, 8.0, 7.0, 6.0, 6.5])
    reduced, _ = reduce_columns(times, values, 0.5, 1.0)
    assert reduced.tolist() == [0.6, 0.7, 1.4, 1.6, 1.9, 2.0]


# ---------------------------------------------------------------------------
# Pictures


def test_the_picture_shows_the_signal_where_it_is(db: busdb.Database) -> None:
    figure: Any = power_log(db).plot("Voltage")
    picture = png(figure)
    assert picture.shape[:2] == SIZE
    ax = figure.axes[0]
    for x, y, drawn in [(2.5, 20, True), (7.5, 80, True), (2.5, 80, False), (7.5, 20, False)]:
        distance = nearest_color(picture, pixel_of(figure, ax, x, y), LINE_COLOR)
        assert distance < INKED if drawn else distance > BLANK, (x, y, distance)
    assert ax.get_xlabel() == TIME_LABEL
    assert ax.get_ylabel() == "Voltage (V)"
    low, high = ax.get_xlim()
    assert low == 0.0 and high == pytest.approx(9.99)  # seconds from the log's first frame


def test_one_axis_per_unit_and_value_names_on_their_own(db: busdb.Database) -> None:
    figure: Any = power_log(db).plot(["Voltage", "Speeds.*", "Mode"])
    volts, speeds, modes = figure.axes
    assert [volts.get_ylabel(), speeds.get_ylabel(), modes.get_ylabel()] == ["Voltage (V)", "km/h", "Mode"]
    assert [line.get_label() for line in speeds.get_lines()] == ["Front", "Rear"]
    assert [text.get_text() for text in modes.get_legend().get_texts()] == ["Voltage", "Front", "Rear", "Mode"]
    (steps,) = modes.get_lines()
    assert steps.get_drawstyle() == "steps-post"
    assert [label.get_text() for label in modes.get_yticklabels()] == ["Off", "Standby", "Run"]  # those drawn
    picture = png(figure)
    assert picture.shape[:2] == SIZE
    mode_color = np.array(matplotlib.colors.to_rgb(steps.get_color()))
    assert nearest_color(picture, pixel_of(figure, modes, 6.0, 2.0), mode_color) < INKED  # Run at 6 s


def test_subplots_stack_the_axes(db: busdb.Database) -> None:
    figure: Any = power_log(db).plot(["Voltage", "Front", "Rear", "Mode"], subplots=True)
    top, middle, bottom = figure.axes
    assert [ax.get_ylabel() for ax in figure.axes] == ["Voltage (V)", "km/h", "Mode"]
    assert [ax.get_xlabel() for ax in figure.axes] == ["", "", TIME_LABEL]
    assert [t.get_text() for t in middle.get_legend().get_texts()] == ["Front", "Rear"]
    assert top.get_shared_x_axes().joined(top, bottom)
    picture = png(figure)
    assert picture.shape[1] == SIZE[1] and picture.shape[0] > SIZE[0]


def test_value_names_give_the_same_picture(db: busdb.Database) -> None:
    (numbers,) = lines_of(power_log(db).plot("Mode"))
    (names,) = lines_of(power_log(db, decode_choices=True).plot("Mode"))
    assert np.array_equal(numbers.get_xydata(), names.get_xydata())
    assert set(points(numbers)[1].tolist()) == {0.0, 1.0, 2.0}


def test_values_a_frame_lacks_are_left_out_and_messages_without_frames_named(db: busdb.Database) -> None:
    temperature, never = lines_of(power_log(db).plot(["Temperature", "Never"]))
    times, values = points(temperature)
    assert len(times) == 500 and set(values.tolist()) == {30.0}
    assert never.get_label() == "Never (no frames)" and len(points(never)[0]) == 0


@pytest.mark.parametrize(
    ("names", "labels"),
    [((), ["Front [channel 0]", "Front [channel 1]"]), (("can0", "can1"), ["Front [can0]", "Front [can1]"])],
)
def test_each_channel_is_a_line(db: busdb.Database, names: tuple[str, ...], labels: list[str]) -> None:
    rows = [(t / 10, "Speeds", {"Front": 10 + 40 * (t % 2), "Rear": 0}) for t in range(100)]
    frames = frames_of(db, rows, channel=[t % 2 for t in range(100)], channel_names=names)
    lines = lines_of(db.decode_log(frames).plot("Front"))
    assert [line.get_label() for line in lines] == labels
    assert [set(points(line)[1].tolist()) for line in lines] == [{10.0}, {50.0}]


def test_start_and_stop_bound_the_time_axis(db: busdb.Database) -> None:
    figure: Any = power_log(db).plot("Voltage", start=4.0, stop=6.0)
    assert figure.axes[0].get_xlim() == (4.0, 6.0)
    times, _ = points(figure.axes[0].get_lines()[0])
    assert times.min() >= 4.0 and times.max() <= 6.0 and len(times) == 201


def test_drawn_into_a_given_axes(db: busdb.Database) -> None:
    from matplotlib.figure import Figure

    figure = Figure(figsize=(4, 3))
    left, right = figure.subplots(1, 2)
    assert power_log(db).plot(["Voltage", "Front"], ax=right) is figure
    assert len(left.get_lines()) == 0 and right.get_ylabel() == "Voltage (V)"
    assert len(figure.axes) == 3  # the km/h axis beside the given one
    with pytest.raises(ValueError, match="subplots"):
        power_log(db).plot("Voltage", ax=left, subplots=True)


@pytest.mark.parametrize(("start", "stop"), [(float("nan"), None), (None, float("inf"))])
def test_start_and_stop_are_finite(db: busdb.Database, start: float | None, stop: float | None) -> None:
    with pytest.raises(ValueError, match="start and stop are finite seconds"):
        power_log(db).plot("Voltage", start=start, stop=stop)


def inked(figure: Any) -> np.ndarray:
    """Which pixels of the figure's picture have the first line's color."""
    picture = png(figure)
    return np.asarray(np.abs(picture[:, :, :3] - LINE_COLOR).max(axis=2) < 0.5)


def column_extremes(ax: Any, times: np.ndarray, values: np.ndarray) -> dict[int, tuple[float, float]]:
    """Per display pixel column of the axes, the lowest and highest of the values drawn in it."""
    columns = np.floor(ax.transData.transform(np.column_stack((times, values)))[:, 0]).astype(int)
    found: dict[int, tuple[float, float]] = {}
    for column, value in zip(columns.tolist(), values.tolist()):
        low, high = found.get(column, (value, value))
        found[column] = (min(low, value), max(high, value))
    return found


@pytest.fixture(scope="module")
def noisy_log(db: busdb.Database) -> tuple[busdb.DecodedLog, np.ndarray, np.ndarray]:
    """200,000 frames over 100 s of a noisy voltage with a few spikes; the log, times, volts."""
    rng = np.random.default_rng(7)
    count = 200_000
    times = np.linspace(0.0, 100.0, count)
    volts = np.clip(300 + 100 * np.sin(times / 7) + rng.normal(0, 20, count), 0, 655)
    volts[rng.integers(0, count, 5)] = 640.0
    raw = np.round(volts * 100).astype("<u2")
    frames = busdb.Frames(frame_id=np.ones(count, np.uint32), timestamp=times, data=raw.view(np.uint8).reshape(-1, 2))
    return db.decode_log(frames), times, raw * 0.01


def test_a_reduced_line_keeps_the_picture_of_all_points(noisy_log: tuple[busdb.DecodedLog, np.ndarray, np.ndarray]) -> None:
    # Drawn reduced by busdb, and whole by matplotlib alone in the same axes.
    log, times, volts = noisy_log
    reduced: Any = log.plot("Voltage")
    reduced_ink = inked(reduced)
    ax = reduced.axes[0]
    drawn_times, drawn_volts = points(ax.get_lines()[0])
    assert len(drawn_times) <= 4 * ax.bbox.width
    # Every pixel column has the lowest and the highest value of all its points.
    assert column_extremes(ax, drawn_times, drawn_volts) == column_extremes(ax, times, volts)
    whole: Any = log.plot("Voltage")
    whole.axes[0].get_lines()[0].remove()
    whole.axes[0].plot(times, volts, color="C0", linewidth=1.0)
    whole.axes[0].set_ylim(ax.get_ylim())
    whole_ink = inked(whole)
    # The same pixel columns are drawn, and the pictures differ only where the blending of a
    # steep line's edges falls a little differently.
    assert np.array_equal(reduced_ink.any(axis=0), whole_ink.any(axis=0))
    assert (reduced_ink != whole_ink).sum() < 0.02 * whole_ink.sum()


def test_a_zoomed_view_draws_the_points_it_shows(noisy_log: tuple[busdb.DecodedLog, np.ndarray, np.ndarray]) -> None:
    log, times, volts = noisy_log
    figure: Any = log.plot("Voltage")
    png(figure)
    line = figure.axes[0].get_lines()[0]
    assert len(points(line)[0]) < 4000
    figure.axes[0].set_xlim(10.0, 11.0)  # 2,000 points across about 800 pixels
    png(figure)
    shown = (times >= 10.0) & (times <= 11.0)
    drawn_times, drawn_volts = points(line)
    inside = (drawn_times >= 10.0) & (drawn_times <= 11.0)
    assert np.array_equal(drawn_times[inside], times[shown]) and np.array_equal(drawn_volts[inside], volts[shown])


def test_a_missing_extra_is_named(db: busdb.Database, monkeypatch: pytest.MonkeyPatch) -> None:
    log = power_log(db)
    monkeypatch.setitem(sys.modules, "matplotlib.figure", None)
    with pytest.raises(ImportError, match=r"pip install 'tamsil-ferrow\[plot\]'"):
        log.plot("Voltage")


# ---------------------------------------------------------------------------
# busdb plot


def busdb_plot(*args: str, env: dict[str, str] | None = None, cwd: Path | None = None) -> subprocess.CompletedProcess[str]:
    import os

    environment = {**os.environ, **(env or {})}
    return subprocess.run([sys.executable, "-m", "busdb", "plot", *args], capture_output=True, text=True,
                          env=environment, cwd=cwd, timeout=120)  # fmt: skip


@pytest.mark.parametrize(
    ("args", "status", "error"),
    [
        (["EngneSpeed"], 1, "busdb: error: no signal matches 'EngneSpeed'; closest: EngineSpeed, "),
        (["EngineSpeed", "-o", "x.jpg"], 2, "busdb: error: cannot write x.jpg: give a file ending in .png, .svg or .pdf"),
        (["EngineSpeed", "--start", "5", "--stop", "5"], 2, "busdb: error: --stop must be later than --start"),
        (["EngineSpeed"], 2, "busdb: error: no display to show the picture in; give -o FILE.png"),
        (["EngineSpeed", "--stop", "nan"], 2, "busdb plot: error: argument --stop: not a finite number of seconds: 'nan'"),
        (["EngineSpeed", "--start", "soon"], 2, "busdb plot: error: argument --start: not a number of seconds: 'soon'"),
    ],
)
def test_the_command_says_what_is_wrong_in_one_line(tmp_path: Path, args: list[str], status: int, error: str) -> None:
    done = busdb_plot("--db", str(VEHICLE_DBC), "missing.blf", *args, env={"DISPLAY": "", "WAYLAND_DISPLAY": ""},
                      cwd=tmp_path)  # fmt: skip
    assert done.returncode == status
    assert done.stdout == ""
    assert done.stderr.startswith(error) and done.stderr.count("\n") == 1


def test_the_command_needs_a_backend_that_draws_windows(tmp_path: Path) -> None:
    done = busdb_plot("--db", str(VEHICLE_DBC), "missing.blf", "EngineSpeed", env={"DISPLAY": ":99", "MPLBACKEND": "Agg"},
                      cwd=tmp_path)  # fmt: skip
    assert done.returncode == 2
    assert done.stderr == "busdb: error: matplotlib's backend Agg draws no window; give -o FILE.png\n"


def _arrow_cases() -> list[Any]:
    pa = pytest.importorskip("pyarrow")
    integers = pa.array([1, None, 3, 4, None, 6], pa.int64())
    names = pa.DictionaryArray.from_arrays(pa.array([0, 1, None, 2, 0], pa.int32()), pa.array(["Off", "Run", "7"]))
    return [
        pa.chunked_array([integers]),
        pa.chunked_array([integers.slice(1, 4), integers.slice(0, 0), integers.slice(3)]),
        pa.chunked_array([pa.array([0.5, None, -2.0], pa.float64()).slice(1), pa.array([1.0], pa.float64())]),
        pa.chunked_array([pa.array([250, 251], pa.uint8()), pa.array([255], pa.uint8()).slice(0, 0)]),
        pa.chunked_array([names.slice(1), names.slice(0, 2)]),
    ]


@pytest.mark.parametrize("column", _arrow_cases(), ids=["nulls", "sliced", "reals", "unsigned", "names"])
def test_columns_are_read_as_their_numbers(column: Any) -> None:
    from busdb.plot import _numbers

    # A name stands for its raw value scaled; a value without a name is its text.
    named = {"Off": 0.0, "Run": 10.0}
    expected = [math.nan if v is None else named[v] if v in named else float(v) for v in column.to_pylist()]
    got = _numbers(column, {0: "Off", 1: "Run"}, 10.0, 0.0)
    np.testing.assert_array_equal(got, np.array(expected, np.float64))


def test_busdb_works_without_matplotlib() -> None:
    code = f"""
import sys
sys.modules.update(matplotlib=None)
import busdb, busdb.cli
db = busdb.load_file({str(VEHICLE_DBC)!r})
assert busdb.cli.main(["check", {str(VEHICLE_DBC)!r}]) == 0
"""
    subprocess.run([sys.executable, "-c", code], check=True)


def test_tables_and_pictures_need_no_pandas(tmp_path: Path) -> None:
    # pyarrow imports pandas, a third of a second, wherever it is asked to look at numpy or lists.
    code = f"""
import sys
sys.modules.update(pandas=None)
import busdb
db = busdb.load_file({str(VEHICLE_DBC)!r})
log = db.decode_log({str(VEHICLE_DBC.parent / "drive.blf")!r}, decode_choices=True)
log.write_parquet({str(tmp_path)!r})
log.plot(["*"]).savefig({str(tmp_path / "all.png")!r})
"""
    subprocess.run([sys.executable, "-c", code], check=True, env={**os.environ, "MPLBACKEND": "Agg"})


DRIVE_BLF = VEHICLE_DBC.parent / "drive.blf"


@pytest.mark.parametrize(("suffix", "magic"), [(".png", b"\x89PNG"), (".svg", b"<?xml"), (".PDF", b"%PDF")])
def test_the_command_draws_a_log_into_a_file(tmp_path: Path, suffix: str, magic: bytes) -> None:
    output = tmp_path / f"drive{suffix}"
    done = busdb_plot("--db", str(VEHICLE_DBC), str(DRIVE_BLF), "EngineSpeed", "WheelSpeed*", "GearPosition",
                      "-o", str(output))  # fmt: skip
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == f"wrote {output}\n"
    assert output.read_bytes().startswith(magic)


def test_the_commands_picture_shows_the_drive(tmp_path: Path) -> None:
    output = tmp_path / "idle.png"
    done = busdb_plot("--db", str(VEHICLE_DBC), str(DRIVE_BLF), "EngineSpeed", "--start", "0", "--stop", "0.5",
                      "--subplots", "-o", str(output))  # fmt: skip
    assert done.returncode == 0
    picture = np.asarray(imread(output))
    assert picture.shape[:2] == SIZE
    frames = busdb.read_log(DRIVE_BLF)
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    figure: Any = db.decode_log(frames).plot("EngineSpeed", start=0, stop=0.5, subplots=True)
    figure.suptitle(DRIVE_BLF.name, fontsize="medium")
    assert np.array_equal(png(figure), picture)  # the command draws what DecodedLog.plot draws


def test_the_command_counts_time_from_the_first_frame_of_any_message() -> None:
    from busdb._plot_command import _decode

    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    frames = busdb.read_log(DRIVE_BLF)
    log, span = _decode(db, str(DRIVE_BLF), {"DiagRequest"})  # its first frame comes at 5 s
    assert list(log) == ["DiagRequest"]
    assert span == (frames.timestamp.min(), frames.timestamp.max())


def test_the_command_reports_a_log_it_cannot_read(tmp_path: Path) -> None:
    (tmp_path / "notes.txt").write_text("no frames here")
    done = busdb_plot("--db", str(VEHICLE_DBC), str(tmp_path / "notes.txt"), "EngineSpeed", "-o", "x.png", cwd=tmp_path)
    assert done.returncode == 2 and done.stderr.startswith("busdb: error: cannot read ")
    assert not (tmp_path / "x.png").exists()
