#!/usr/bin/env python3
"""Writing DBC files: busdb's Database.to_dbc beside cantools' as_dbc_string, and what building
and editing a database cost.

    scripts/python bench/dbc_write.py                     # ../shared/corpus/opendbc
    scripts/python bench/dbc_write.py --repeat 3 DIR...   # other folders of .dbc files

Every measurement runs in this one process, best of --repeat runs.

Rows:
  to_dbc            busdb: Database.to_dbc() of each file, freshly loaded before each run (the
                    load not timed), so the objects and tables it needs are made in the time.
  as_dbc_string     cantools: Database.as_dbc_string() of the same files (those cantools loads),
                    loaded once (cantools builds everything as it loads). The two take turns.
Then, on a generated file of --size-mb (bench/generate.py):
  load              busdb.load_file.
  to_dbc            of the freshly loaded file.
  build             busdb.Database(...) of the file's objects (messages, nodes, ...): written and
                    read again.
  replace           db.replace(version=...): one edit of the whole database.
  message replace   message.replace(length=...) of every message (no database made).
"""

from __future__ import annotations

import argparse
import gc
import sys
import tempfile
import time
from collections.abc import Callable
from pathlib import Path

import busdb

REPOSITORY = Path(__file__).resolve().parents[1]
CORPUS = REPOSITORY.parent / "shared" / "corpus" / "opendbc"
sys.path.insert(0, str(REPOSITORY / "bench"))

import generate  # noqa: E402  (bench/generate.py)


def best(runs: int, job: Callable[[], object], prepare: Callable[[], object] | None = None) -> float:
    """The least time of `job` over `runs` runs; `prepare` runs untimed before each."""
    times = []
    for _ in range(runs):
        if prepare is not None:
            prepare()
        gc.collect()
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return min(times)


def corpus(files: list[Path], runs: int) -> None:
    import cantools  # a peer for comparison only; busdb does not need it

    texts = {path: path.read_bytes() for path in files}
    loaded: list[tuple[Path, object]] = []
    for path in files:
        db = busdb.load_file(path)
        try:
            loaded.append((path, cantools.database.load_file(path, encoding=db.encoding, strict=False)))
        except Exception:  # noqa: BLE001 - files cantools refuses are left out of the comparison
            pass
    fresh: list[busdb.Database] = []

    def load() -> None:
        fresh[:] = [busdb.load_string(texts[path], format="dbc") for path, _ in loaded]

    # Turn about, so that both meet the same moments of a shared machine.
    ours = theirs = float("inf")
    for _ in range(runs):
        ours = min(ours, best(1, lambda: [db.to_dbc() for db in fresh], load))
        theirs = min(theirs, best(1, lambda: [db.as_dbc_string() for _, db in loaded]))  # type: ignore[attr-defined]
    size = sum(len(texts[path]) for path, _ in loaded)
    signals = sum(len(message.signals) for db in fresh for message in db.messages)
    print(f"{len(loaded)} files cantools loads of {len(files)} ({size / 1e6:.2f} MB, {signals:,} signals); best of {runs}")
    print(f"  busdb to_dbc          {ours * 1e3:8.1f} ms  {theirs / ours:5.1f}x")
    print(f"  cantools as_dbc_string{theirs * 1e3:8.1f} ms  {1:5.1f}x")


def large(size_mb: float, runs: int) -> None:
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "large.dbc"
        generate.write("dbc", int(size_mb * 1e6), str(path))
        db = busdb.load_file(path)
        assert isinstance(db, busdb.Database) and not db.diagnostics
        signals = sum(len(message.signals) for message in db.messages)
        print(f"\ngenerated file of {size_mb:g} MB: {len(db.messages):,} messages, {signals:,} signals; best of {runs}")
        fresh: list[busdb.Database] = []

        def load() -> None:
            loaded = busdb.load_file(path)
            assert isinstance(loaded, busdb.Database)
            fresh[:] = [loaded]

        parts = dict(
            messages=db.messages,
            nodes=db.nodes,
            version=db.version,
            comment=db.comment,
            value_tables=db.value_tables,
            environment_variables=db.environment_variables,
            attribute_definitions=list(db.attribute_definitions.values()),
            attributes={name: value for name, value in db._content.attributes.items()},
        )
        rows = [
            ("load", best(runs, load)),
            ("to_dbc", best(runs, lambda: fresh[0].to_dbc(), load)),
            ("build", best(runs, lambda: busdb.Database(**parts))),  # type: ignore[arg-type]
            ("replace", best(runs, lambda: db.replace(version="edited"))),
            ("message replace", best(runs, lambda: [message.replace(length=8) for message in db.messages])),
        ]
        for name, elapsed in rows:
            print(f"  {name:16}{elapsed * 1e3:8.1f} ms")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="*", type=Path, default=[CORPUS], help="folders searched for .dbc files")
    parser.add_argument("--repeat", type=int, default=5, help="runs of each measurement (best is shown)")
    parser.add_argument("--size-mb", type=float, default=5.0, help="size of the generated file (0 to skip it)")
    arguments = parser.parse_args()
    files = sorted(path for folder in arguments.folders for path in folder.glob("**/*.dbc"))
    if files:
        corpus(files, arguments.repeat)
    else:
        print(f"no .dbc files under {', '.join(map(str, arguments.folders))}")
    if arguments.size_mb > 0:
        large(arguments.size_mb, arguments.repeat)


if __name__ == "__main__":
    main()
