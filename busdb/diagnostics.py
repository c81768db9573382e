"""What busdb reports about a file: the readers' diagnostics and the problems its checks find."""

from __future__ import annotations

from dataclasses import dataclass
from typing import TYPE_CHECKING, Final, Protocol, SupportsInt

from ._source import Source, escaped, undo_latin1

if TYPE_CHECKING:
    from collections.abc import Iterable

__all__ = ["Diagnostic", "Problem"]


@dataclass(frozen=True, slots=True)
class Diagnostic:
    """One problem the reader found in the file: where it is and what it is.

    `line` and `column` are 1-based; columns count the file's bytes (a
    carriage return counts none), as the readers do. `message` is always
    readable text: bytes of the file that are not UTF-8 show as \\xNN.
    In a binary file (a BLF log) there are no lines: `line` and `column` are
    0 and `offset` is the position in bytes from the start of the file.
    """

    file: str
    line: int
    column: int
    message: str
    severity: str = "error"
    """"error", "warning" or "info"; the readers report everything as "error"."""
    offset: int | None = None
    """The byte offset in a binary file; None in a text file."""

    def __str__(self) -> str:
        """`file:line:column: severity: message` (`file: byte N: ...` in a binary file), on one line."""
        if self.offset is not None:
            where = f"{self.file}: byte {self.offset}"
        else:
            where = f"{self.file}:{self.line}:{self.column}"
        return f"{where}: {self.severity}: {one_line(self.message)}"


@dataclass(frozen=True, slots=True)
class Problem:
    """Something a CAN or LIN tool would refuse that the reader accepts.

    `kind` names the check ("signal-overlap", "unknown-node", ...), `message`
    says what is wrong in words, `subject` is the object concerned (a
    Message, a Signal, a Node, a Frame, ...), or the reader's record of the
    statement that names something that does not exist. `line` and `column`
    are those of the statement behind the problem, counted as for
    diagnostics; None where it cannot be placed.
    """

    kind: str
    message: str
    subject: object = None
    line: int | None = None
    column: int | None = None

    def __str__(self) -> str:
        """`[kind] message`."""
        return f"[{self.kind}] {self.message}"


_CONTROLS: Final = {code: f"\\x{code:02x}" for code in [*range(0x20), *range(0x7F, 0xA0)] if code != 0x09} | {
    0x0A: "\\n",
    0x0D: "\\r",
}


def one_line(text: str) -> str:
    """The text with line breaks and other control characters escaped
    (\\n, \\r, \\xNN), so that it prints on one line as it is."""
    return text.translate(_CONTROLS)


class _ReaderDiagnostic(Protocol):
    # What tamsil.Diagnostic and ferrow.Diagnostic have in common.
    @property
    def severity(self) -> SupportsInt: ...
    @property
    def line(self) -> int: ...
    @property
    def column(self) -> int: ...
    @property
    def message(self) -> str: ...


_SEVERITIES = {0: "error", 1: "warning", 2: "info"}


def convert(
    found: Iterable[_ReaderDiagnostic],
    source: Source,
    *,
    latin1: bool,
    reader_positions: list[tuple[int, int]] | None = None,
) -> list[Diagnostic]:
    """The reader's diagnostics, placed in the file as read and made readable.

    `latin1` undoes the re-encoding ferrow applies to string literals, which
    its messages quote. `reader_positions`, when given, receives the line and
    column of each diagnostic as the reader counted them (in the text it got)."""
    result = []
    for diagnostic in found:
        line = diagnostic.line
        if reader_positions is not None:
            reader_positions.append((line, diagnostic.column))
        try:
            message = diagnostic.message
        except UnicodeDecodeError as error:
            message = _stray_bytes(error, source.original_bytes(line, diagnostic.column))
        else:
            if latin1:
                message = undo_latin1(message)
        severity = _SEVERITIES.get(int(diagnostic.severity), "error")
        result.append(Diagnostic(source.filename, line, source.column(line, diagnostic.column), message, severity))
    return result


def _stray_bytes(error: UnicodeDecodeError, original: bytes | None) -> str:
    """A message that quotes a stray byte of the text the reader got, which is
    not UTF-8 on its own, with that byte shown as \\xNN. When the reader got the
    file's text converted to UTF-8, the file's own bytes of the character are
    shown instead of the converted ones."""
    if original is None:
        return escaped(error)
    raw = bytes(error.object)
    shown = "".join(f"\\x{byte:02x}" for byte in original)
    parts = []
    while raw:
        try:
            parts.append(raw.decode("utf-8"))
            break
        except UnicodeDecodeError as bad:
            parts.append(raw[: bad.start].decode("utf-8") + shown)
            raw = raw[bad.end :]
    return "".join(parts)
