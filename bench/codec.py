"""Frame codec speed: busdb beside cantools, in one run, on one generated database.

    scripts/python bench/codec.py [--frames 1000000] [--quick]

Single frames: µs per Database.decode_message / encode_message call (busdb and cantools) over
the database's messages, each with a seeded random payload. Whole logs: signal values per
second of Message.decode_array (the 8-byte message with the most signals) and of
Database.decode_frames (a mixed log over every message), against the values per second of
cantools' decode_message on the same frames (cantools has no array decoder). Best of
--repeat runs. Not a test: nothing asserts a time.
"""

from __future__ import annotations

import argparse
import random
import sys
import time
from collections.abc import Callable
from pathlib import Path
from typing import Any

import numpy as np

import busdb

sys.path.insert(0, str(Path(__file__).parent))
from generate import dbc_text  # noqa: E402


def best(run: Callable[[], object], repeat: int) -> float:
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def per_call(calls: list[Callable[[], object]], rounds: int, repeat: int) -> float:
    """Seconds per call, over every call `rounds` times."""

    def run() -> None:
        for _ in range(rounds):
            for call in calls:
                call()

    return best(run, repeat) / (rounds * len(calls))


def accepted_payloads(message: busdb.Message, reference: Any, rng: random.Random, count: int = 16) -> list[bytes]:
    selecting = {s.multiplexer_signal for s in message.signals if s.multiplexer_signal}
    found: list[bytes] = []
    for _ in range(20_000):
        if len(found) == count:
            break
        data = bytes(rng.randrange(256) for _ in range(message.length))
        if reference is not None:
            try:
                reference.get_message_by_name(message.name).decode(data)
            except Exception:
                continue
        elif selecting and len(message.decode(data)) < len(message.signals) - sum(
            1 for s in message.signals if s.multiplexer_ids
        ):
            continue
        found.append(data)
    return found


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--frames", type=int, default=1_000_000, help="frames of the logs")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="a smoke run: 20,000 frames, 2 repeats")
    args = parser.parse_args()
    if args.quick:
        args.frames, args.repeat = 20_000, 2
    try:
        import cantools
    except ImportError:
        cantools = None

    text = dbc_text(150_000, seed=3)
    db = busdb.load_string(text, format="dbc")
    reference = cantools.database.load_string(text, database_format="dbc") if cantools else None
    rng = random.Random(5)
    # Payloads that select a branch of every multiplexer (cantools refuses others).
    pools = {m.name: accepted_payloads(m, reference, rng) for m in db.messages}
    messages = [m for m in db.messages if pools[m.name]]
    payloads = {m.name: pools[m.name][0] for m in messages}
    rows: list[tuple[str, str, str]] = []

    def row(what: str, ours: float, theirs: float | None, unit: str, higher_is_better: bool) -> None:
        if theirs is None:
            rows.append((what, f"{ours:,.2f} {unit}", "-"))
            return
        ratio = ours / theirs if higher_is_better else theirs / ours
        rows.append((what, f"{ours:,.2f} {unit}", f"{theirs:,.2f} {unit}  (x{ratio:,.1f})"))

    # Single frames.
    rounds = 20 if args.quick else 200
    ours = per_call([lambda m=m: db.decode_message(m.frame_id, payloads[m.name]) for m in messages], rounds, args.repeat)
    signals_per_frame = sum(len(m.signals) for m in messages) / len(messages)
    theirs = theirs_encode = None
    values = {m.name: m.decode(payloads[m.name], decode_choices=False) for m in messages}
    ours_encode = per_call(
        [lambda m=m: db.encode_message(m.frame_id, values[m.name], strict=False) for m in messages],
        rounds,
        args.repeat,
    )
    if reference:
        ref_by_name = {m.name: m for m in reference.messages}
        theirs = per_call(
            [lambda m=m: reference.decode_message(m.frame_id, payloads[m.name]) for m in messages],
            rounds,
            args.repeat,
        )
        ref_values = {name: ref_by_name[name].decode(data, decode_choices=False) for name, data in payloads.items()}
        theirs_encode = per_call(
            [lambda m=m: reference.encode_message(m.frame_id, ref_values[m.name], strict=False) for m in messages],
            rounds,
            args.repeat,
        )
    row("decode_message, µs per frame", ours * 1e6, theirs and theirs * 1e6, "µs", False)
    row("encode_message, µs per frame", ours_encode * 1e6, theirs_encode and theirs_encode * 1e6, "µs", False)
    cantools_rate = signals_per_frame / theirs / 1e6 if theirs else None

    # decode_array: the 8-byte message with the most signals.
    nprng = np.random.default_rng(7)
    message = max((m for m in messages if m.length == 8 and not m.is_multiplexed), key=lambda m: len(m.signals))
    matrix = nprng.integers(0, 256, (args.frames, 8), dtype=np.uint8)
    seconds = best(lambda: message.decode_array(matrix), args.repeat)
    ref_rate = None
    if reference:
        ref_message = reference.get_message_by_name(message.name)
        sample = [matrix[i].tobytes() for i in range(2000)]
        seconds_ref = best(lambda: [ref_message.decode(d) for d in sample], args.repeat) / len(sample)
        ref_rate = len(message.signals) / seconds_ref / 1e6
    row(
        f"decode_array ({len(message.signals)} signals), M values/s",
        args.frames * len(message.signals) / seconds / 1e6,
        ref_rate,
        "M/s",
        True,
    )

    # decode_frames: a mixed log over every message, CAN FD rows.
    ids_pool = np.array([m.frame_id for m in messages], dtype=np.int64)
    log_payloads = np.zeros((args.frames, 64), dtype=np.uint8)
    pool_rows = np.zeros((len(messages), 16, 64), dtype=np.uint8)
    for k, m in enumerate(messages):
        for j in range(16):
            data = pools[m.name][j % len(pools[m.name])]
            pool_rows[k, j, : len(data)] = np.frombuffer(data, dtype=np.uint8)
    which = nprng.integers(0, len(ids_pool), args.frames)
    frame_ids = ids_pool[which]
    log_payloads = pool_rows[which, nprng.integers(0, 16, args.frames)]
    log = db.decode_frames(frame_ids, log_payloads)
    decoded_values = sum(len(frames.rows) * len(frames.columns) for frames in log.values())
    seconds = best(lambda: db.decode_frames(frame_ids, log_payloads), args.repeat)
    ref_rate = None
    if reference:
        sample_rows = range(2000)
        sample = [(int(frame_ids[i]), log_payloads[i].tobytes()) for i in sample_rows]
        lengths = {m.frame_id: m.length for m in messages}
        sample = [(i, d[: lengths[i]]) for i, d in sample]
        counted = sum(len(reference.decode_message(i, d)) for i, d in sample)
        seconds_ref = best(lambda: [reference.decode_message(i, d) for i, d in sample], args.repeat)
        ref_rate = counted / seconds_ref / 1e6
    row(
        f"decode_frames ({len(messages)} messages), M values/s",
        decoded_values / seconds / 1e6,
        ref_rate,
        "M/s",
        True,
    )

    print(f"{len(messages)} messages, {signals_per_frame:.1f} signals per message; logs of {args.frames:,} frames")
    if cantools_rate:
        print(f"cantools decode_message: {cantools_rate:.2f} M signal values/s")
    width = max(len(r[0]) for r in rows)
    print(f"{'':{width}}  {'busdb':>16}  cantools")
    for what, a, b in rows:
        print(f"{what:{width}}  {a:>16}  {b}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
