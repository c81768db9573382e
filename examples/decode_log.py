"""Decode a log of CAN frames into a table per signal, natively, and print the rate.

    scripts/python examples/decode_log.py [--frames 1000000] [DBC]

The log is generated: frame ids drawn from the database's messages, random payloads (CAN FD
rows of 64 bytes, zero-padded). One Database.decode_frames call groups the frames by message
and decodes every signal of every frame into numpy columns; the table shows, per signal, how
many frames carried it and the minimum, mean and maximum of its physical value.
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path

import numpy as np

import busdb

DEFAULT = Path(__file__).parent / "data" / "vehicle.dbc"


def generated_log(db: busdb.Database, frames: int, seed: int = 1) -> tuple[np.ndarray, np.ndarray]:
    rng = np.random.default_rng(seed)
    ids = np.array([m.frame_id for m in db.messages], dtype=np.int64)
    frame_ids = ids[rng.integers(0, len(ids), frames)]
    payloads = rng.integers(0, 256, (frames, 64), dtype=np.uint8)
    return frame_ids, payloads


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dbc", nargs="?", default=str(DEFAULT))
    parser.add_argument("--frames", type=int, default=1_000_000)
    args = parser.parse_args()

    db = busdb.load_file(args.dbc)
    if not isinstance(db, busdb.Database):
        parser.error(f"{args.dbc} is not a DBC file")
    frame_ids, payloads = generated_log(db, args.frames)

    start = time.perf_counter()
    log = db.decode_frames(frame_ids, payloads)
    seconds = time.perf_counter() - start

    values = 0
    print(f"{'message':<24} {'signal':<28} {'frames':>9} {'min':>12} {'mean':>12} {'max':>12}")
    for name, (rows, columns) in log.items():
        for signal, column in columns.items():
            carried = column[~np.isnan(column)]  # NaN: a multiplexer value that does not select it
            values += carried.size
            if carried.size:
                low, mean, high = carried.min(), carried.mean(), carried.max()
                print(f"{name:<24} {signal:<28} {carried.size:>9,} {low:>12.6g} {mean:>12.6g} {high:>12.6g}")
            else:
                print(f"{name:<24} {signal:<28} {0:>9,}")
    print(
        f"{args.frames:,} frames ({log.unknown_frames:,} of unknown ids), {values:,} signal values"
        f" in {seconds * 1e3:.1f} ms: {values / seconds / 1e6:.1f} million values per second"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
