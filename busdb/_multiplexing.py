"""Extended multiplexing: the SG_MUL_VAL_ statements of a DBC file, read from its text.

    SG_MUL_VAL_ <message id> <signal> <switch> <from>-<to>[, <from>-<to>...] ;

names the switch (a multiplexer signal of the message) whose values select the signal, as ranges.
A range is written as the reader cuts numbers: "8-16" is the integers 8 and -16, "8 - 16" the
integer 8, a minus and 16.
"""

from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Final

from ._statements import Statement, StatementIndex, Token

__all__ = ["MAX_TOTAL_VALUES", "MAX_VALUES", "Chosen", "Selection", "choose", "may_have", "read"]

MAX_VALUES: Final = 65536
"""The most switch values kept for one signal (a 16-bit switch has as many): a range of billions
would otherwise fill the memory."""
MAX_TOTAL_VALUES: Final = 2**20
"""The most switch values kept for all the signals of a file together."""

INT64: Final = range(-(2**63), 2**63)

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


def may_have(text: bytes) -> bool:
    """False when the text surely holds no SG_MUL_VAL_ statement (a quick look, no index)."""
    return _STATEMENT.search(text) is not None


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
