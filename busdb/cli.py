"""The busdb command line: check DBC and NCF files, or show what one holds.

    busdb check [--errors-only] [--select KIND] [--ignore KIND] [--encoding ENC] FILE...
    busdb dump [--wide] [--encoding ENC] FILE
    busdb diff OLD NEW                     (see busdb._dbc_commands)
    busdb format [--check] FILE...
    busdb decode --db DB [LOG...]          (see busdb._log_commands)
    busdb convert --db DB LOG... -o DIR
    busdb plot --db DB LOG PATTERN...      (see busdb._plot_command)
    busdb --version

`check` prints the reader's diagnostics as `file:line:column: error: message`,
then the problems of the checks as `file:line:column: warning: [kind] message`,
then, on standard error, a count of each. It exits with 0 when nothing was
found, 1 when anything was, 2 when a file could not be read. `dump` shows a
file's contents, and its diagnostics on standard error (exit status 1 when
there are any). A failure is one line on standard error, never a traceback.
"""

from __future__ import annotations

import argparse
import os
import shutil
import sys
from collections import Counter
from collections.abc import Sequence
from typing import NoReturn, TextIO

from . import __version__, dbc_checks, ncf_checks
from ._loading import load_file
from ._source import text_encoding
from .dbc import Database, Message
from .diagnostics import Diagnostic, one_line
from .ncf import Node, NodeCapabilityFile

__all__ = ["main"]

PROGRAM = "busdb"
OK, FOUND, FAILED = 0, 1, 2
KINDS = sorted({*dbc_checks.KINDS, *ncf_checks.KINDS})
SHOWN_DIAGNOSTICS = 10
"""How many of a file's diagnostics `dump` shows."""


class _Failure(Exception):
    """A failure the user can act on, shown as one line."""


def main(argv: Sequence[str] | None = None) -> int:
    """Runs the command line with these arguments (default: sys.argv[1:]) and
    returns the exit status."""
    # Text of any code page must reach any terminal.
    for stream in (sys.stdout, sys.stderr):
        if hasattr(stream, "reconfigure"):
            stream.reconfigure(errors="backslashreplace")
    arguments = _parser().parse_args(argv)
    if sys.stdout is None:  # started with its standard output closed (`busdb dump x >&-`)
        _error("standard output is closed")
        return FAILED
    try:
        status: int = arguments.run(arguments)
        sys.stdout.flush()
        return status
    except _Failure as failure:
        _error(str(failure))
    except BrokenPipeError:
        # The reader of the output went away (`busdb dump x.dbc | head`): stop
        # quietly, with the status of a process ended by SIGPIPE, and keep the
        # interpreter's last flush from failing again.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 128 + 13
    except KeyboardInterrupt:
        return 130
    except Exception as unexpected:  # noqa: BLE001 - one line, never a traceback
        _error(f"{type(unexpected).__name__}: {unexpected}")
    return FAILED


def _error(message: str) -> None:
    if sys.stderr is not None:
        print(f"{PROGRAM}: error: {message}", file=sys.stderr)


class _Parser(argparse.ArgumentParser):
    """Reports a wrong command line in one line; --help shows the usage."""

    def error(self, message: str) -> NoReturn:
        self.exit(FAILED, f"{self.prog}: error: {message} (see {self.prog} --help)\n")


