#!/usr/bin/env python3
"""Load time of busdb against cantools on real DBC files.

    scripts/python bench/busdb_load.py                     # ../shared/corpus/opendbc
    scripts/python bench/busdb_load.py --repeat 3 DIR...   # other folders of .dbc files

Every measurement runs in this one process, over the same files, best of
--repeat runs (cantools once per run too). cantools is timed on the files it
loads (it refuses some: identifiers above 11 bits without the extended flag,
syntax it does not take); busdb on those same files, and on all of them.

Rows:
  tamsil parse      DbcParser(...).parse() of each file, the reader alone.
  busdb load        busdb.load_file(): read, code page, parse, diagnostics.
                    Messages and signals are made when first asked for.
  busdb load+walk   load, then every message's and signal's fields, choices,
                    comments, senders and cycle time, as a user reads them all.
  cantools load     cantools.database.load_file(strict=False) in the encoding
                    busdb found (cantools would read Windows-1252 otherwise).
"""

from __future__ import annotations

import argparse
import gc
import time
from collections.abc import Callable
from pathlib import Path

import tamsil

import busdb

REPOSITORY = Path(__file__).resolve().parents[1]
CORPUS = REPOSITORY.parent / "shared" / "corpus" / "opendbc"


def load_dbc(path: Path) -> busdb.Database:
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    return db


def walk(db: busdb.Database) -> int:
    """Reads what a user reads of every message and signal; returns the signal count."""
    count = 0
    for message in db.messages:
        (message.name, message.frame_id, message.is_extended_frame, message.length, message.senders)
        (message.comment, message.cycle_time, message.signal_groups)
        for signal in message.signals:
            (signal.name, signal.start, signal.length, signal.byte_order, signal.is_signed, signal.is_float)
            (signal.scale, signal.offset, signal.minimum, signal.maximum, signal.unit, signal.receivers)
            (signal.choices, signal.comment, signal.multiplexer_ids, signal.multiplexer_signal)
            count += 1
    return count


def best(runs: int, job: Callable[[], object]) -> float:
    times = []
    for _ in range(runs):
        gc.collect()
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return min(times)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="*", type=Path, default=[CORPUS], help="folders searched for .dbc files")
    parser.add_argument("--repeat", type=int, default=5, help="runs of each measurement (best is shown)")
    arguments = parser.parse_args()

    files = sorted(path for folder in arguments.folders for path in folder.glob("**/*.dbc"))
    if not files:
        raise SystemExit(f"no .dbc files under {', '.join(map(str, arguments.folders))}")
    encodings = {path: busdb.load_file(path).encoding for path in files}

    import cantools  # a peer for comparison only; busdb does not need it

    loadable = []
    for path in files:
        try:
            cantools.database.load_file(path, encoding=encodings[path], strict=False)
            loadable.append(path)
        except Exception:  # noqa: BLE001 - files cantools refuses are left out of the comparison
            pass

    def load(paths: list[Path]) -> Callable[[], object]:
        return lambda: [busdb.load_file(path) for path in paths]

    def load_and_walk(paths: list[Path]) -> Callable[[], object]:
        return lambda: [walk(load_dbc(path)) for path in paths]

    def parse(paths: list[Path]) -> Callable[[], object]:
        return lambda: [tamsil.DbcParser(str(path)).parse() for path in paths]

    def peer(paths: list[Path]) -> Callable[[], object]:
        return lambda: [cantools.database.load_file(p, encoding=encodings[p], strict=False) for p in paths]

    size = sum(path.stat().st_size for path in files)
    loadable_size = sum(path.stat().st_size for path in loadable)
    signals = sum(walk(load_dbc(path)) for path in loadable)
    print(f"{len(files)} files, {size / 1e6:.2f} MB; cantools loads {len(loadable)} of them"
          f" ({loadable_size / 1e6:.2f} MB, {signals:,} signals); best of {arguments.repeat}")  # fmt: skip

    peer_time = best(arguments.repeat, peer(loadable))
    rows = [
        ("tamsil parse", parse(loadable), parse(files)),
        ("busdb load", load(loadable), load(files)),
        ("busdb load+walk", load_and_walk(loadable), load_and_walk(files)),
    ]
    print()
    print(f"{'':16}  {'cantools files':>14}  {'vs cantools':>11}  {'all files':>10}")
    for name, on_loadable, on_all in rows:
        elapsed = best(arguments.repeat, on_loadable)
        every = best(arguments.repeat, on_all)
        print(f"{name:16}  {elapsed * 1e3:11.1f} ms  {peer_time / elapsed:10.1f}x  {every * 1e3:7.1f} ms")
    print(f"{'cantools load':16}  {peer_time * 1e3:11.1f} ms  {1:10.1f}x  {'-':>10}")


if __name__ == "__main__":
    main()
