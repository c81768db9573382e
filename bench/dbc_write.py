#!/usr/bin/env python3
"""Writing DBC files: busdb's Database.to_dbc beside cantools' as_dbc_string, and what building
and editing a database cost.

    scripts/python bench/dbc_write.py                     # ../shared/corpus/opendbc
    scripts/python bench/dbc_write.py --repeat 3 DIR...   # other folders of .dbc files

Best of --repeat runs. Rows:
  to_dbc            busdb: Database.to_dbc() of each file cantools loads, freshly loaded (the load
                    not timed), so the objects and tables it needs are made in the time.
  as_dbc_string     cantools: Database.as_dbc_string() of the same files, loaded (cantools builds
                    everything as it loads).
                    Each run of each side is a fresh process (a user has one of them loaded, and
                    the collector walks only its objects), best of three there; the two take
                    turns.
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
import subprocess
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
    """Each side in a process of its own (as a user has one of them loaded, and its collector
    walks only its own objects), the two taking turns run by run, so that both meet the same
    moments of a shared machine."""
    import cantools  # a peer for comparison only; busdb does not need it

    loadable = []
    for path in files:
        try:
            encoding = busdb.load_file(path).encoding
            cantools.database.load_file(path, encoding=encoding, strict=False)
            loadable.append(path)
        except Exception:  # noqa: BLE001 - files cantools refuses are left out of the comparison
            pass
    times: dict[str, list[float]] = {"busdb": [], "cantools": []}
    for _ in range(runs):
        for side, elapsed in times.items():
            command = [sys.executable, __file__, "--worker", side, *map(str, loadable)]
            elapsed.append(float(subprocess.run(command, check=True, capture_output=True, text=True).stdout))
    ours, theirs = min(times["busdb"]), min(times["cantools"])
    size = sum(path.stat().st_size for path in loadable)
    signals = sum(len(message.signals) for path in loadable for message in busdb.load_file(path))  # type: ignore[union-attr]
    print(f"{len(loadable)} files cantools loads of {len(files)} ({size / 1e6:.2f} MB, {signals:,} signals);"
          f" best of {runs}, each in a fresh process")  # fmt: skip
    print(f"  busdb to_dbc          {ours * 1e3:8.1f} ms  {theirs / ours:5.1f}x")
    print(f"  cantools as_dbc_string{theirs * 1e3:8.1f} ms  {1:5.1f}x")


def worker(side: str, files: list[Path]) -> float:
    """The time of writing the files: busdb's freshly loaded (the load not timed), cantools'
    loaded in the encoding busdb finds (cantools would read Windows-1252 otherwise)."""
    texts = [path.read_bytes() for path in files]
    if side == "cantools":
        import cantools

        encodings = [busdb.load_string(text, format="dbc").encoding for text in texts]
        peers = [cantools.database.load_file(path, encoding=e, strict=False) for path, e in zip(files, encodings)]
        return best(_WARM_RUNS, lambda: [db.as_dbc_string() for db in peers])
    fresh: list[busdb.Database] = []

    def load() -> None:
        fresh[:] = [busdb.load_string(text, format="dbc") for text in texts]

    return best(_WARM_RUNS, lambda: [db.to_dbc() for db in fresh], load)


_WARM_RUNS = 3
"""Runs of a side in its process: the first finds the memory allocator cold (a fresh page costs a
fault, and faults are costly on virtual machines), the best of them does not."""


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
            attributes=dict(db._content.attributes),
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
    if sys.argv[1:2] == ["--worker"]:
        print(worker(sys.argv[2], [Path(name) for name in sys.argv[3:]]))
        return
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
