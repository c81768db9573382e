#!/usr/bin/env python3
"""Parse-speed and memory benchmark of tamsil (DBC) and ferrow (NCF).

    scripts/python bench/run.py            # full run, a few minutes
    scripts/python bench/run.py --quick    # small files, a smoke run

Generates its input with bench/generate.py into a temporary folder and prints
one table. Every measurement runs in a fresh interpreter (this script started
again as a worker), so no run inherits another one's heap, and tamsil and
ferrow never share an interpreter.

Columns:
  parse()      best of N: DbcParser(filename).parse() / NcfParser(...).parse()
               alone, without the constructor.
  load         best of N: constructor (which reads the file) + parse(), that
               is from a file name to records. For a peer: one load (N=1) with
               cantools.database.load_file or canmatrix.formats.loadp_flat.
  load+read    best of N: load, then reading from Python every signal's name,
               start bit, size, factor, offset, minimum, maximum and receivers
               (NCF: every frame's name and length, every signal's name, size,
               offset, initial value and encoding name).
  peak RSS     peak resident memory during constructor + parse() (or the
               peer's load) in a fresh process, minus the resident level after
               importing the module and reading the file into memory (VmHWM
               with the mark reset before the parse; see start_peak). For
               tamsil/ferrow it includes the parser's own copy of the text.
  vs ours      a peer's time divided by tamsil's, for load and load+read.
  x vs small   on the large file of a pair: parse() time ratio large/small
               (best of N), then that of the first parse() in a fresh process,
               next to the size ratio (equal numbers = linear).
  diag         diagnostics reported on the generated file (0 expected).

A last row reads the real DBC files of ../shared/corpus/opendbc (when that
folder is there) one after the other in one interpreter: parse(), load and
load+read are the sums over all files (best of N sums), peak RSS is the growth
while all results are kept.

A second table times each reader's lexer alone, natively (bench/lexer_speed,
built beside the modules; no Python): every file cut into tokens up to the
end, and beside it the same files through parse(), in one process, best of
4N, in the thread's CPU time (constructors not timed). For tamsil it runs on
the opendbc corpus in ../shared when present, and on the small generated files
of both readers.
"""

from __future__ import annotations

import argparse
import contextlib
import io
import json
import os
import resource
import subprocess
import sys
import tempfile
import time
from typing import Any, Callable

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import generate  # noqa: E402
from memory import status_kib  # noqa: E402

MB = generate.MB

# ---------------------------------------------------------------------------
# Workers: each runs in its own interpreter and prints one JSON line.


def start_peak() -> int:
    """Resident bytes now, with the peak mark reset to this level where Linux allows it.

    ru_maxrss cannot serve on its own: Linux carries the parent's high-water
    mark into a child across fork and exec, so a worker started by this (big)
    driver would report the driver's peak. VmHWM belongs to the worker's own
    address space; writing 5 to clear_refs resets it to the current level.
    """
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass
    now = status_kib("VmRSS")
    return now * 1024 if now is not None else peak_bytes()


def peak_bytes() -> int:
    hwm = status_kib("VmHWM")
    if hwm is not None:
        return hwm * 1024
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024  # KiB on Linux


def read_dbc(db) -> int:
    count = 0
    for message in db.messages:
        for s in message.signals:
            s.name, s.start_bit, s.size, s.factor, s.offset, s.minimum, s.maximum
            count += len(s.receivers)
    return count


def read_ncf(ncf) -> int:
    count = 0
    for node in ncf.nodes:
        for frame in node.frames:
            frame.name, frame.properties.length
            for s in frame.signals:
                p = s.properties
                init = p.init_value
                s.name, p.size, p.offset, p.encoding_name
                count += len(init.array_values) if init.is_array else init.scalar >= 0
    return count


def read_cantools(db) -> int:
    count = 0
    for message in db.messages:
        for s in message.signals:
            s.name, s.start, s.length, s.scale, s.offset, s.minimum, s.maximum
            count += len(s.receivers)
    return count


