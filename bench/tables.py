"""Whole logs into tables: busdb beside the loop users write today, in one run.

    scripts/python bench/tables.py [--frames 500000] [--files 8] [--file-frames 2000000]
                                   [--convert-mb 500] [--repeat 5] [--quick]

On a generated database (that of bench/codec.py) and BLF logs of random frames of its messages
that cantools decodes, written by python-can:

- the users' loop: python-can's BLFReader reads each message, cantools' decode_message decodes it,
  and its values are appended to a list per message;
- `Database.decode_log(path)`: busdb's reader and decoder into a pyarrow Table per message, and
  `decode_log` of the same frames already in memory (the decoding alone);
- `busdb.dask.read_logs` of --files logs of --file-frames frames into a Parquet dataset with a
  plain `to_parquet`, on a local cluster of 1 and of 2 worker processes (the cluster's start and a
  first run, which imports busdb in the workers, not timed);
- `busdb convert` of a log of --convert-mb MB in a fresh process: its time and its peak resident
  memory (VmHWM, the process's own high-water mark).

Each time is the best of --repeat runs (the users' loop: of 2), with the spread (slowest/best)
beside it, in wall-clock seconds; beside the single-process runs, their CPU time (all threads:
decode_log of a path reads the next chunk in a thread of its own).
The machine's load average is printed with each part: on a shared machine, measure when it is
low. Not a test: nothing asserts a time.
"""

from __future__ import annotations

import argparse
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
import busdb.dask

sys.path.insert(0, str(Path(__file__).parent))
from codec import accepted_payloads  # noqa: E402
from generate import dbc_text  # noqa: E402
from memory import status_kib  # noqa: E402

import can  # noqa: E402
import cantools  # noqa: E402

MB = 1_000_000
# The big log cycles through this many distinct frames (writing 30 million by python-can, each
# drawn at random, would take many minutes); its timestamps still rise frame by frame.
POOL_FRAMES = 200_000


def load() -> str:
    return "load " + ", ".join(f"{x:.2f}" for x in os.getloadavg())


def measure(run: Callable[[], object], repeat: int) -> tuple[list[float], list[float]]:
    """Wall-clock and CPU seconds (of all the process's threads) of each of `repeat` runs."""
    walls, cpus = [], []
    for _ in range(repeat):
        wall, cpu = time.perf_counter(), time.process_time()
        run()
        cpus.append(time.process_time() - cpu)
        walls.append(time.perf_counter() - wall)
    return walls, cpus


def shown(walls: list[float]) -> str:
    """The best time and the spread of the runs: the slowest over the best."""
    return f"{min(walls):8.3f} s (spread x{max(walls) / min(walls):.2f})"


def frame_pool(db: busdb.Database, reference: Any, count: int, seed: int) -> list[can.Message]:
    """`count` python-can messages of random frames that cantools decodes, in a random order."""
    rng = random.Random(seed)
    pools = {m.name: accepted_payloads(m, reference, rng) for m in db.messages if m.length <= 8}
    messages = [m for m in db.messages if pools.get(m.name)]
    pool = []
    for _ in range(count):
        message = rng.choice(messages)
        pool.append(
            can.Message(
                arbitration_id=message.frame_id,
                is_extended_id=message.is_extended_frame,
                data=rng.choice(pools[message.name]),
                channel=1,
            )
        )
    return pool


def write_blf(path: Path, pool: list[can.Message], frames: int) -> None:
    """A BLF log of `frames` frames, the pool's in turn, 100 µs apart."""
    with can.BLFWriter(str(path)) as writer:
        for index in range(frames):
            message = pool[index % len(pool)]
            message.timestamp = 1.7e9 + index * 1e-4
            writer.on_message_received(message)


def as_frames(pool: list[can.Message]) -> busdb.Frames:
    return busdb.Frames(
        frame_id=[m.arbitration_id for m in pool],
        is_extended_frame=[m.is_extended_id for m in pool],
        data=[bytes(m.data) for m in pool],
        timestamp=[1.7e9 + index * 1e-4 for index in range(len(pool))],
        channel=1,
    )


def users_loop(path: Path, reference: Any) -> dict[int, list[dict[str, Any]]]:
    """What users write today: python-can reads, cantools decodes, a dict per message."""
    rows: dict[int, list[dict[str, Any]]] = {}
    for message in can.BLFReader(str(path)):
        try:
            values = reference.decode_message(message.arbitration_id, message.data)
        except KeyError:
            continue
        rows.setdefault(message.arbitration_id, []).append(values)
    return rows


def dask_runs(paths: list[Path], db: busdb.Database, message: str, workers: int, out: Path, repeat: int) -> list[float]:
    import distributed

    # The workers import dask.dataframe themselves, before busdb.dask quiets its notice that
    # Debian's dask comes without dask-expr; they inherit this.
    os.environ["PYTHONWARNINGS"] = "ignore::FutureWarning"
    with (
        distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as c,
        distributed.Client(c),
    ):
        frame = busdb.dask.read_logs(paths, db, message, decode_choices=True)
        target = out / f"workers{workers}"
        frame.to_parquet(target, overwrite=True)  # the workers import busdb, pyarrow and pandas
        return measure(lambda: frame.to_parquet(target, overwrite=True), repeat)[0]


