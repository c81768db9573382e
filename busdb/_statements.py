"""Where each statement of a DBC file lies, found in the text the reader got.

The reader's records hold no positions, and it reads SG_MUL_VAL_ without keeping it; both are
found here, in the same text, cut into tokens by the reader's rules: words (a keyword is a word of
its list), decimal numbers ("8-8" is the integers 8 and -8), strings with their escapes, both kinds
of comment. Nothing here is parsed beyond what the reader's top level decides: a statement starts
at its keyword, except where a statement holds a keyword of its own (`CM_ BO_`, `BA_ "x" SG_`,
`BA_REL_ ... BU_SG_REL_ n SG_`, the symbols listed by `NS_`). Where the reader reported an
unexpected token at the top level, it skipped the text up to the next keyword of its
resynchronisation list; the statements in such a stretch are kept here, marked as not read, so
that the records (made from the statements the reader read) pair with the statements in order.

The index is made only when asked for (by check(), or for a file that has SG_MUL_VAL_
statements): it reads the whole text once, in Python.
"""

from __future__ import annotations

import bisect
import re
from collections.abc import Callable, Collection, Iterable, Iterator
from typing import Final, NamedTuple

__all__ = ["Statement", "StatementIndex", "Token", "located_tokens", "skip_positions", "tokens"]

_EXPONENT: Final = rb"[eE][+-]?\d(?:\d|[eE][+-]?\d)*"
_FLOAT: Final = (
    rb"[+-]?\d+\.\d*(?:%(e)s)?|\.\d+(?:%(e)s)?|[+-]?\d+%(e)s(?:\.(?:\d|[eE][+-]?\d)*)?" % {b"e": _EXPONENT}
)
_LINES: Final = rb"""
      (?P<newline>\n)
    | (?P<cr>\r)
    | (?P<line_comment>//[^\n]*)
    | (?P<block_comment>/\*(?:[^*]|\*(?!/))*(?:\*/|\Z))
"""

_TOKEN: Final = re.compile(
    _LINES
    + rb"""
    | [ \t]+
    | (?P<string>"[^"\\\n]*(?:(?:\\.|\n)[^"\\\n]*)*(?:"|\\?\Z))
    | (?P<float>%(float)s)
    | (?P<int>[+-]?\d+)
    | (?P<word>[A-Za-z_][A-Za-z0-9_]*)
    | (?P<other>.)
    """
    % {b"float": _FLOAT},
    re.DOTALL | re.VERBOSE,
)
"""One token, blank or comment of the reader's lexer. A number is a sign (directly before a
digit), digits, at most one point and exponents; after its first exponent further digits,
exponents and the point it lacked. Any other byte is a token of its own."""

KEYWORDS: Final = frozenset(
    b"VERSION BU_ BO_ SG_ SIG_VALTYPE_ BO_TX_BU_ VAL_TABLE_ NS_ BS_ EV_ ENVVAR_DATA_ VAL_ CM_ BA_DEF_"
    b" BA_DEF_REL_ BA_DEF_DEF_ BA_DEF_DEF_REL_ BA_ BA_REL_ SIG_GROUP_ CAT_DEF_ CAT_ SGTYPE_ INT HEX FLOAT"
    b" STRING ENUM SG_MUL_VAL_ BU_SG_REL_ BU_EV_REL_ BU_BO_REL_".split()
)

STATEMENT_KEYWORDS: Final = frozenset(
    b"VERSION NS_ BS_ BU_ BO_ SG_ SIG_VALTYPE_ BO_TX_BU_ SG_MUL_VAL_ VAL_TABLE_ VAL_ CM_ BA_DEF_ BA_DEF_REL_"
    b" BA_DEF_DEF_ BA_DEF_DEF_REL_ BA_ BA_REL_ EV_ SIG_GROUP_".split()
)
"""The keywords that start a statement (SG_ one of a message)."""