def read_canmatrix(db) -> int:
    count = 0
    for frame in db.frames:
        for s in frame.signals:
            s.name, s.start_bit, s.size, s.factor, s.offset, s.min, s.max
            count += len(s.receivers)
    return count


def own_parser(kind: str):
    if kind == "dbc":
        import tamsil

        return tamsil.DbcParser, read_dbc
    import ferrow

    return ferrow.NcfParser, read_ncf


def counts(kind: str, result) -> dict:
    if kind == "dbc":
        return {"messages": len(result.messages), "signals": sum(len(m.signals) for m in result.messages)}
    frames = [f for n in result.nodes for f in n.frames]
    return {"nodes": len(result.nodes), "frames": len(frames), "signals": sum(len(f.signals) for f in frames)}


def worker_own_time(kind: str, path: str, repeat: int) -> dict:
    parser_class, read = own_parser(kind)
    best_parse = best_load = best_total = float("inf")
    info = {}
    for i in range(repeat):
        t0 = time.perf_counter()
        parser = parser_class(filename=path)
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
        t1 = time.perf_counter()
        result = parser.parse()
        t2 = time.perf_counter()
        faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults
        read(result)
        t3 = time.perf_counter()
        best_parse = min(best_parse, t2 - t1)
        best_load = min(best_load, t2 - t0)
        best_total = min(best_total, t3 - t0)
        if i == 0:
            diagnostics = parser.get_diagnostics()
            info = counts(kind, result)
            # The first parse gets fresh memory from the system; later ones
            # mostly reuse what the previous result gave back.
            info["faults"] = faults
            info["first"] = t2 - t1
            info["diagnostics"] = len(diagnostics)
            info["first_diagnostics"] = [repr(d) for d in diagnostics[:3]]
        del parser, result
    return {"parse": best_parse, "load": best_load, "total": best_total, **info}


def worker_corpus_time(paths: list[str], repeat: int) -> dict:
    parser_class, read = own_parser("dbc")
    best_parse = best_load = best_total = float("inf")
    diagnostics = 0
    for i in range(repeat):
        parse = load = total = 0.0
        for path in paths:
            t0 = time.perf_counter()
            parser = parser_class(filename=path)
            t1 = time.perf_counter()
            result = parser.parse()
            t2 = time.perf_counter()
            read(result)
            t3 = time.perf_counter()
            parse, load, total = parse + t2 - t1, load + t2 - t0, total + t3 - t0
            if i == 0:
                diagnostics += len(parser.get_diagnostics())
        best_parse, best_load, best_total = min(best_parse, parse), min(best_load, load), min(best_total, total)
    return {"parse": best_parse, "load": best_load, "total": best_total, "diagnostics": diagnostics}


def worker_corpus_rss(paths: list[str]) -> dict:
    parser_class, _ = own_parser("dbc")
    data = []
    for path in paths:
        with open(path, "rb") as f:
            data.append(f.read())
    base = start_peak()
    results = [parser_class(filename=path, content=text).parse() for path, text in zip(paths, data)]
    peak = peak_bytes()
    return {"growth": peak - base, "keep": len(results)}


def worker_own_rss(kind: str, path: str) -> dict:
    parser_class, _ = own_parser(kind)
    with open(path, "rb") as f:
        data = f.read()
    base = start_peak()
    parser = parser_class(filename=path, content=data)
    result = parser.parse()
    peak = peak_bytes()
    return {"base": base, "peak": peak, "growth": peak - base, "keep": bool(result)}


