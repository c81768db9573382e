"""The DBC commands of `busdb` that compare and write files: `diff` and `format`.

    busdb diff OLD NEW
    busdb format [--check] FILE...

`diff` prints the semantic differences of two DBC files one per line (`~ EngineData.EngineSpeed:
scale 0.25 -> 0.125`, `+ message Foo`, `- signal Bar.Baz`) and exits 0 when they are the same, 1
when they differ, 2 when a file cannot be read. `format` rewrites each file in the canonical form
Database.to_dbc writes (the same content, in the file's order, encoding, line ends and byte order
mark); with `--check` it writes nothing and exits 1 when a file would change. A file with
diagnostics is not formatted (what the reader skipped would be lost): it counts as one that
cannot be read.
"""

from __future__ import annotations

import argparse
import sys
from typing import Any

from ._source import BOM, write_file
from .cli import FAILED, FOUND, OK, PROGRAM, _encoding_option, _error, _Failure, _load_dbc, _shown
from ._diff import diff

__all__ = ["add_commands"]


def add_commands(commands: Any) -> None:
    """Adds `diff` and `format` to the `busdb` command's subparsers."""
    compare = commands.add_parser(
        "diff",
        help="print the differences between two DBC files",
        description="Print what changed from OLD to NEW, one change per line: '+ message Foo', '- signal Bar.Baz',"
        " '~ EngineData.EngineSpeed: scale 0.25 -> 0.125'. Messages are matched by name, then by frame id.",
        epilog="Exit status: 0 the same, 1 different, 2 a file could not be read.",
    )
    compare.add_argument("old", metavar="OLD", help="a .dbc file")
    compare.add_argument("new", metavar="NEW", help="a .dbc file")
    _encoding_option(compare)
    compare.set_defaults(run=_diff)

    rewrite = commands.add_parser(
        "format",
        help="rewrite DBC files in busdb's canonical form",
        description="Rewrite each file as busdb writes it: the same content, statements in CANdb++'s order, numbers"
        " in their shortest form. The file keeps its encoding, line ends and byte order mark. A file with"
        " diagnostics is left as it is.",
        epilog="Exit status: 0 done (or, with --check, nothing to change), 1 with --check a file would change,"
        " 2 a file could not be read or has diagnostics.",
    )
    rewrite.add_argument("files", nargs="+", metavar="FILE", help="a .dbc file")
    rewrite.add_argument("--check", action="store_true", help="write nothing; exit 1 when a file would change")
    _encoding_option(rewrite)
    rewrite.set_defaults(run=_format)




def _diff(arguments: argparse.Namespace) -> int:
    old = _load_dbc(arguments.old, arguments.encoding)
    new = _load_dbc(arguments.new, arguments.encoding)
    changes = diff(old, new)
    for change in changes:
        print(change)
    return FOUND if changes else OK


def _format(arguments: argparse.Namespace) -> int:
    status = OK
    changed = unchanged = 0
    for path in arguments.files:
        try:
            different = _format_file(path, arguments.encoding, write=not arguments.check)
        except _Failure as failure:
            _error(str(failure))
            status = FAILED
            continue
        if different:
            changed += 1
            print(f"{'would reformat' if arguments.check else 'reformatted'} {_shown(path)}")
            if arguments.check and status == OK:
                status = FOUND
        else:
            unchanged += 1
    sys.stdout.flush()
    verb = "would be reformatted" if arguments.check else "reformatted"
    print(f"{PROGRAM}: {changed} file{'s' * (changed != 1)} {verb}, {unchanged} unchanged", file=sys.stderr)
    return status


def _format_file(path: str, encoding: str | None, *, write: bool) -> bool:
    """Whether the file's canonical form differs from it; writes it when asked."""
    db = _load_dbc(path, encoding)
    name = _shown(path)
    if db.diagnostics:
        count = len(db.diagnostics)
        raise _Failure(f"{name} has {count} diagnostic{'s' * (count != 1)} and is left as it is (busdb check {name})")
    original = db._source.original
    assert isinstance(original, bytes)
    text = db.to_dbc()
    if b"\r\n" in original[: original.find(b"\n") + 1]:
        text = text.replace("\n", "\r\n")
    try:
        data = (BOM if original.startswith(BOM) else b"") + text.encode(db.encoding)
    except UnicodeEncodeError as error:
        raise _Failure(f"{name}: {error.object[error.start : error.end]!r} cannot be written in {db.encoding}") from None
    if data == original:
        return False
    if write:
        try:
            write_file(path, data)
        except OSError as error:
            raise _Failure(f"cannot write {name}: {error.strerror or error}") from None
    return True