_STATEMENT_WORD: Final = (
    rb"(?:B(?:A_(?:DEF_(?:DEF_(?:REL_)?|REL_)?|REL_)?|O_(?:TX_BU_)?|S_|U_)|CM_|EV_|NS_"
    rb"|S(?:G_(?:MUL_VAL_)?|IG_(?:VALTYPE_|GROUP_))|VAL_(?:TABLE_)?|VERSION)(?![A-Za-z0-9_])"
)
"""A statement keyword, as a tree of its letters (a plain alternation tries each keyword in turn,
at every word)."""

_STRETCH: Final = re.compile(
    rb"""
    (?:[ \t\r\n]+
     | "[^"\\\r]*(?:\\[^\r][^"\\\r]*)*"
     | //[^\n]*
     | /\*(?:[^*\r]|\*(?!/))*\*/
     | %(float)s | [+-]?\d+
     | (?!%(statement)s)[A-Za-z_][A-Za-z0-9_]*
     | /(?![/*])
     | [^\r\n \t"/A-Za-z0-9_])+
    """
    % {b"statement": _STATEMENT_WORD, b"float": _FLOAT},
    re.DOTALL | re.VERBOSE,
)
"""Tokens, blanks, comments and line ends up to the next statement keyword, as one match: the same
cuts as _TOKEN's, for the stretches where no token but a statement keyword matters. A carriage
return in it is a blank (strings and block comments that hold one are left to _NEXT), so that it
takes no column, as in the reader."""

_NEXT: Final = re.compile(
    _LINES
    + rb"""
    | (?P<statement>%(statement)s)
    | (?P<string>"[^"\\\n]*(?:(?:\\.|\n)[^"\\\n]*)*(?:"|\\?\Z))
    """
    % {b"statement": _STATEMENT_WORD},
    re.DOTALL | re.VERBOSE,
)
"""What follows a stretch: a statement keyword, a line end, a comment or a string _STRETCH leaves."""

_RESYNCHRONISATION: Final = frozenset(
    b"VERSION NS_ BS_ BU_ VAL_TABLE_ BO_ CM_ BA_DEF_ BA_DEF_DEF_ BA_ VAL_ EV_ SIG_VALTYPE_ BO_TX_BU_"
    b" SIG_GROUP_".split()
)
"""Where the reader's skip after an unexpected token at the top level stops."""

_OBJECT_KEYWORDS: Final = frozenset((b"BU_", b"BO_", b"SG_", b"EV_"))
_RELATION_OBJECTS: Final = {b"BU_SG_REL_": b"SG_", b"BU_EV_REL_": b"EV_", b"BU_BO_REL_": b"BO_"}
_NOT_SYMBOLS: Final = frozenset((b"BU_", b"BO_", b"BS_"))
_SKIP_MESSAGE: Final = "Unexpected token at top-level: "


class Token(NamedTuple):
    """A token of a statement: its kind ("word", "int", "float", "string", or "other" for
    punctuation and stray bytes) and its bytes (a string's without the quotes)."""

    kind: str
    text: bytes


def tokens(text: bytes, start: int, end: int) -> Iterator[Token]:
    """The tokens of text[start:end], blanks and comments left out."""
    for match in _TOKEN.finditer(text, start, end):
        token = _token(match)
        if token is not None:
            yield token


def _token(match: re.Match[bytes]) -> Token | None:
    """The token a match of _TOKEN cut, or None for a blank, a line end or a comment."""
    kind = match.lastgroup
    if kind in ("word", "int", "float", "other"):
        return Token(kind, match.group())
    if kind == "string":
        body = match.group()[1:]
        return Token(kind, body[:-1] if body.endswith(b'"') else body)
    return None


def located_tokens(text: bytes) -> Iterator[tuple[Token, int, int]]:
    """Every token of the text with its line and column, as the readers count them (both readers
    cut blanks, comments and strings alike; a number of the NCF reader may come as several)."""
    line, line_start = 1, 0
    for match in _TOKEN.finditer(text):
        kind = match.lastgroup
        start, end = match.start(), match.end()
        if kind == "newline":
            line, line_start = line + 1, end
            continue
        if kind in ("cr", "line_comment"):
            line_start += end - start  # takes no column
            continue
        token = _token(match)
        if token is not None:
            yield token, line, start - line_start + 1
        if kind in ("block_comment", "string") and text.count(b"\n", start, end):
            line += text.count(b"\n", start, end)
            line_start = text.rfind(b"\n", start, end) + 1


