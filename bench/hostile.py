#!/usr/bin/env python3
"""What hostile input and big roots cost: memory of a flood of diagnostics,
time and memory of the text forms of a large file.

    scripts/python bench/hostile.py            # about a minute
    scripts/python bench/hostile.py --quick    # small files, a smoke run

Every measurement runs in a fresh interpreter (this script started again as a
worker), like bench/run.py, whose peak-memory helpers it uses.

Diagnostics: a parser built from a short statement repeated, which
costs one or more diagnostics per repetition; "peak" is the growth of the
resident peak (VmHWM) over parse() plus get_diagnostics(), from the level after
the constructor. Text forms: a generated file; the time of parse(),
then of repr() and str() of the root it returned, and the growth of the
resident peak over str().
"""

from __future__ import annotations

import argparse
import json
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import generate  # noqa: E402
import run  # noqa: E402
from run import peak_bytes, start_peak, table  # noqa: E402

MB = generate.MB
LONG_NAME = "d" * 3996 + ".dbc"
NCF_HEAD = b'node_capability_file; LIN_language_version = "2.1";\n'

# name, module, file name, repeated statement, repetitions (full run)
FLOODS = [
    ("DBC 'BU_ ' x 1,000,000", "dbc", "x.dbc", b"BU_ ", 1_000_000),
    ("DBC 'BU_ ' x 250,000, 4,000-char name", "dbc", LONG_NAME, b"BU_ ", 250_000),
    ("NCF 'node x ms ' x 400,000", "ncf", "x.ncf", b"node x ms ", 400_000),
]
TEXT_SIZES_MB = {"dbc": 50, "ncf": 40}


def parser_class(kind: str):
    if kind == "dbc":
        import tamsil

        return tamsil.DbcParser
    import ferrow

    return ferrow.NcfParser


def worker_flood(kind: str, name: str, statement: str, count: int) -> dict:
    body = bytes.fromhex(statement) * count
    content = NCF_HEAD + body if kind == "ncf" else body
    parser = parser_class(kind)(name, content)
    base = start_peak()
    started = time.perf_counter()
    parser.parse()
    diagnostics = parser.get_diagnostics()
    seconds = time.perf_counter() - started
    return {"bytes": len(content), "diagnostics": len(diagnostics), "peak": peak_bytes() - base, "seconds": seconds}


def worker_text(kind: str, path: str) -> dict:
    parser = parser_class(kind)(path)
    started = time.perf_counter()
    root = parser.parse()
    parse_seconds = time.perf_counter() - started
    started = time.perf_counter()
    repr(root)
    repr_seconds = time.perf_counter() - started
    base = start_peak()
    started = time.perf_counter()
    str(root)
    str_seconds = time.perf_counter() - started
    return {"parse": parse_seconds, "repr": repr_seconds, "str": str_seconds, "str_peak": peak_bytes() - base}


def run_worker(job: dict) -> dict:
    return run.run_worker(job, __file__)


def milliseconds(seconds: float) -> str:
    return f"{seconds * 1000:.3f} ms" if seconds < 0.01 else f"{seconds * 1000:.0f} ms"


def main(argv: list[str] | None = None) -> int:
    options = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    options.add_argument("--quick", action="store_true", help="a tenth of the repetitions, 2 MB files")
    options.add_argument("--worker", help=argparse.SUPPRESS)
    args = options.parse_args(argv)
    if args.worker:
        job = json.loads(args.worker)
        if job["op"] == "flood":
            result = worker_flood(job["kind"], job["name"], job["statement"], job["count"])
        else:
            result = worker_text(job["kind"], job["path"])
        print(json.dumps(result))
        return 0

    rows = []
    for title, kind, name, statement, count in FLOODS:
        count = count // 10 if args.quick else count
        r = run_worker({"op": "flood", "kind": kind, "name": name, "statement": statement.hex(), "count": count})
        rows.append([title, f"{r['bytes'] / MB:.1f} MB", f"{r['diagnostics']:,}", f"{r['peak'] / MB:.0f} MB",
                     milliseconds(r["seconds"])])
    print(table(rows, ["file", "size", "diagnostics", "peak growth", "parse+get_diagnostics"]))
    print()

    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for kind, size in TEXT_SIZES_MB.items():
            size = 2 if args.quick else size
            path = os.path.join(folder, f"input.{kind}")
            generate.write(kind, size * MB, path)
            r = run_worker({"op": "text", "kind": kind, "path": path})
            rows.append([f"{kind.upper()} {size} MB", milliseconds(r["parse"]), milliseconds(r["repr"]),
                         milliseconds(r["str"]), f"{r['str_peak'] / MB:.1f} MB"])
    print(table(rows, ["file", "parse()", "repr(root)", "str(root)", "peak growth of str()"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
