"""Log reading speed and memory: busdb beside python-can, in one run.

    scripts/python bench/logs.py [--frames 300000] [--traffic bus|random] [--repeat 5] [--big-mb 600] [--quick]

python-can's writers make a log of --frames frames in each format into a temporary folder: the
traffic of a bus (64 cyclic messages on two channels, ids standard and extended, each message
with its own length, most of 8 bytes, mostly received), or with --traffic random frames of random
ids and lengths (0 to 8 bytes) in random order, which no bus sends. Each is read with
busdb.read_log and with python-can's reader (every message taken), best of --repeat, in CPU
seconds of the thread (time.thread_time: on a shared machine the time others take does not
count; the file comes from the page cache either way). The native columns: the same reading
without Python (bench/logs_speed, built beside the modules), and for BLF the time of only
inflating its containers with the library the reader uses. Memory: iter_log through a file of
--big-mb MB (the candump log, repeated) in a fresh process, its peak resident memory.
Not a test: nothing asserts a time.
"""

from __future__ import annotations

import argparse
import heapq
import importlib.util
import json
import os
import random
import subprocess
import sys
import tempfile
import time
from collections.abc import Callable
from pathlib import Path
from typing import Any

import busdb
from memory import status_kib

FORMATS = {"blf": ".blf", "asc": ".asc", "candump": ".log", "trc": ".trc"}
MB = 1_000_000


def best(run: Callable[[], object], repeat: int) -> float:
    times = []
    for _ in range(repeat):
        start = time.thread_time()
        run()
        times.append(time.thread_time() - start)
    return min(times)


def random_messages(count: int) -> list[Any]:
    import can

    rng = random.Random(1)
    stamp = 1_700_000_000.0
    out = []
    for _ in range(count):
        stamp += rng.random() * 0.001
        extended = rng.random() < 0.3
        out.append(can.Message(timestamp=stamp, arbitration_id=rng.randrange(1 << 29 if extended else 1 << 11),
                               is_extended_id=extended, channel=rng.randrange(2), is_rx=rng.random() < 0.8,
                               data=bytes(rng.randrange(256) for _ in range(rng.randrange(9)))))
    return out


def bus_messages(count: int) -> list[Any]:
    """Cyclic messages (periods of 10 to 100 ms), each with its id, length, channel and direction."""
    import can

    rng = random.Random(2)
    kinds = []
    for index in range(64):
        extended = rng.random() < 0.25
        kinds.append((rng.randrange(1 << 29 if extended else 1 << 11), extended,
                      8 if rng.random() < 0.7 else rng.randrange(1, 9), rng.choice([0.01, 0.02, 0.05, 0.1]),
                      index % 2, rng.random() < 0.9))
    due = [(rng.random() * kind[3], index) for index, kind in enumerate(kinds)]
    heapq.heapify(due)
    out = []
    while len(out) < count:
        stamp, index = heapq.heappop(due)
        frame_id, extended, length, period, channel, received = kinds[index]
        out.append(can.Message(timestamp=1_700_000_000.0 + stamp, arbitration_id=frame_id, is_extended_id=extended,
                               channel=channel, is_rx=received, data=bytes(rng.randrange(256) for _ in range(length))))
        heapq.heappush(due, (stamp + period * rng.uniform(0.99, 1.01), index))
    return out


def python_can(format: str) -> tuple[Callable[[str], Any], Callable[[str], Any]]:
    import can

    return {
        "blf": (can.BLFWriter, can.BLFReader),
        "asc": (can.ASCWriter, can.ASCReader),
        "candump": (can.CanutilsLogWriter, can.CanutilsLogReader),
        "trc": (can.TRCWriter, can.TRCReader),
    }[format]


def write_logs(folder: Path, frames: int, traffic: str) -> dict[str, Path]:
    sample = bus_messages(frames) if traffic == "bus" else random_messages(frames)
    paths = {}
    for format, suffix in FORMATS.items():
        path = folder / f"frames{suffix}"
        writer = python_can(format)[0](str(path))
        for message in sample:
            writer.on_message_received(message)
        writer.stop()
        paths[format] = path
    return paths


def native_binary() -> str | None:
    """bench/logs_speed.cpp as built beside the modules on the path, if it is."""
    found = importlib.util.find_spec("tamsil")
    if found is None or found.origin is None:
        return None
    path = os.path.join(os.path.dirname(os.path.dirname(found.origin)), "logs_speed")
    return path if os.access(path, os.X_OK) else None