class Statement(NamedTuple):
    """One statement: its keyword, where its text lies, and whether the reader read it."""

    keyword: bytes
    start: int
    """Offset of the keyword in the text."""
    end: int
    """Offset of the next statement's keyword (or the end of the text)."""
    line: int
    column: int
    """Of the keyword, as the reader counts them (in the text it got)."""
    read: bool
    """False inside a stretch the reader skipped after an unexpected token."""


# The keywords that a statement holds after its own, as the reader's rules take them: a state is
# a function of the next token that says whether the statement takes it and which state follows.
_State = Callable[[str, bytes], tuple[bool, "_State | None"]]


def _object(kind: str, text: bytes) -> tuple[bool, _State | None]:
    return kind == "word" and text in _OBJECT_KEYWORDS, None


def _named_object(kind: str, text: bytes) -> tuple[bool, _State | None]:
    return (True, _object) if kind == "string" else _object(kind, text)


def _relation(kind: str, text: bytes) -> tuple[bool, _State | None]:
    keyword = _RELATION_OBJECTS.get(text) if kind == "word" else None
    if keyword is None:
        return False, None

    def after_node(kind: str, text: bytes) -> tuple[bool, _State | None]:
        return kind == "word" and text == keyword, None

    def node(kind: str, text: bytes) -> tuple[bool, _State | None]:
        if kind == "word" and text not in KEYWORDS:
            return True, after_node
        return after_node(kind, text)

    return True, node


def _named_relation(kind: str, text: bytes) -> tuple[bool, _State | None]:
    return (True, _relation) if kind == "string" else _relation(kind, text)


def _symbols(kind: str, text: bytes) -> tuple[bool, _State | None]:
    if kind == "word" and text not in _NOT_SYMBOLS:
        return True, _symbols
    return False, None


def _symbols_after_colon(kind: str, text: bytes) -> tuple[bool, _State | None]:
    return (True, _symbols) if kind == "other" and text == b":" else _symbols(kind, text)


_HELD: Final[dict[bytes, _State]] = {
    b"CM_": _object,
    b"BA_DEF_": _object,
    b"BA_": _named_object,
    b"BA_REL_": _named_relation,
    b"NS_": _symbols_after_colon,
}


