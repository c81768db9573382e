"""Extended multiplexing: the SG_MUL_VAL_ statements of a DBC file, read from its text.

    SG_MUL_VAL_ <message id> <signal> <switch> <from>-<to>[, <from>-<to>...] ;

names the switch (a multiplexer signal of the message) whose values select the signal, as ranges.
A range is written as the reader cuts numbers: "8-16" is the integers 8 and -16, "8 - 16" the
integer 8, a minus and 16.
"""

from __future__ import annotations

import re
from collections.abc import Iterator, Mapping, Sequence
from dataclasses import dataclass
from typing import Final

from ._statements import KEYWORDS, Statement, StatementIndex, Token

__all__ = [
    "MAX_TOTAL_VALUES",
    "MAX_VALUES",
    "Chosen",
    "Selection",
    "choose",
    "SEVERAL_RANGES_REPORT",
    "for_reader",
    "mark_value",
    "may_have",
    "read",
    "select",
]

MAX_VALUES: Final = 65536
"""The most switch values kept for one signal (a 16-bit switch has as many): a range of billions
would otherwise fill the memory."""
MAX_TOTAL_VALUES: Final = 2**20
"""The most switch values kept for all the signals of a file together."""

INT64: Final = range(-(2**63), 2**63)

_KEYWORD: Final = b"SG_MUL_VAL_"
_STATEMENT: Final = re.compile(rb"SG_MUL_VAL_[ \t\r\n]*+(?![A-Za-z_]|\Z)")
"""Where a statement may stand. NS_ lists the keyword too, followed by the next symbol's name."""


@dataclass(frozen=True, slots=True)
class Selection:
    """One SG_MUL_VAL_ statement as read: the signal, its switch and the ranges of switch values
    that select it. `problem` says what could not be read (the fields after it are missing)."""

    statement: Statement
    message_id: int | None
    signal: str | None
    switch: str | None
    ranges: tuple[tuple[int, int], ...]
    problem: str | None

    def values(self, limit: int = MAX_VALUES) -> tuple[list[int], bool]:
        """Every value the ranges hold, sorted, the first `limit` of them, and whether some were
        left out for that limit. The ranges are merged first, so that each value costs once."""
        merged: list[tuple[int, int]] = []
        for first, last in sorted(pair for pair in self.ranges if pair[0] <= pair[1]):
            if merged and first <= merged[-1][1] + 1:
                merged[-1] = (merged[-1][0], max(merged[-1][1], last))
            else:
                merged.append((first, last))
        chosen: list[int] = []
        for first, last in merged:
            room = limit - len(chosen)
            chosen.extend(range(first, min(last, first + room - 1) + 1))
            if last - first + 1 > room:
                return chosen, True
        return chosen, False


@dataclass(frozen=True, slots=True)
class Chosen:
    """The statement that holds for a signal (the last of those naming it) and the values kept."""

    selection: Selection
    switch: str
    values: list[int]
    cut: bool
    """True when values were left out, for MAX_VALUES or MAX_TOTAL_VALUES."""


def choose(selections: list[Selection]) -> dict[int, dict[str, Chosen]]:
    """For each message id as written and signal name, the statement that holds and its values, in
    file order while MAX_TOTAL_VALUES last. Statements whose message, signal or switch could not be
    read count for nothing."""
    holding: dict[tuple[int, str], tuple[Selection, str]] = {}
    for selection in selections:
        message_id, signal, switch = selection.message_id, selection.signal, selection.switch
        if message_id is not None and signal is not None and switch is not None:
            holding.pop((message_id, signal), None)  # the last counts, in its place
            holding[(message_id, signal)] = (selection, switch)
    chosen: dict[int, dict[str, Chosen]] = {}
    room = MAX_TOTAL_VALUES
    for (message_id, signal), (selection, switch) in holding.items():
        values, cut = selection.values(min(MAX_VALUES, room))
        room -= len(values)
        chosen.setdefault(message_id, {})[signal] = Chosen(selection, switch, values, cut)
    return chosen


def mark_value(mark: str) -> int | None:
    """The switch value a signal's mark gives (m3, m3M), or None."""
    number = mark[1:].removesuffix("M")
    return int(number) if mark.startswith("m") and number.isdigit() else None


def select(
    marks: Sequence[tuple[str, str]], chosen: Mapping[str, Chosen]
) -> list[tuple[list[int] | None, str | None]]:
    """The switch values and the switch (as the file names it) that select each signal of a
    message, of the (name, mark) of its signals in order and the statements that hold for them:
    a signal's SG_MUL_VAL_ statement where the file has one (for the first signal of its name,
    the one the statement names as lookups find it); otherwise the value of its mark (m3) and the
    message's switch, the first signal marked M (None without one)."""
    switch = next((name for name, mark in marks if mark == "M"), None)
    found: list[tuple[list[int] | None, str | None]] = []
    given: set[str] = set()
    for name, mark in marks:
        statement = chosen.get(name) if chosen and name not in given else None
        if statement is not None:
            given.add(name)
            found.append((statement.values, statement.switch))
        else:
            value = mark_value(mark)
            found.append((None, None) if value is None else ([value], switch))
    return found


def may_have(text: bytes) -> bool:
    """False when the text surely holds no SG_MUL_VAL_ statement (a quick look, no index)."""
    return next(_places(text), None) is not None


def _places(text: bytes) -> Iterator[int]:
    """Where the keyword stands followed as a statement's keyword is (not as NS_ lists it, before
    the next symbol's name). A search for the keyword's bytes runs far faster than one for the
    pattern: most files have the keyword once, in NS_."""
    at = text.find(_KEYWORD)
    while at >= 0:
        if _STATEMENT.match(text, at):
            yield at
        at = text.find(_KEYWORD, at + len(_KEYWORD))


