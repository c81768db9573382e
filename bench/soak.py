#!/usr/bin/env python3
"""Memory soak of tamsil and ferrow: resident memory must stay flat.

    scripts/python bench/soak.py                      # DBC, then NCF
    scripts/python bench/soak.py --kind ncf --iterations 20000 --every 1000

Generates a realistic DBC and NCF file (bench/generate.py), then, many
thousand times: builds a parser on the text, parses, reads the diagnostics,
and walks the whole result: every attribute of every record, every element of
every list, every nested record, every enumeration value, repr() and str() of
every record. Every so often it prints the resident set size (from
/proc/self/statm, so it can also fall); after the warm-up it should not grow.
Each kind runs in its own interpreter (the two modules may refuse to share
one). Not a test: it prints numbers and ends with the growth after warm-up.
"""

from __future__ import annotations

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")
SCALARS = (str, int, float, bool, type(None))


def rss_mb() -> float:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE / 1e6


class Walker:
    """Reads everything reachable from a record of one extension module."""

    def __init__(self, module_name: str) -> None:
        self.module_name = module_name
        self.fields: dict[type, list[str]] = {}
        self.visited = 0

    def attributes(self, cls: type) -> list[str]:
        names = self.fields.get(cls)
        if names is None:
            # Read-only data members are properties of the class; exported
            # enumeration members and methods are not.
            names = [n for n in dir(cls) if not n.startswith("_") and isinstance(getattr(cls, n), property)]
            self.fields[cls] = names
        return names

    def walk(self, value) -> None:
        self.visited += 1
        cls = type(value)
        if cls in SCALARS:
            return
        if cls is list:
            for item in value:
                self.walk(item)
            return
        if cls.__module__ != self.module_name:
            raise TypeError(f"unexpected {cls!r}")
        if hasattr(cls, "__members__"):  # an enumeration value
            int(value), value.name, repr(value), str(value), hash(value)
            return
        repr(value), str(value)
        for name in self.attributes(cls):
            self.walk(getattr(value, name))


def soak(kind: str, iterations: int, every: int, size: int, seed: int) -> float:
    if kind == "dbc":
        import tamsil as module

        parser_class = module.DbcParser
    else:
        import ferrow as module

        parser_class = module.NcfParser
    text = generate.generate(kind, size, seed)
    walker = Walker(module.__name__)
    warm_up = max(every, iterations // 10)
    print(f"{kind}: {len(text):,} bytes, {iterations} iterations, RSS every {every}, warm-up {warm_up}", flush=True)
    baseline = None
    highest = 0.0
    started = time.perf_counter()
    for i in range(1, iterations + 1):
        parser = parser_class(filename=f"soak.{kind}", content=text)
        result = parser.parse()
        diagnostics = parser.get_diagnostics()
        walker.visited = 0
        walker.walk(result)
        walker.walk(diagnostics)
        if i == 1:
            print(f"  values visited per iteration: {walker.visited:,}; diagnostics: {len(diagnostics)}", flush=True)
        del parser, result, diagnostics
        if i % every == 0:
            rss = rss_mb()
            if i >= warm_up and baseline is None:
                baseline = rss
            if baseline is not None:
                highest = max(highest, rss)
            since = f"{rss - baseline:+.2f} MB since warm-up" if baseline is not None else "warming up"
            print(f"  {i:>7}  rss {rss:8.2f} MB  {since}  ({time.perf_counter() - started:.0f} s)", flush=True)
    growth = rss_mb() - baseline if baseline is not None else float("nan")
    print(f"{kind}: growth after warm-up {growth:+.2f} MB (highest {highest - (baseline or 0):+.2f} MB)", flush=True)
    return growth


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="memory soak of tamsil and ferrow")
    parser.add_argument("--kind", choices=("dbc", "ncf", "both"), default="both")
    parser.add_argument("--iterations", type=int, default=10000)
    parser.add_argument("--every", type=int, default=500, help="print the resident memory every this many iterations")
    parser.add_argument("--size-kb", type=float, default=60, help="size of the generated file in kB of 1000 bytes")
    parser.add_argument("--seed", type=int, default=3)
    args = parser.parse_args(argv)
    if args.kind == "both":
        status = 0
        for kind in ("dbc", "ncf"):
            command = [sys.executable, os.path.abspath(__file__), "--kind", kind, "--iterations", str(args.iterations),
                       "--every", str(args.every), "--size-kb", str(args.size_kb), "--seed", str(args.seed)]
            status |= subprocess.call(command)
        return status
    soak(args.kind, args.iterations, args.every, int(args.size_kb * 1000), args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