class StatementIndex:
    """The statements of a DBC text in file order, and those of each keyword."""

    __slots__ = ("text", "statements", "_by_keyword", "_signals")

    def __init__(self, text: bytes, skips: Collection[tuple[int, int]] = ()) -> None:
        """`skips` are the line and column of each unexpected token the reader reported at the top
        level, as it counts them (in the text it got)."""
        self.text = text
        self.statements: list[Statement] = []
        self._by_keyword: dict[bytes, list[int]] = {}
        self._signals: list[list[int]] = []
        self._collect(self._scan(set(skips)))

    def _scan(self, skips: set[tuple[int, int]]) -> list[tuple[bytes, int, int, int, bool]]:
        """(keyword, offset, line, column, read) of every statement."""
        text = self.text
        size = len(text)
        found: list[tuple[bytes, int, int, int, bool]] = []
        lines_skipped = {line for line, _ in skips}
        skip_lines = _LineStarts(text, lines_skipped)
        line, line_start = 1, 0
        skip_line = 1 in lines_skipped
        skipping = False
        held: _State | None = None
        at = 0
        bound = skip_lines.next_after(at)  # a stretch stops at the next skip line
        while at < size:
            # Token by token only where it matters: after a keyword whose statement holds
            # keywords, and on a line where the reader skipped.
            if held is None and not skip_line:
                if at >= bound:
                    bound = skip_lines.next_after(at)
                stretch = _STRETCH.match(text, at, bound)
                if stretch is not None:
                    start, at = at, stretch.end()
                    newlines = text.count(b"\n", start, at)
                    if newlines:
                        line += newlines
                        line_start = text.rfind(b"\n", start, at) + 1
                        skip_line = line in lines_skipped
                    # A carriage return in a stretch is a blank, and takes no column.
                    line_start += text.count(b"\r", line_start if line_start > start else start, at)
                    continue
                match = _NEXT.match(text, at) or _TOKEN.match(text, at)
            else:
                match = _TOKEN.match(text, at)
            assert match is not None  # _TOKEN matches at any position
            at = match.end()
            kind = match.lastgroup
            if kind is None:
                continue
            if kind == "newline":
                line += 1
                line_start = at
                skip_line = line in lines_skipped
                continue
            if kind in ("cr", "line_comment"):
                line_start += at - match.start()  # takes no column
                continue
            start = match.start()
            column = start - line_start + 1
            at_skip = skip_line and (line, column) in skips
            if kind in ("block_comment", "string"):
                # Both may span lines; the token's own position is taken above.
                newlines = text.count(b"\n", start, at)
                if newlines:
                    line += newlines
                    line_start = text.rfind(b"\n", start, at) + 1
                    skip_line = line in lines_skipped
                if kind == "block_comment":
                    continue
            word = match.group()
            if held is not None:
                taken, held = held(kind, word)
                if taken:
                    continue
            if at_skip:
                skipping = True
            if kind not in ("word", "statement") or word not in STATEMENT_KEYWORDS:
                continue
            if word in _RESYNCHRONISATION:
                skipping = False
            found.append((word, start, line, column, not skipping))
            held = _HELD.get(word)
        return found

    def _collect(self, found: list[tuple[bytes, int, int, int, bool]]) -> None:
        size = len(self.text)
        message: int | None = None
        for number, (keyword, start, line, column, read) in enumerate(found):
            end = found[number + 1][1] if number + 1 < len(found) else size
            self.statements.append(Statement(keyword, start, end, line, column, read))
            if not read:
                continue
            if keyword == b"BO_":
                message = len(self._signals)
                self._signals.append([])
            elif keyword == b"SG_" and message is not None:
                self._signals[message].append(number)
            self._by_keyword.setdefault(keyword, []).append(number)

    def read(self, *keywords: bytes) -> list[Statement]:
        """The statements the reader read of these keywords, in file order: the k-th is the
        statement of the k-th record the reader made of them."""
        if len(keywords) == 1:
            return [self.statements[i] for i in self._by_keyword.get(keywords[0], ())]
        numbers = sorted(i for keyword in keywords for i in self._by_keyword.get(keyword, ()))
        return [self.statements[i] for i in numbers]

    def signals(self, message: int) -> list[Statement]:
        """The SG_ statements of the message of the message-th BO_ statement read."""
        if message >= len(self._signals):
            return []
        return [self.statements[i] for i in self._signals[message]]

    def all(self, keyword: bytes) -> list[Statement]:
        """Every statement of this keyword, read or not (the reader keeps no record of some, such as
        SG_MUL_VAL_, and a file means them all)."""
        return [statement for statement in self.statements if statement.keyword == keyword]

    def tokens(self, statement: Statement) -> list[Token]:
        """The statement's tokens, its keyword first."""
        return list(tokens(self.text, statement.start, statement.end))


def skip_positions(found: Iterable[tuple[int, int, str]]) -> list[tuple[int, int]]:
    """The skips of StatementIndex among (line, column, message) of the reader's diagnostics."""
    return [(line, column) for line, column, message in found if message.startswith(_SKIP_MESSAGE)]


class _LineStarts:
    """Where the lines of a few numbers start, found once."""

    def __init__(self, text: bytes, lines: set[int]) -> None:
        self.starts: list[int] = []
        line, at = 1, 0
        for wanted in sorted(lines):
            while line < wanted and at >= 0:
                at = text.find(b"\n", at)
                at = at + 1 if at >= 0 else -1
                line += 1
            if at < 0:
                break
            self.starts.append(at)
        self.size = len(text)

    def next_after(self, at: int) -> int:
        """The start of the first of the lines after `at`, or the end of the text."""
        index = bisect.bisect_right(self.starts, at)
        return self.starts[index] if index < len(self.starts) else self.size