def _parser() -> argparse.ArgumentParser:
    parser = _Parser(
        prog=PROGRAM,
        description=(
            "Check, show, compare and rewrite DBC (CAN) and NCF (LIN) files;"
            " decode, convert and plot CAN logs with a DBC file."
        ),
        epilog="Run 'busdb COMMAND --help' for the options of a command.",
    )
    parser.add_argument("--version", action="version", version=f"{PROGRAM} {__version__}")
    commands = parser.add_subparsers(title="commands", metavar="COMMAND", required=True)

    check = commands.add_parser(
        "check",
        help="report what the reader and the checks find",
        description="Print the reader's diagnostics (file:line:column: error: message), then the problems a CAN or"
        " LIN tool would refuse (file:line:column: warning: [kind] message), then a count of each kind on"
        " standard error.",
        epilog=f"Exit status: 0 nothing found, 1 something found, 2 a file could not be read. Kinds: {', '.join(KINDS)}.",
    )
    check.add_argument("files", nargs="+", metavar="FILE", help="a .dbc or .ncf file (others by their content)")
    check.add_argument("--errors-only", action="store_true", help="report only the reader's diagnostics")
    check.add_argument(
        "--select", action="append", type=_kinds, metavar="KIND", help="report only problems of these kinds (KIND,...)"
    )
    check.add_argument(
        "--ignore", action="append", type=_kinds, metavar="KIND", help="leave problems of these kinds out (KIND,...)"
    )
    _encoding_option(check)
    check.set_defaults(run=_check)

    dump = commands.add_parser(
        "dump",
        help="show the messages and signals of a DBC file, the nodes and frames of an NCF file",
        description="Show a DBC file's messages (frame id, format, length, senders) with a table of their signals,"
        " or an NCF file's nodes with their frames and signals; its diagnostics on standard error.",
        epilog="Exit status: 0 a file without diagnostics, 1 with some, 2 a file that could not be read.",
    )
    dump.add_argument("file", metavar="FILE", help="a .dbc or .ncf file (others by their content)")
    dump.add_argument("--wide", action="store_true", help="show every value name (cut to the terminal's width otherwise)")
    _encoding_option(dump)
    dump.set_defaults(run=_dump)

    from ._dbc_commands import add_commands as add_dbc_commands  # they import this module
    from ._log_commands import add_commands
    from ._plot_command import add_command

    add_dbc_commands(commands)
    add_commands(commands)
    add_command(commands)
    return parser


def _kinds(text: str) -> list[str]:
    kinds = [kind.strip() for kind in text.split(",") if kind.strip()]
    unknown = [kind for kind in kinds if kind not in KINDS]
    if unknown or not kinds:
        raise argparse.ArgumentTypeError(f"unknown kind {', '.join(map(repr, unknown)) or repr(text)} (kinds: {', '.join(KINDS)})")
    return kinds


def _database_option(parser: argparse.ArgumentParser) -> None:
    """--db, the DBC file of the commands that decode logs."""
    parser.add_argument("--db", required=True, metavar="DB", help="the DBC file")


def _encoding_option(parser: argparse.ArgumentParser) -> None:
    parser.add_argument(
        "--encoding",
        metavar="ENCODING",
        type=_encoding,
        help="read the files in this encoding (default: UTF-8 when valid, otherwise Windows-1252)",
    )


def _encoding(name: str) -> str:
    try:
        return text_encoding(name)
    except LookupError as error:
        message = str(error) if "text encoding" in str(error) else f"unknown encoding {name!r}"
        raise argparse.ArgumentTypeError(message) from None


def _shown(path: str) -> str:
    """A file name as printed: bytes that are not text shown as \\xNN."""
    return os.fsencode(path).decode("utf-8", "backslashreplace")


def _load(path: str, encoding: str | None) -> Database | NodeCapabilityFile:
    try:
        return load_file(path, encoding=encoding)
    except OSError as error:
        raise _Failure(f"cannot read {_shown(path)}: {error.strerror or error}") from None
    except UnicodeDecodeError as error:
        raise _Failure(f"{_shown(path)} is not {encoding} text: {error.reason} at byte {error.start}") from None


def _load_dbc(path: str, encoding: str | None) -> Database:
    """_load() of a file that must be a DBC file."""
    loaded = _load(path, encoding)
    if not isinstance(loaded, Database):
        raise _Failure(f"{_shown(path)} is not a DBC file")
    return loaded


# check


def _check(arguments: argparse.Namespace) -> int:
    status = OK
    selected = {kind for kinds in arguments.select for kind in kinds} if arguments.select else set(KINDS)
    selected -= {kind for kinds in arguments.ignore or () for kind in kinds}
    if arguments.errors_only:
        selected.clear()
    counts: Counter[str] = Counter()
    for path in arguments.files:
        try:
            found = _check_file(path, arguments.encoding, selected, sys.stdout)
        except _Failure as failure:
            _error(str(failure))
            status = FAILED
            continue
        counts += found
        if found and status == OK:
            status = FOUND
    if counts:
        sys.stdout.flush()
        print(f"{PROGRAM}: {_counted(counts)}", file=sys.stderr)
    return status