def worker_peer(peer: str, path: str) -> dict:
    load: Callable[[str], Any]
    read: Callable[[Any], int]
    if peer == "cantools":
        import cantools

        load, read = cantools.database.load_file, read_cantools
    else:
        import canmatrix.formats

        load, read = canmatrix.formats.loadp_flat, read_canmatrix
    with open(path, "rb") as f:
        data = f.read()
    base = start_peak()
    captured = io.StringIO()
    t0 = time.perf_counter()
    with contextlib.redirect_stdout(captured):  # canmatrix prints the lines it cannot read
        db = load(path)
    t1 = time.perf_counter()
    signals = read(db)
    t2 = time.perf_counter()
    peak = peak_bytes()
    del data
    return {"load": t1 - t0, "total": t2 - t0, "growth": peak - base, "receivers": signals,
            "complaints": captured.getvalue().count("error with line")}


def worker(job: dict) -> dict:
    op = job["op"]
    if op == "own-time":
        return worker_own_time(job["kind"], job["path"], job["repeat"])
    if op == "own-rss":
        return worker_own_rss(job["kind"], job["path"])
    if op == "corpus-time":
        return worker_corpus_time(job["paths"], job["repeat"])
    if op == "corpus-rss":
        return worker_corpus_rss(job["paths"])
    if op == "peer":
        return worker_peer(job["peer"], job["path"])
    if op == "probe":
        try:
            parser_class, _ = own_parser(job["kind"])
        except ImportError as error:
            return {"ok": False, "why": f"import failed: {error}"}
        result = parser_class(filename="probe", content=job["text"]).parse()
        n = counts(job["kind"], result)
        return {"ok": (n.get("messages") or n.get("nodes") or 0) > 0, "why": "parse() returned nothing", **n}
    if op == "peer-probe":
        try:
            __import__(job["peer"])
        except ImportError as error:
            return {"ok": False, "why": str(error)}
        return {"ok": True}
    raise ValueError(op)


def run_worker(job: dict, script: str = __file__) -> dict:
    """Runs `script --worker JOB` in a fresh interpreter and returns the JSON it printed last."""
    proc = subprocess.run([sys.executable, os.path.abspath(script), "--worker", json.dumps(job)],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"worker {job.get('op')} failed:\n{proc.stderr[-3000:]}")
    return json.loads(proc.stdout.strip().splitlines()[-1])


# ---------------------------------------------------------------------------
# Driver


def progress(message: str) -> None:
    print(message, file=sys.stderr, flush=True)


def fmt_time(seconds: float) -> str:
    if seconds < 0.01:
        return f"{seconds * 1000:.2f} ms"
    if seconds < 1:
        return f"{seconds * 1000:.0f} ms"
    return f"{seconds:.2f} s"


def fmt_mb(size: int) -> str:
    return f"{size / MB:.1f} MB" if size < 10 * MB else f"{size / MB:.0f} MB"


def fmt_rate(size: int, seconds: float) -> str:
    rate = size / MB / seconds if seconds > 0 else 0
    return f"{rate:.0f}" if rate >= 10 else f"{rate:.2g}"


def table(rows: list[list[str]], header: list[str]) -> str:
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    right = {i for i, h in enumerate(header) if h not in ("file", "reader")}

    def line(cells):
        return "  ".join(str(c).rjust(w) if i in right else str(c).ljust(w) for i, (c, w) in enumerate(zip(cells, widths)))

    return "\n".join([line(header), line(["-" * w for w in widths])] + [line(r) for r in rows])


def lexer_speed_binary() -> str | None:
    """bench/lexer_speed.cpp as built beside the modules on the path, if it is."""
    import importlib.util

    found = importlib.util.find_spec("tamsil")
    if found is None or found.origin is None:
        return None
    path = os.path.join(os.path.dirname(os.path.dirname(found.origin)), "lexer_speed")
    return path if os.access(path, os.X_OK) else None