def peak_worker(arguments: list[str]) -> None:
    """In a fresh process: `busdb convert` with these arguments; prints its status, seconds and
    peak resident memory (and that after the imports, before it reads)."""
    import pyarrow.parquet  # noqa: F401  (imported by convert's first file; counted apart)

    from busdb import cli

    before = status_kib("VmRSS") or 0
    start = time.perf_counter()
    status = cli.main(arguments)
    seconds = time.perf_counter() - start
    print(json.dumps({"status": status, "seconds": seconds, "peak_kib": status_kib("VmHWM"), "start_kib": before}))


def convert_peak(path: Path, dbc: Path, out: Path) -> dict[str, Any]:
    arguments = ["convert", "--db", str(dbc), str(path), "-o", str(out)]
    proc = subprocess.run(
        [sys.executable, __file__, "--peak", json.dumps(arguments)], capture_output=True, text=True, check=True
    )
    return dict(json.loads(proc.stdout.splitlines()[-1]))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=500_000, help="frames of the log of the users' loop")
    parser.add_argument("--files", type=int, default=8, help="logs of the Dask run")
    parser.add_argument("--file-frames", type=int, default=2_000_000, help="frames of each log of the Dask run")
    parser.add_argument("--convert-mb", type=int, default=500, help="size of the log that convert reads")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="a smoke run: small logs, 2 repeats")
    parser.add_argument("--peak", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peak:
        peak_worker(json.loads(args.peak))
        return 0
    if args.quick:
        args.frames, args.file_frames, args.repeat, args.convert_mb = 20_000, 20_000, 2, 20

    text = dbc_text(150_000, seed=3)
    db = busdb.load_string(text, format="dbc")
    assert isinstance(db, busdb.Database)
    reference = cantools.database.load_string(text, database_format="dbc")
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        log = work / "log.blf"
        pool = frame_pool(db, reference, args.frames, seed=1)
        write_blf(log, pool, args.frames)
        frames = as_frames(pool)
        size = log.stat().st_size / MB
        print(f"{args.frames:,} frames of {len(db.messages)} messages, a BLF log of {size:.1f} MB (python-can's writer)")
        print(f"  {load()}")
        loop, loop_cpu = measure(lambda: users_loop(log, reference), 2)
        print(f"  python-can + cantools loop    {shown(loop)}  CPU {min(loop_cpu):7.3f} s        1.0x")
        for label, source, note in (("Frames in memory", frames, "decoding alone"), ("BLF path", log, "reading too")):
            walls, cpus = measure(lambda: db.decode_log(source), args.repeat)
            print(
                f"  decode_log({label + ')':17} {shown(walls)}  CPU {min(cpus):7.3f} s  {min(loop) / min(walls):7.1f}x"
                f"  (CPU {min(loop_cpu) / min(cpus):.1f}x; {args.frames / min(walls) / 1e6:.2f} M frames/s; {note})"
            )
        print(f"  {load()}")

        paths = [work / f"part{index}.blf" for index in range(args.files)]
        dask_pool = frame_pool(db, reference, min(args.file_frames, POOL_FRAMES), seed=10)
        for index, path in enumerate(paths):
            write_blf(path, dask_pool[index:] + dask_pool[:index], args.file_frames)
        message = max(db.messages, key=lambda m: int((frames.frame_id == m.frame_id).sum())).name
        megabytes = sum(path.stat().st_size for path in paths) / MB
        print(
            f"busdb.dask.read_logs(..., decode_choices=True).to_parquet(): {args.files} logs of {args.file_frames:,}"
            f" frames ({megabytes:.0f} MB), message {message}"
        )
        print(f"  {load()}")
        one = dask_runs(paths, db, message, 1, work, args.repeat)
        print(f"  1 worker  {shown(one)}")
        two = dask_runs(paths, db, message, 2, work, args.repeat)
        print(f"  2 workers {shown(two)}  {min(one) / min(two):.2f}x")
        print(f"  {load()}")

        big = work / "big.blf"
        bytes_per_frame = size * MB / args.frames
        write_blf(big, pool[:POOL_FRAMES], int(args.convert_mb * MB / bytes_per_frame))
        dbc = work / "bench.dbc"
        dbc.write_text(text)
        print(f"busdb convert of a {big.stat().st_size / MB:.0f} MB BLF log in a fresh process")
        print(f"  {load()}")
        peak = convert_peak(big, dbc, work / "converted")
        print(
            f"  {peak['seconds']:.1f} s ({big.stat().st_size / MB / peak['seconds']:.0f} MB/s), exit {peak['status']},"
            f" peak resident memory {peak['peak_kib'] / 1024:.0f} MiB (after the imports {peak['start_kib'] / 1024:.0f}"
            " MiB)"
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
