"""Checks DBC and NCF files and prints every problem the readers find, one per
line, as

    FILE:LINE:COLUMN: error: MESSAGE

    scripts/python examples/check.py [FILE.dbc | FILE.ncf ...]

The reader is chosen by the extension (.dbc or .ncf, in any case). Without a
file it checks the bundled examples. Exit status: 2 when a file cannot be
opened or has another extension (reported on standard error; the other files
are still checked), otherwise 1 when any problem was found, otherwise 0.
Columns count bytes, as the readers do.
"""

import os
import sys
from pathlib import Path

import ferrow
import tamsil

DATA = Path(__file__).resolve().parent / "data"
BUNDLED = [DATA / "vehicle.dbc", DATA / "body_node.ncf"]
READERS: dict[str, type[tamsil.DbcParser] | type[ferrow.NcfParser]] = {
    ".dbc": tamsil.DbcParser,
    ".ncf": ferrow.NcfParser,
}


def message_of(diagnostic: tamsil.Diagnostic | ferrow.Diagnostic) -> str:
    """The message on one line. A message that quotes a stray byte of the input
    is not UTF-8; the exception then carries the raw bytes."""
    try:
        message = diagnostic.message
    except UnicodeDecodeError as exc:
        message = exc.object.decode("utf-8", "backslashreplace")
    # A quoted string token may span lines.
    return message.replace("\r", "\\r").replace("\n", "\\n")


def check(path: str) -> int:
    """Prints the problems of one file; returns its exit status."""
    # A file name need not be UTF-8: the parser gets its bytes, the output
    # shows them escaped.
    name = os.fsencode(path)
    shown = name.decode("utf-8", "backslashreplace")
    reader = READERS.get(os.path.splitext(path)[1].lower())
    if reader is None:
        print(f"check.py: {shown}: not a .dbc or .ncf file", file=sys.stderr)
        return 2
    try:
        # The parser reads the file itself, so positions are those of its bytes.
        parser = reader(name)
    except RuntimeError:
        # "Cannot open file <name>"
        print(f"check.py: cannot open {shown}", file=sys.stderr)
        return 2
    parser.parse()
    problems = parser.get_diagnostics()
    for d in problems:
        print(f"{shown}:{d.line}:{d.column}: {d.severity.name.lower()}: {message_of(d)}")
    return 1 if problems else 0


def main(argv: list[str]) -> int:
    paths = argv or [str(p) for p in BUNDLED]
    return max(check(path) for path in paths)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
