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

__all__ = ["MAX_VALUES", "Selection", "read", "may_have"]

MAX_VALUES: Final = 65536
"""The most switch values kept for one signal (a 16-bit switch has as many): a range of billions
would otherwise fill the memory."""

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

    def values(self) -> tuple[list[int], bool]:
        """Every value the ranges hold, sorted, at most MAX_VALUES of them, and whether some were
        left out for that limit."""
        chosen: set[int] = set()
        for first, last in self.ranges:
            room = MAX_VALUES - len(chosen)
            if last - first + 1 > room:
                chosen.update(range(first, first + room))
                return sorted(chosen), True
            chosen.update(range(first, last + 1))
        return sorted(chosen), False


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
