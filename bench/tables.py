"""Whole logs into tables: busdb beside the loop users write today, in one run.

    scripts/python bench/tables.py [--frames 500000] [--quick]

On a generated database (that of bench/codec.py) and a BLF log of random frames of its messages,
written by python-can:

- the users' loop: python-can's BLFReader reads each message, cantools' decode_message decodes it,
  and its values are appended to a list per message (once: it is slow);
- `Database.decode_log(path)`: busdb's reader and decoder into a pyarrow Table per message, and
  `decode_log` of the same frames already in memory (the decoding alone);
- `busdb.dask.read_logs` of 8 such logs written to Parquet, on a local cluster of 1 and of 2
  worker processes (the cluster's start not timed);
- `busdb convert` of a log of --convert-mb MB in a fresh process: its peak resident memory.

The parts that read log files need busdb's log readers; without them only the decoding of frames
in memory runs beside the users' loop. Best of --repeat runs where it says so. Not a test:
nothing asserts a time.
"""

from __future__ import annotations

import argparse
import random
import resource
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
from codec import accepted_payloads, best  # noqa: E402
from generate import dbc_text  # noqa: E402

import can  # noqa: E402
import cantools  # noqa: E402

BLF_FRAME_BYTES = 48  # a CAN_MESSAGE object of a BLF file, before compression


def write_blf(path: Path, db: busdb.Database, reference: Any, frames: int, seed: int) -> busdb.Frames:
    """A BLF log of random frames that cantools decodes, and the same frames as busdb.Frames."""
    rng = random.Random(seed)
    pools = {m.name: accepted_payloads(m, reference, rng) for m in db.messages if m.length <= 8}
    messages = [m for m in db.messages if pools.get(m.name)]
    ids, extended, payloads, stamps = [], [], [], []
    with can.BLFWriter(str(path)) as writer:
        for index in range(frames):
            message = rng.choice(messages)
            data = rng.choice(pools[message.name])
            stamp = 1.7e9 + index * 1e-4
            writer.on_message_received(
                can.Message(
                    timestamp=stamp,
                    arbitration_id=message.frame_id,
                    is_extended_id=message.is_extended_frame,
                    data=data,
                    channel=1,
                )
            )
            ids.append(message.frame_id)
            extended.append(message.is_extended_frame)
            payloads.append(data)
            stamps.append(stamp)
    return busdb.Frames(frame_id=ids, is_extended_frame=extended, data=payloads, timestamp=stamps, channel=1)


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


def once(run: Callable[[], object]) -> float:
    return best(run, 1)


def dask_seconds(paths: list[Path], db: busdb.Database, message: str, workers: int, out: Path) -> float:
    import distributed

    with (
        distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as c,
        distributed.Client(c),
    ):
        frame = busdb.dask.read_logs(paths, db, message)
        return once(lambda: frame.to_parquet(out / f"workers{workers}"))


def convert_peak(path: Path, dbc: Path, out: Path) -> tuple[float, float]:
    """Seconds and peak resident MB of `busdb convert` of one log in a fresh process."""
    start = time.perf_counter()
    subprocess.run(
        [sys.executable, "-m", "busdb", "convert", "--db", str(dbc), str(path), "-o", str(out)],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    seconds = time.perf_counter() - start
    return seconds, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=500_000, help="frames of the log")
    parser.add_argument("--convert-mb", type=int, default=500, help="size of the log that convert reads")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--quick", action="store_true", help="a smoke run: 20,000 frames, 2 repeats, a 20 MB convert")
    args = parser.parse_args()
    if args.quick:
        args.frames, args.repeat, args.convert_mb = 20_000, 2, 20
    readers = hasattr(busdb.logs, "iter_log")

    text = dbc_text(150_000, seed=3)
    db = busdb.load_string(text, format="dbc")
    assert isinstance(db, busdb.Database)
    reference = cantools.database.load_string(text, database_format="dbc")
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        log = work / "log.blf"
        frames = write_blf(log, db, reference, args.frames, seed=1)
        size = log.stat().st_size / 1e6
        print(f"{args.frames:,} frames of {len(db.messages)} messages, a BLF log of {size:.1f} MB (python-can's writer)")
        loop = once(lambda: users_loop(log, reference))
        print(f"  python-can + cantools loop    {loop:8.2f} s  {args.frames / loop / 1e6:6.3f} M frames/s        1.0x")
        memory = best(lambda: db.decode_log(frames), args.repeat)
        print(
            f"  decode_log(Frames in memory)  {memory:8.3f} s  {args.frames / memory / 1e6:6.3f} M frames/s"
            f"  {loop / memory:8.1f}x  (decoding alone)"
        )
        if not readers:
            print("busdb's log readers are not built: the runs that read log files are left out")
            return 0
        whole = best(lambda: db.decode_log(log), args.repeat)
        print(
            f"  decode_log(BLF path)          {whole:8.3f} s  {args.frames / whole / 1e6:6.3f} M frames/s"
            f"  {loop / whole:8.1f}x  (reading and decoding)"
        )

        paths = [work / f"part{index}.blf" for index in range(8)]
        for index, path in enumerate(paths):
            write_blf(path, db, reference, args.frames // 2, seed=10 + index)
        message = max(db.messages, key=lambda m: int((frames.frame_id == m.frame_id).sum())).name
        one = dask_seconds(paths, db, message, 1, work)
        two = dask_seconds(paths, db, message, 2, work)
        print(f"busdb.dask.read_logs of 8 logs of {args.frames // 2:,} frames into Parquet ({message}):")
        print(f"  1 worker  {one:7.2f} s\n  2 workers {two:7.2f} s  ({one / two:.2f}x)")

        big = work / "big.blf"
        write_blf(big, db, reference, args.convert_mb * 1_000_000 // BLF_FRAME_BYTES, seed=99)
        dbc = work / "bench.dbc"
        dbc.write_text(text)
        seconds, peak = convert_peak(big, dbc, work / "converted")
        print(
            f"busdb convert of a {big.stat().st_size / 1e6:.0f} MB BLF log: {seconds:.1f} s,"
            f" peak resident memory {peak:.0f} MB"
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