_BLANKS: Final = rb"[ \t\r\n]"
_RANGE: Final = rb"-?\d+%(b)s*-%(b)s*-?\d+" % {b"b": _BLANKS}
_SEVERAL_RANGES: Final = re.compile(
    rb"SG_MUL_VAL_%(b)s+\d+%(b)s+(?P<signal>[A-Za-z_]\w*)%(b)s+(?P<switch>[A-Za-z_]\w*)%(b)s+%(range)s"
    rb"(?P<more>(?:%(b)s*,%(b)s*%(range)s)+)%(b)s*;" % {b"b": _BLANKS, b"range": _RANGE}
)
"""An SG_MUL_VAL_ statement of several ranges, written plainly: no comment inside, numbers as the
reader cuts them into ranges."""

_TO_KEYWORD: Final = re.compile(
    rb"""
    (?: [^"/S]++
      | "[^"\\\n]*+(?:(?:\\.|\n)[^"\\\n]*+)*+(?:"|\\?\Z)
      | //[^\n]*+
      | /\*(?:[^*]++|\*(?!/))*+(?:\*/|\Z)
      | /
      | S(?!G_MUL_VAL_)
    )*+
    """,
    re.DOTALL | re.VERBOSE,
)
"""Everything up to the next SG_MUL_VAL_ outside strings and comments (cut as the reader cuts
them, so that nothing inside one is taken for a statement), in one match."""

_BLANKED: Final = bytes(b if b in b"\r\n" else 0x20 for b in range(256))
"""A byte as a blank of the same width: spaces, line ends kept (a carriage return takes no column)."""


SEVERAL_RANGES_REPORT: Final = "Expected ';' after SG_MUL_VAL_ (got ',')"
"""What the reader reports of the first SG_MUL_VAL_ statement of several ranges it meets."""


def for_reader(text: bytes) -> bytes:
    """The text the DBC reader gets: the ranges after the first of each SG_MUL_VAL_ statement of
    several ranges blanked, byte for byte.

    The reader takes one range per statement and reports the comma of a second one, then passes
    over the statements that follow up to one of another kind (BA_REL_ among them are lost).
    busdb reads those statements itself; with their further ranges blanked the reader reads them
    without a word, while every other byte, line and column stays where it was, and a statement
    busdb cannot read is left for the reader to report."""
    blanked: bytearray | None = None
    at = 0
    size = len(text)
    while True:
        skipped = _TO_KEYWORD.match(text, at)
        at = skipped.end() if skipped else at
        if at >= size:
            break
        statement = None if at and (text[at - 1 : at].isalnum() or text[at - 1] == 0x5F) else _SEVERAL_RANGES.match(text, at)
        if statement is None or statement["signal"] in KEYWORDS or statement["switch"] in KEYWORDS:
            at += len(_KEYWORD)
            continue
        start, end = statement.span("more")
        if blanked is None:
            blanked = bytearray(text)
        blanked[start:end] = text[start:end].translate(_BLANKED)
        at = statement.end()
    return text if blanked is None else bytes(blanked)


def read(index: StatementIndex) -> list[Selection]:
    """Every SG_MUL_VAL_ statement of the text, in file order, also those in a stretch the reader
    skipped (it keeps none of them, and the file means them all)."""
    return [_selection(statement, index.tokens(statement)) for statement in index.all(b"SG_MUL_VAL_")]


def _selection(statement: Statement, tokens: list[Token]) -> Selection:
    if not _is(tokens, 1, "int"):
        return Selection(statement, None, None, None, (), _expected("a message id", tokens, 1))
    message_id = int(tokens[1].text)
    if not _is(tokens, 2, "word"):
        return Selection(statement, message_id, None, None, (), _expected("a signal name", tokens, 2))
    signal = _name(tokens[2])
    if not _is(tokens, 3, "word"):
        return Selection(statement, message_id, signal, None, (), _expected("a switch name", tokens, 3))
    ranges, problem = _ranges(tokens, 4)
    return Selection(statement, message_id, signal, _name(tokens[3]), tuple(ranges), problem)


def _is(tokens: list[Token], at: int, kind: str) -> bool:
    return at < len(tokens) and tokens[at].kind == kind


def _name(token: Token) -> str:
    return token.text.decode("utf-8", "backslashreplace")


def _ranges(tokens: list[Token], at: int) -> tuple[list[tuple[int, int]], str | None]:
    """The ranges from tokens[at] on, up to the ';'."""
    ranges: list[tuple[int, int]] = []
    while True:
        if at >= len(tokens) or tokens[at].kind != "int":
            return ranges, _expected("a range such as 8-8", tokens, at)
        first = int(tokens[at].text)
        at += 1
        if at < len(tokens) and tokens[at].kind == "int" and tokens[at].text.startswith(b"-"):
            last = -int(tokens[at].text)  # "8-16": the second number carries the minus
            at += 1
        elif at + 1 < len(tokens) and tokens[at] == Token("other", b"-") and tokens[at + 1].kind == "int":
            last = int(tokens[at + 1].text)
            at += 2
        else:
            return ranges, _expected("a range such as 8-8", tokens, at - 1)
        ranges.append((first, last))
        if at < len(tokens) and tokens[at] == Token("other", b","):
            at += 1
            continue
        if at >= len(tokens) or tokens[at] == Token("other", b";"):
            return ranges, None
        return ranges, _expected("',' or ';' after a range", tokens, at)


def _expected(what: str, tokens: list[Token], at: int) -> str:
    found = "the end of the statement" if at >= len(tokens) else repr(_name(tokens[at]))
    return f"expected {what}, found {found}"