def native(binary: str | None, repeat: int, paths: list[Path]) -> dict[str, dict[str, Any]]:
    if binary is None:
        return {}
    proc = subprocess.run([binary, str(repeat), *map(str, paths)], capture_output=True, text=True, check=True)
    return {json.loads(line)["file"]: json.loads(line) for line in proc.stdout.splitlines()}


def big_log(source: Path, folder: Path, megabytes: int) -> Path:
    """The log repeated to `megabytes` MB (its times repeat too: the readers do not mind)."""
    body = source.read_bytes()
    path = folder / f"big{source.suffix}"
    with path.open("wb") as out:
        for _ in range(max(1, megabytes * MB // len(body))):
            out.write(body)
    return path


def peak_worker(path: str, chunk_frames: int) -> None:
    """In a fresh process: iter_log through the file; prints frames, chunks, peak and start RSS."""
    import numpy  # noqa: F401  (loaded before the start is measured, as any user has it)

    import busdb._codec  # noqa: F401

    before = status_kib("VmRSS") or 0
    frames = chunks = 0
    start = time.perf_counter()
    for chunk in busdb.iter_log(path, chunk_frames=chunk_frames):
        frames += len(chunk)
        chunks += 1
    seconds = time.perf_counter() - start
    print(json.dumps({"frames": frames, "chunks": chunks, "peak_kib": status_kib("VmHWM"), "start_kib": before,
                      "seconds": seconds}))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=300_000)
    parser.add_argument("--traffic", choices=["bus", "random"], default="bus")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--big-mb", type=int, default=600, help="size of the file iter_log goes through")
    parser.add_argument("--chunk-frames", type=int, default=1_000_000)
    parser.add_argument("--quick", action="store_true", help="a smoke run: 20,000 frames, 2 repeats, 20 MB")
    parser.add_argument("--peak", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak:
        peak_worker(args.peak, args.chunk_frames)
        return 0
    if args.quick:
        args.frames, args.repeat, args.big_mb = 20_000, 2, 20

    with tempfile.TemporaryDirectory() as folder:
        print(f"writing {args.frames:,} frames with python-can's writers ...", file=sys.stderr)
        paths = write_logs(Path(folder), args.frames, args.traffic)
        natively = native(native_binary(), args.repeat, list(paths.values()))
        rows = []
        for format, path in paths.items():
            print(f"reading {path.name} ...", file=sys.stderr)
            size = path.stat().st_size
            reader = python_can(format)[1]
            theirs = best(lambda: list(reader(str(path))), max(1, args.repeat // 2))
            ours = best(lambda: busdb.read_log(path), args.repeat)
            own = natively.get(str(path), {})
            rows.append((format, size, theirs, ours, own.get("read"), own.get("inflate")))
        big = big_log(paths["candump"], Path(folder), args.big_mb)
        print(f"iter_log through {big.stat().st_size / MB:,.0f} MB ...", file=sys.stderr)
        proc = subprocess.run([sys.executable, __file__, "--peak", str(big), "--chunk-frames", str(args.chunk_frames)],
                              capture_output=True, text=True, check=True)
        peak = json.loads(proc.stdout)
        big_size = big.stat().st_size

    print(f"{args.frames:,} frames of {args.traffic} traffic per file, best of {args.repeat} "
          f"(python-can: of {max(1, args.repeat // 2)}), CPU time of the thread")
    print(f"{'format':8} {'MB':>6} {'python-can':>11} {'busdb':>9} {'vs python-can':>14} {'MB/s':>6} "
          f"{'native':>9} {'inflate only':>13}")
    for format, size, theirs, ours, own, inflate in rows:
        native_text = f"{own * 1e3:7.1f} ms" if own else "-"
        inflate_text = f"{inflate * 1e3:.1f} ms (x{own / inflate:.2f})" if inflate and own else ""
        print(f"{format:8} {size / MB:6.1f} {theirs * 1e3:8.0f} ms {ours * 1e3:6.1f} ms {theirs / ours:13.1f}x "
              f"{size / MB / ours:6.0f} {native_text:>9} {inflate_text:>13}")
    print(f"iter_log through {big_size / MB:,.0f} MB of candump ({peak['frames']:,} frames, {peak['chunks']} chunks of "
          f"at most {args.chunk_frames:,}): peak RSS {peak['peak_kib'] / 1024:.0f} MiB (at the start "
          f"{peak['start_kib'] / 1024:.0f} MiB), {big_size / MB / peak['seconds']:.0f} MB/s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
