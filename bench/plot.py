"""Plotting logs: `busdb plot` beside `cantools plot`, on the same frames and signals, in one run.

    scripts/python bench/plot.py [--frames 100000 1000000 10000000] [--quick]

The frames are examples/drive.py's drive of the demonstration vehicle (EngineData every 10 ms,
WheelSpeeds and BrakeStatus every 20 ms, DashboardInfo every second), driven again and again up
to the length asked, written as a candump log (`(time) can0 ID#DATA` lines, the form cantools
plot reads from standard input). Both commands draw the same seven signals (EngineSpeed, the four
WheelSpeed*, GearPosition, BrakePressure) into a PNG, each in a fresh process timed from start to
exit:

    busdb plot --db vehicle.dbc drive.log EngineSpeed 'WheelSpeed*' GearPosition BrakePressure -o x.png
    cantools plot --no-strict vehicle.dbc EngineSpeed 'WheelSpeed*' GearPosition BrakePressure -o x.png < drive.log

cantools reads a copy of vehicle.dbc without the two BA_REL_ lines its parser refuses. The peak
resident memory of each process is printed beside its time. Then busdb's steps on the largest log
in one process (read_log, decode_log of the drawn messages, plot and savefig). Best of --repeat
runs for busdb, one run for cantools (minutes on the largest log), after a first run of each on
a short log that compiles their modules into a folder of bytecode both use (as an installed
package has it, even where the environment says PYTHONDONTWRITEBYTECODE). Not a test: nothing
asserts a time.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import tempfile
import time
from collections.abc import Callable
from pathlib import Path

import numpy as np

import busdb

EXAMPLES = Path(__file__).resolve().parents[1] / "examples"
sys.path.insert(0, str(EXAMPLES))
from drive import DBC, drive_frames, load_database  # noqa: E402

SIGNALS = ["EngineSpeed", "WheelSpeed*", "GearPosition", "BrakePressure"]
START = 1_700_000_000.0  # the log's first time, a Unix time
DRIVE_SECONDS = 600.0  # the drive repeated to the length asked
HEX = np.frombuffer(b"0123456789ABCDEF", np.uint8)


def candump_log(path: Path, frames: int) -> None:
    """`frames` frames of the drive, as candump -l lines (all of them standard frames)."""
    db = load_database()
    drive = drive_frames(db, DRIVE_SECONDS)
    drive = drive[~drive.is_extended_frame]  # a line format of one width
    laps = -(-frames // len(drive))
    period = float(drive.timestamp.max()) + 0.01
    timestamps = (np.arange(laps)[:, None] * period + drive.timestamp[None, :]).ravel()[:frames]
    ids = np.tile(drive.frame_id, laps)[:frames]
    data = np.tile(drive.data[:, :8], (laps, 1))[:frames]
    with path.open("wb") as out:
        for first in range(0, frames, 1_000_000):
            part = slice(first, first + 1_000_000)
            out.write(_lines(timestamps[part], ids[part], data[part]))


def _lines(timestamps: np.ndarray, ids: np.ndarray, data: np.ndarray) -> bytes:
    """`(1700000000.123456) can0 100#0011223344556677\\n` per frame, built as a byte matrix."""
    count = len(timestamps)
    micros = np.round((START + timestamps) * 1e6).astype(np.int64)
    digits = np.stack([(micros // 10**power) % 10 for power in range(15, -1, -1)], axis=1).astype(np.uint8) + ord("0")
    nibbles = np.stack([(ids >> shift) & 0xF for shift in (8, 4, 0)], axis=1)
    payload = np.stack([data >> 4, data & 0xF], axis=2).reshape(count, 16)

    def text(value: bytes) -> np.ndarray:
        return np.tile(np.frombuffer(value, np.uint8), (count, 1))

    parts = [text(b"("), digits[:, :10], text(b"."), digits[:, 10:], text(b") can0 "), HEX[nibbles], text(b"#"),
             HEX[payload], text(b"\n")]  # fmt: skip
    return np.concatenate(parts, axis=1).tobytes()


def cantools_dbc(folder: Path) -> Path:
    path = folder / "vehicle-cantools.dbc"
    lines = DBC.read_text(encoding="utf-8").splitlines(keepends=True)
    path.write_text("".join(line for line in lines if "BU_EV_REL_" not in line and "BU_BO_REL_" not in line))
    return path


def run(command: list[str], bytecode: Path, stdin: Path | None = None) -> tuple[float, float]:
    """Seconds from start to exit, and the peak resident memory in MB, of a fresh process.
    Modules are compiled once into `bytecode`, as an installed package is: an environment that
    says PYTHONDONTWRITEBYTECODE would have every run compile busdb and cantools again."""
    wrapped = [sys.executable, "-c", MEASURED, *command]
    environment = {name: value for name, value in os.environ.items() if name != "PYTHONDONTWRITEBYTECODE"}
    environment["PYTHONPYCACHEPREFIX"] = str(bytecode)
    with open(stdin, "rb") if stdin else open("/dev/null", "rb") as source:
        done = subprocess.run(wrapped, stdin=source, capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        raise SystemExit(f"{command[:4]} failed ({done.returncode}): {done.stderr.strip()[-500:]}")
    seconds, megabytes = done.stderr.strip().splitlines()[-1].split()
    return float(seconds), float(megabytes)


# Runs the command as a child and prints its time and its own peak memory (getrusage of the
# children: this process's peak is not counted in).
MEASURED = """
import resource, subprocess, sys, time
start = time.perf_counter()
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"{seconds} {peak}", file=sys.stderr)
sys.exit(status)
"""


def best(measure: Callable[[], tuple[float, float]], repeat: int) -> tuple[float, float]:
    return min(measure() for _ in range(repeat))


def busdb_command(log: Path, picture: Path) -> list[str]:
    # The console script `busdb` is `python -m busdb` (same code, same start).
    return [sys.executable, "-m", "busdb", "plot", "--db", str(DBC), str(log), *SIGNALS, "-o", str(picture)]


def cantools_command(dbc: Path, picture: Path) -> list[str]:
    return [sys.executable, "-m", "cantools", "plot", "--no-strict", "--quiet", str(dbc), *SIGNALS, "-o", str(picture)]


def in_process(log: Path, folder: Path) -> list[tuple[str, float]]:
    """busdb's steps in one process: seconds of each."""
    db = load_database()
    steps: list[tuple[str, float]] = []
    start = time.perf_counter()
    import matplotlib.figure  # noqa: F401
    import pyarrow  # noqa: F401

    steps.append(("import pyarrow, matplotlib", time.perf_counter() - start))
    start = time.perf_counter()
    frames = busdb.read_log(log)
    steps.append(("read_log", time.perf_counter() - start))
    start = time.perf_counter()
    decoded = busdb.tables.decode_log(db, frames, messages={"EngineData", "WheelSpeeds", "BrakeStatus"})
    steps.append(("decode_log (3 messages)", time.perf_counter() - start))
    start = time.perf_counter()
    decoded.plot(SIGNALS).savefig(folder / "in-process.png")
    steps.append(("plot + savefig", time.perf_counter() - start))
    return steps


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, nargs="+", default=[100_000, 1_000_000, 10_000_000], help="log sizes")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--keep", type=Path, help="keep the logs and pictures in this folder")
    parser.add_argument("--quick", action="store_true", help="a smoke run: 20,000 frames, once")
    args = parser.parse_args()
    if args.quick:
        args.frames, args.repeat = [20_000], 1
    with tempfile.TemporaryDirectory(prefix="busdb-plot-") as temporary:
        folder = args.keep or Path(temporary)
        folder.mkdir(parents=True, exist_ok=True)
        dbc = cantools_dbc(folder)
        # A first run of each command on a short log compiles their modules.
        bytecode = folder / "bytecode"
        warm = folder / "warm-up.log"
        candump_log(warm, 1000)
        run(busdb_command(warm, folder / "warm-up.png"), bytecode)
        run(cantools_command(dbc, folder / "warm-up.png"), bytecode, stdin=warm)
        print(f"{'frames':>12} {'MB':>6}  {'busdb plot':>18}  {'cantools plot':>18}  {'speed-up':>8}")
        for frames in args.frames:
            log = folder / f"drive-{frames}.log"
            candump_log(log, frames)
            ours = best(lambda: run(busdb_command(log, folder / f"busdb-{frames}.png"), bytecode), args.repeat)
            theirs = run(cantools_command(dbc, folder / f"cantools-{frames}.png"), bytecode, stdin=log)
            print(f"{frames:>12,} {log.stat().st_size / 1e6:>6,.0f}  {ours[0]:>6.2f} s {ours[1]:>6,.0f} MB"
                  f"  {theirs[0]:>6.2f} s {theirs[1]:>6,.0f} MB  {theirs[0] / ours[0]:>7.1f}x", flush=True)  # fmt: skip
        print(f"\nbusdb in one process, {frames:,} frames:")
        for step, seconds in in_process(log, folder):
            print(f"  {step:<36} {seconds:6.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