def _counted(counts: Counter[str]) -> str:
    """"2 errors, 3 warnings (unknown-node 2, signal-overlap 1)"."""
    errors = counts.pop("error", 0)
    warnings = sum(counts.values())
    parts = [f"{errors} error{'s' * (errors != 1)}"] if errors else []
    if warnings:
        kinds = ", ".join(f"{kind} {count}" for kind, count in counts.most_common())
        parts.append(f"{warnings} warning{'s' * (warnings != 1)} ({kinds})")
    return ", ".join(parts)


def _check_file(path: str, encoding: str | None, kinds: set[str], out: TextIO) -> Counter[str]:
    """Prints what was found in one file; the count of its diagnostics ("error") and of each kind of problem."""
    loaded = _load(path, encoding)
    name = _shown(path)
    for diagnostic in loaded.diagnostics:
        print(_diagnostic_line(name, diagnostic), file=out)
    problems = [problem for problem in loaded.check() if problem.kind in kinds] if kinds else []
    for problem in problems:
        place = f"{problem.line}:{problem.column}:" if problem.line is not None else ""
        print(f"{name}:{place} warning: [{problem.kind}] {one_line(problem.message)}", file=out)
    found = Counter(problem.kind for problem in problems)
    if loaded.diagnostics:
        found["error"] = len(loaded.diagnostics)
    return found


def _diagnostic_line(name: str, diagnostic: Diagnostic) -> str:
    message = one_line(diagnostic.message)
    return f"{name}:{diagnostic.line}:{diagnostic.column}: {diagnostic.severity}: {message}"


# dump


def _dump(arguments: argparse.Namespace) -> int:
    loaded = _load(arguments.file, arguments.encoding)
    name = _shown(arguments.file)
    width = None if arguments.wide else _terminal_width()
    lines = _dump_dbc(name, loaded, width) if isinstance(loaded, Database) else _dump_ncf(name, loaded)
    for line in lines:
        print(line)
    if not loaded.diagnostics:
        return OK
    sys.stdout.flush()
    _report_diagnostics(name, loaded.diagnostics)
    return FOUND


def _report_diagnostics(name: str, diagnostics: list[Diagnostic]) -> None:
    count = len(diagnostics)
    shown = f"; the first {SHOWN_DIAGNOSTICS}" if count > SHOWN_DIAGNOSTICS else ""
    print(f"{PROGRAM}: {name}: {count} diagnostic{'s' * (count != 1)}{shown}:", file=sys.stderr)
    for diagnostic in diagnostics[:SHOWN_DIAGNOSTICS]:
        print(_diagnostic_line(name, diagnostic), file=sys.stderr)


def _terminal_width() -> int | None:
    """The width to fit: the terminal's (or COLUMNS), none when the output goes elsewhere."""
    if "COLUMNS" not in os.environ and not sys.stdout.isatty():
        return None
    return shutil.get_terminal_size().columns


def _table(rows: list[list[str]], indent: str, width: int | None = None) -> list[str]:
    """The rows in aligned columns; the last column cut to fit `width` (with "...")."""
    widths = [max(len(row[column]) for row in rows) for column in range(len(rows[0]))]
    lines = []
    for row in rows:
        line = indent + "  ".join(cell.ljust(size) for cell, size in zip(row, widths)).rstrip()
        if width is not None and len(line) > width:
            line = line[: max(width - 3, len(line) - len(row[-1]) + 1)] + "..."
        lines.append(line)
    return lines


def _number(value: float | None) -> str:
    """A number as short as it is exact: 0.25, 16383.75, 100 (not 100.0)."""
    if value is None:
        return "-"
    if float(value).is_integer() and abs(value) < 1e15:
        return str(int(value))
    return repr(value)


