"""busdb's main job on the bundled data: a CAN log decoded into tables, Parquet files and a picture.

    scripts/demo                     (sets the project up first when nothing is built)
    scripts/python examples/demo.py [-o FOLDER]

Loads examples/data/vehicle.dbc, reads examples/data/drive.blf (a 30-second drive, Vector BLF),
decodes it into a table per message, writes them as Parquet files and draws some signals into a
PNG, printing what each step did and how long it took.
"""

from __future__ import annotations

import argparse
import shlex
import sys
import tempfile
import time
from collections.abc import Callable
from pathlib import Path
from typing import TypeVar

import busdb

DATA = Path(__file__).parent / "data"
DBC = DATA / "vehicle.dbc"
LOG = DATA / "drive.blf"
SIGNALS = ["EngineSpeed", "WheelSpeed*", "GearPosition", "BrakePressure"]
PICTURE = "drive.png"
PARQUET = "parquet"

T = TypeVar("T")


def timed(step: str, run: Callable[[], T], tell: Callable[[T], str]) -> T:
    start = time.perf_counter()
    result = run()
    seconds = time.perf_counter() - start
    print(f"  {step:<7} {seconds * 1000:8.1f} ms  {tell(result)}")
    return result


def import_extras() -> None:
    import matplotlib.figure  # noqa: F401
    import pyarrow  # noqa: F401


def database() -> busdb.Database:
    db = busdb.load_file(DBC)
    assert isinstance(db, busdb.Database)
    return db


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default = Path(tempfile.gettempdir()) / "busdb-demo"
    parser.add_argument("-o", "--output", type=Path, default=default, help=f"where the files go (default: {default})")
    output = parser.parse_args().output
    output.mkdir(parents=True, exist_ok=True)

    print("busdb demo: a CAN log decoded into tables, Parquet files and a picture")
    timed("import", import_extras, lambda _: "pyarrow and matplotlib (once per process)")
    db = timed("load", database,
               lambda db: f"{DBC.name}: {len(db.messages)} messages, {sum(len(m.signals) for m in db.messages)} signals")
    frames = timed("read", lambda: busdb.read_log(LOG),
                   lambda f: f"{LOG.name}: {len(f):,} frames over {f.timestamp.max() - f.timestamp.min():.1f} s")
    log = timed("decode", lambda: db.decode_log(frames),
                lambda log: f"{len(log)} messages into tables of {sum(t.num_rows for t in log.values()):,} rows,"
                            f" {log.unknown_frames} unknown frames")
    files = timed("write", lambda: log.write_parquet(output / PARQUET),
                  lambda files: f"{len(files)} Parquet files in {output / PARQUET}")
    picture = output / PICTURE
    timed("draw", lambda: log.plot(SIGNALS, subplots=True).savefig(picture),
          lambda _: f"{' '.join(SIGNALS)} into {picture}")  # fmt: skip
    print(f"done: open {picture}; the tables are {', '.join(path.name for path in files.values())}")
    print("the same from the command line:")
    print("  " + shlex.join(["busdb", "convert", "--db", str(DBC), str(LOG), "-o", str(output / PARQUET)]))
    print("  " + shlex.join(["busdb", "plot", "--db", str(DBC), str(LOG), *SIGNALS, "--subplots", "-o", str(picture)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