def lexer_rows(binary: str, runs: int, sets: list[tuple[str, str, list[str]]]) -> list[list[str]]:
    rows = []
    for label, kind, paths in sets:
        progress(f"lexer only: {label} x{runs}")
        proc = subprocess.run([binary, kind, str(runs), *paths], capture_output=True, text=True, check=True)
        r = json.loads(proc.stdout)
        rows.append([label, f"{r['bytes'] / MB:.2f}", "tamsil" if kind == "dbc" else "ferrow", runs,
                     f"{r['tokens']:,}", fmt_time(r["lex"]), fmt_rate(r["bytes"], r["lex"]),
                     fmt_time(r["parse"]), fmt_rate(r["bytes"], r["parse"]), f"{r['lex'] / r['parse']:.0%}"])
    return rows


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description="tamsil/ferrow parse benchmark")
    parser.add_argument("--quick", action="store_true", help="small files: a smoke run of well under a minute")
    parser.add_argument("--repeat", type=int, help="N for best-of-N of tamsil/ferrow (default 5, quick 3)")
    parser.add_argument("--keep", metavar="DIR", help="write the generated files to DIR and keep them")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)

    if args.worker:
        print(json.dumps(worker(json.loads(args.worker))))
        return 0

    repeat = args.repeat or (3 if args.quick else 5)
    small, large = (int(0.2 * MB), 2 * MB) if args.quick else (5 * MB, 50 * MB)

    for kind in ("dbc", "ncf"):
        probe = run_worker({"op": "probe", "kind": kind, "text": generate.generate(kind, 20_000).decode("latin-1")})
        if not probe["ok"]:
            progress(f"{'tamsil' if kind == 'dbc' else 'ferrow'} is not ready: {probe['why']}")
            return 1
    peers = []
    notes = []
    for peer in ("cantools", "canmatrix"):
        probe = run_worker({"op": "peer-probe", "peer": peer})
        if probe["ok"]:
            peers.append(peer)
        else:
            notes.append(f"{peer} left out: {probe['why']}")

    started = time.perf_counter()
    with tempfile.TemporaryDirectory(prefix="tf-bench-") as tmp:
        folder = args.keep or tmp
        os.makedirs(folder, exist_ok=True)
        files = {}
        for kind in ("dbc", "ncf"):
            for size in (small, large):
                path = os.path.join(folder, f"{kind}-{size / MB:g}MB.{kind}")
                progress(f"generating {path}")
                files[(kind, size)] = (path, generate.write(kind, size, path))

        rows = []
        for kind in ("dbc", "ncf"):
            reader = "tamsil" if kind == "dbc" else "ferrow"
            own = {}
            for size in (small, large):
                path, actual = files[(kind, size)]
                name = os.path.basename(path)
                progress(f"{reader}: {name} x{repeat}")
                timing = run_worker({"op": "own-time", "kind": kind, "path": path, "repeat": repeat})
                rss = run_worker({"op": "own-rss", "kind": kind, "path": path})
                own[size] = timing
                linear = ""
                if size == large:
                    linear = (f"x{timing['parse'] / own[small]['parse']:.1f}, first x{timing['first'] / own[small]['first']:.1f}"
                              f" (size x{actual / files[(kind, small)][1]:.1f})")
                rows.append([name, f"{actual / MB:.2f}", reader, repeat, fmt_time(timing["parse"]),
                             fmt_rate(actual, timing["parse"]), fmt_time(timing["load"]), fmt_time(timing["total"]),
                             fmt_rate(actual, timing["total"]), fmt_mb(rss["growth"]), f"{rss['growth'] / actual:.1f}x",
                             "", linear, timing["diagnostics"]])
                what = ", ".join(f"{v:,} {k}" for k, v in timing.items() if k in ("messages", "nodes", "frames", "signals"))
                notes.append(f"{name}: {what}; the first parse() took {fmt_time(timing['first'])} and "
                             f"{timing['faults']:,} page faults ({timing['faults'] / (actual / MB):,.0f} per MB)")
                if timing["diagnostics"]:
                    notes.append(f"  diagnostics on {name}: {timing['first_diagnostics']}")
                if size == small and kind == "dbc":
                    for peer in peers:
                        progress(f"{peer}: {name} x1")
                        p = run_worker({"op": "peer", "peer": peer, "path": path})
                        ratio = f"{p['load'] / timing['load']:.0f}x / {p['total'] / timing['total']:.0f}x"
                        rows.append([name, f"{actual / MB:.2f}", peer, 1, "-", "-", fmt_time(p["load"]),
                                     fmt_time(p["total"]), fmt_rate(actual, p["total"]), fmt_mb(p["growth"]),
                                     f"{p['growth'] / actual:.1f}x", ratio, "", "-"])
                        if p["complaints"]:
                            notes.append(f"  {peer} complained about {p['complaints']} lines of {name}")

        corpus = os.path.join(HERE, "..", "..", "shared", "corpus", "opendbc")
        paths = sorted(os.path.join(folder, n) for folder, _, names in os.walk(corpus) for n in names if n.endswith(".dbc"))
        if paths and not args.quick:
            size = sum(os.path.getsize(p) for p in paths)
            progress(f"tamsil: {len(paths)} files of opendbc x{repeat}")
            timing = run_worker({"op": "corpus-time", "paths": paths, "repeat": repeat})
            rss = run_worker({"op": "corpus-rss", "paths": paths})
            rows.append([f"opendbc ({len(paths)} files)", f"{size / MB:.2f}", "tamsil", repeat, fmt_time(timing["parse"]),
                         fmt_rate(size, timing["parse"]), fmt_time(timing["load"]), fmt_time(timing["total"]),
                         fmt_rate(size, timing["total"]), fmt_mb(rss["growth"]), f"{rss['growth'] / size:.1f}x", "", "",
                         timing["diagnostics"]])
        elif not paths:
            notes.append("opendbc row left out: no ../shared/corpus/opendbc beside the work tree")
        else:
            notes.append("opendbc row left out: --quick")

        lexer_table = ""
        binary = lexer_speed_binary()
        if binary is None:
            notes.append("lexer-only timing left out: bench/lexer_speed is not built beside the modules")
        else:
            sets = []
            corpus = os.path.join(HERE, "..", "..", "shared", "corpus", "opendbc")
            real = sorted(os.path.join(folder, name) for folder, _, names in os.walk(corpus)
                          for name in names if name.endswith(".dbc"))
            if real:
                sets.append((f"opendbc ({len(real)} files)", "dbc", real))
            else:
                notes.append("lexer only: the opendbc corpus is not beside the work tree; left out")
            for kind in ("dbc", "ncf"):
                sets.append((os.path.basename(files[(kind, small)][0]), kind, [files[(kind, small)][0]]))
            lexer_table = table(lexer_rows(binary, 4 * repeat, sets),
                                ["file", "MB", "reader", "N", "tokens", "lexer", "MB/s", "parse()", "MB/s",
                                 "lexer/parse"])

    header = ["file", "MB", "reader", "N", "parse()", "MB/s", "load", "load+read", "MB/s", "peak RSS", "RSS/file",
              "vs ours", "x vs small", "diag"]
    print(table(rows, header))
    print()
    print(f"N = best of {repeat} runs for tamsil/ferrow; peers (cantools.database.load_file, "
          f"canmatrix.formats.loadp_flat) load once (N=1), on the small DBC file only; no peer reads NCF.")
    print("parse() = parse() alone; load = constructor (reads the file) + parse(), or the peer's load; "
          "load+read = load, then read every signal's fields from Python.")
    print("MB = 1,000,000 bytes. vs ours = peer time / tamsil time (load / load+read). "
          "peak RSS = peak resident growth during constructor + parse() (peer: load) in a fresh process.")
    if lexer_table:
        print()
        print("Lexer only, natively (bench/lexer_speed, no Python): the files cut into tokens up to the end, beside "
              "parse() of the same files; best of N in thread CPU time, constructors not timed.")
        print(lexer_table)
        print()
    for note in notes:
        print(note)
    load = ", ".join(f"{x:.1f}" for x in os.getloadavg())
    print(f"machine: {os.cpu_count()} cores, shared; load average at the end {load}; "
          f"total {time.perf_counter() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