def _dump_dbc(name: str, db: Database, width: int | None) -> list[str]:
    lines = [f"{name}: DBC, version {db.version!r}, {len(db.messages)} messages, {len(db.nodes)} nodes"]
    if db.nodes:
        lines.append("nodes: " + ", ".join(node.name for node in db.nodes))
    for message in db.messages:
        lines.append("")
        lines += _dump_message(message, width)
    return lines


def _dump_message(message: Message, width: int | None) -> list[str]:
    kind = "extended" if message.is_extended_frame else "standard"
    senders = ", ".join(message.senders) or "-"
    cycle = f", every {message.cycle_time} ms" if message.cycle_time else ""
    heading = f"{message.frame_id:#x} {message.name}: {kind}, {message.length} bytes, from {senders}{cycle}"
    if not message.signals:
        return [heading]
    rows = [["signal", "start", "length", "order", "sign", "scale", "offset", "range", "unit", "receivers", "choices"]]
    for signal in message.signals:
        name = signal.name
        if signal.is_multiplexer:
            name += " (mux)"
        if signal.multiplexer_ids is not None:
            name += " [" + ",".join(map(str, signal.multiplexer_ids)) + "]"
        sign = "float" if signal.is_float else "signed" if signal.is_signed else "unsigned"
        span = "-" if signal.minimum is None else f"{_number(signal.minimum)}..{_number(signal.maximum)}"
        choices = ", ".join(f"{value}={text}" for value, text in (signal.choices or {}).items())
        order = "little" if signal.byte_order == "little_endian" else "big"
        receivers = ",".join(signal.receivers) or "-"
        rows.append(
            [name, str(signal.start), str(signal.length), order, sign, _number(signal.scale), _number(signal.offset),
             span, signal.unit or "-", receivers, choices or "-"]
        )  # fmt: skip
    return [heading, *_table(rows, "  ", width)]


def _dump_ncf(name: str, ncf: NodeCapabilityFile) -> list[str]:
    lines = [f"{name}: NCF, LIN language {ncf.language_version}, {len(ncf.nodes)} nodes"]
    for node in ncf.nodes:
        lines.append("")
        lines += _dump_node(node)
    return lines


def _bitrate(node: Node) -> str:
    rate = node.bitrate
    if rate.kind == "automatic":
        return f"automatic {_number(rate.minimum)}..{_number(rate.maximum)} kbit/s"
    if rate.kind == "select":
        return "select " + "/".join(_number(r) for r in rate.rates) + " kbit/s"
    return f"{_number(rate.value)} kbit/s"


def _dump_node(node: Node) -> list[str]:
    if isinstance(node.nads, range) and len(node.nads) > 1:
        nads = f"{node.nads[0]:#04x}..{node.nads[-1]:#04x}"
    else:
        nads = ", ".join(f"{nad:#04x}" for nad in node.nads)
    lines = [
        f"node {node.name}: LIN {node.protocol_version}, supplier {node.supplier:#06x}, function {node.function:#06x},"
        f" variant {node.variant}, {_bitrate(node)}, NAD {nads}"
    ]
    for frame in node.frames:
        period = ""
        if frame.min_period is not None or frame.max_period is not None:
            period = f", period {_number(frame.min_period)}..{_number(frame.max_period)} ms"
        lines.append(f"  {frame.direction} {frame.name}: {frame.length} bytes{period}")
        if frame.signals:
            rows = [["signal", "offset", "size", "init", "encoding"]]
            for signal in frame.signals:
                rows.append(
                    [signal.name, str(signal.offset), str(signal.size), str(signal.init_value),
                     signal.encoding_name or "-"]
                )  # fmt: skip
            lines += _table(rows, "    ")
    for encoding in node.encodings.values():
        parts = [f"{value.value}={value.text}" if value.text else str(value.value) for value in encoding.logical_values]
        parts += [
            f"{r.minimum}..{r.maximum} * {_number(r.scale)} + {_number(r.offset)}{' ' + r.text if r.text else ''}"
            for r in encoding.physical_ranges
        ]
        parts += ["bcd"] * encoding.is_bcd + ["ascii"] * encoding.is_ascii
        lines.append(f"  encoding {encoding.name}: {'; '.join(parts)}")
    return lines
