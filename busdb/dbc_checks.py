"""The checks of a DBC database: what a CAN tool would refuse and the reader accepts.

Each problem carries the line and column of the statement behind it, from the database's index of
statements (busdb._statements), which pairs the k-th record of a kind with the k-th statement of
its keyword that the reader read.
"""

from __future__ import annotations

import bisect
import re
from collections.abc import Callable, Iterable, Sequence
from typing import TYPE_CHECKING, Final

from . import _multiplexing
from ._dbc_format import PLACEHOLDER_NODE, object_kind, signal_key
from ._source import unescape
from ._statements import KEYWORDS, Statement, StatementIndex, Token
from .bits import Occupancy, big_endian_bits, little_endian_bits
from .diagnostics import Problem

if TYPE_CHECKING:
    import tamsil

    from .attributes import AttributeDefinition
    from .dbc import Database, Message, Signal

__all__ = ["check_database", "KINDS"]

KINDS: Final = (
    "signal-overlap",
    "signal-outside-message",
    "invalid-signal",
    "invalid-message-length",
    "invalid-multiplexing",
    "zero-scale",
    "duplicate-frame-id",
    "duplicate-name",
    "frame-id-too-large",
    "number-out-of-range",
    "unknown-message",
    "unknown-signal",
    "unknown-node",
    "unknown-environment-variable",
    "undefined-attribute",
    "invalid-attribute-value",
)
"""Every kind of problem check_database() reports."""

STANDARD_ID_LIMIT: Final = 0x7FF
EXTENDED_ID_LIMIT: Final = 0x1FFFFFFF
MAX_MESSAGE_LENGTH: Final = 64
"""The most bytes a frame carries (CAN FD)."""
INT64: Final = range(-(2**63), 2**63)

_NAMES: Final = {
    "node": "nodes",
    "message": "messages",
    "signal": "signals",
    "environment_variable": "environment variables",
    "node_signal": "node-signal relations",
    "node_environment_variable": "node-variable relations",
    "node_message": "node-message relations",
    "network": "the network",
}


def check_database(db: Database) -> list[Problem]:
    """Every problem of the database, by kind of check, each in file order."""
    checker = _Checker(db)
    checker.messages()
    checker.references()
    checker.multiplexing()
    checker.attributes()
    checker.duplicate_definitions()
    checker.numbers()
    return checker.problems


def _paired(statements: list[Statement], count: int) -> Sequence[Statement | None]:
    """The statements of `count` records, or none where the index does not pair with them (a file
    whose reader stopped reporting after its limit)."""
    return statements if len(statements) == count else [None] * count


class _Checker:
    def __init__(self, db: Database) -> None:
        self.db = db
        self.index: StatementIndex = db._statements
        self.problems: list[Problem] = []
        record = db.record
        self.node_names = record.nodes
        self.nodes = set(self.node_names)
        self.by_raw_id: dict[int, Message] = {}
        # Statements may refer to the pseudo-message of independent signals.
        for message in db._all_messages:
            self.by_raw_id.setdefault(message.record.id, message)
        self.signal_names: dict[int, set[str]] = {}
        self.variables = {variable.short_name for variable in db.environment_variables}
        index = self.index
        self.at_message = _paired(index.read(b"BO_"), len(db._all_messages))
        self.at_variable = _paired(index.read(b"EV_"), len(db.environment_variables))
        self.at_definition = _paired(index.read(b"BA_DEF_", b"BA_DEF_REL_"), len(db._tables.all_definitions))
        self.value_types = record.signal_extended_value_types
        self.at_value_type = _paired(index.read(b"SIG_VALTYPE_"), len(self.value_types))
        self.value_type_of: dict[tuple[int, str], int] = {}
        for number, value_type in enumerate(self.value_types):
            self.value_type_of[(value_type.message_id, value_type.signal_name)] = number

    def report(self, kind: str, message: str, subject: object, at: Statement | None) -> None:
        if at is None:
            self.problems.append(Problem(kind, message, subject))
        else:
            column = self.db._source.column(at.line, at.column)
            self.problems.append(Problem(kind, message, subject, at.line, column))

    def at_signals(self, message: Message) -> Sequence[Statement | None]:
        """The SG_ statements of a message's signals."""
        statements = self.index.signals(message._number) if self.at_message[message._number] else []
        return _paired(statements, len(message.signals))

    # Messages and their signals.

    def messages(self) -> None:
        seen_names: dict[str, Message] = {}
        seen_ids: dict[tuple[int, bool], Message] = {}
        for message in self.db.messages:
            at = self.at_message[message._number]
            self.frame_id(message, at)
            self.length(message, at)
            key = (message.frame_id, message.is_extended_frame)
            if key in seen_ids:
                self.report(
                    "duplicate-frame-id",
                    f"messages {seen_ids[key].name!r} and {message.name!r} have the frame id {message.frame_id:#x}",
                    message,
                    at,
                )
            seen_ids.setdefault(key, message)
            if message.name in seen_names:
                self.report("duplicate-name", f"two messages are named {message.name!r}", message, at)
            seen_names.setdefault(message.name, message)
            self.nodes_of(message.record.transmitter, f"message {message.name!r}", message, at)
            self.signals(message)
        self.duplicate_nodes()

    def duplicate_nodes(self) -> None:
        listed: list[tuple[str, Statement | None]]
        listed = [(name, at) for at in self.index.read(b"BU_") for name in _node_list(self.index.tokens(at))]
        if [name for name, _ in listed] != list(self.node_names):
            listed = [(name, None) for name in self.node_names]
        seen: set[str] = set()
        for name, at in listed:
            if name in seen:
                self.report("duplicate-name", f"BU_ lists the node {name!r} twice", self.db.node(name), at)
            seen.add(name)

    def frame_id(self, message: Message, at: Statement | None) -> None:
        limit = EXTENDED_ID_LIMIT if message.is_extended_frame else STANDARD_ID_LIMIT
        if message.frame_id > limit:
            frame = "an extended frame's 29" if message.is_extended_frame else "a standard frame's 11"
            self.report(
                "frame-id-too-large",
                f"message {message.name!r} has the frame id {message.frame_id:#x}, more than {frame} bits",
                message,
                at,
            )

    def length(self, message: Message, at: Statement | None) -> None:
        if not 0 <= message.length <= MAX_MESSAGE_LENGTH:
            self.report(
                "invalid-message-length",
                f"message {message.name!r} is {message.length} bytes long, not 0 to {MAX_MESSAGE_LENGTH}",
                message,
                at,
            )

    def nodes_of(self, names: str | Iterable[str], where: str, subject: object, at: Statement | None) -> None:
        for name in [names] if isinstance(names, str) else names:
            if name and name != PLACEHOLDER_NODE and name not in self.nodes:
                self.report("unknown-node", f"{where} names the node {name!r}, which BU_ does not list", subject, at)

    def signals(self, message: Message) -> None:
        frame_bytes = max(message.length, 0)
        seen: set[str] = set()
        # Signals always present share no bit; those of one multiplexer value
        # share none with each other nor with those always present.
        always: Occupancy[Signal] = Occupancy()
        multiplexed: list[tuple[int, Signal, Statement | None]] = []
        for signal, at in zip(message.signals, self.at_signals(message)):
            where = f"signal {signal.name!r} of message {message.name!r}"
            if signal.name in seen:
                self.report("duplicate-name", f"message {message.name!r} has two signals named {signal.name!r}", signal, at)
            seen.add(signal.name)
            self.nodes_of(signal.record.receivers, where, signal, at)
            self.signal_kind(message, signal, at)
            if signal.scale == 0:
                self.report("zero-scale", f"{where} has the scale 0: no physical value encodes to it", signal, at)
            self.multiplexer_mark(signal, where, at)
            bits = big_endian_bits if signal.byte_order == "big_endian" else little_endian_bits
            mask, inside = bits(signal.start, signal.length, frame_bytes)
            if not inside:
                self.report(
                    "signal-outside-message",
                    f"signal {signal.name!r} ({signal.start}|{signal.length}) does not fit in the {message.length}"
                    f" bytes of message {message.name!r}",
                    signal,
                    at,
                )
            if signal.multiplexer_ids is None:
                self.overlap(message, signal, mask, always, at)
                always.add(mask, signal)
            else:
                multiplexed.append((mask, signal, at))
        selected: dict[int, Occupancy[Signal]] = {}
        for mask, signal, at in multiplexed:
            self.overlap(message, signal, mask, always, at)
            for value in signal.multiplexer_ids or ():
                group = selected.setdefault(value, Occupancy())
                self.overlap(message, signal, mask, group, at)
                group.add(mask, signal)

    def multiplexer_mark(self, signal: Signal, where: str, at: Statement | None) -> None:
        """A multiplexer value written in the mark (m3) must fit the 64 bits a switch holds."""
        number = signal._mark[1:].removesuffix("M")
        if number.isdigit() and int(number) not in INT64:
            self.report(
                "invalid-multiplexing",
                f"{where} is selected by the multiplexer value {number}, which does not fit in 64 bits",
                signal,
                at,
            )

    def overlap(
        self, message: Message, signal: Signal, mask: int, occupancy: Occupancy[Signal], at: Statement | None
    ) -> None:
        found = occupancy.holder(mask)
        if found is not None:
            other, bit = found
            self.report(
                "signal-overlap",
                f"signals {other.name!r} and {signal.name!r} of message {message.name!r} share bit {bit}",
                signal,
                at,
            )

    def signal_kind(self, message: Message, signal: Signal, at: Statement | None) -> None:
        where = f"signal {signal.name!r} of message {message.name!r}"
        if signal.record.byte_order not in (0, 1):
            self.report(
                "invalid-signal", f"{where} has the byte order {signal.record.byte_order}, not 0 or 1", signal, at
            )
        number = self.value_type_of.get((message.record.id, signal.short_name))
        if number is None:
            return
        value_type = self.value_types[number].value_type
        at_type = self.at_value_type[number]
        if value_type in (1, 2) and signal.length != 32 * value_type:
            kind = "single" if value_type == 1 else "double"
            self.report(
                "invalid-signal", f"{where} is a {kind} float of {signal.length} bits, not {32 * value_type}", signal, at_type
            )
        elif value_type not in (0, 1, 2):
            self.report("invalid-signal", f"{where} has the SIG_VALTYPE_ {value_type}, not 0, 1 or 2", signal, at_type)

    # Statements that refer to messages, signals, nodes and variables.

    def message_of(self, raw_id: int, statement: str, subject: object, at: Statement | None) -> Message | None:
        message = self.by_raw_id.get(raw_id)
        if message is None:
            self.report(
                "unknown-message", f"{statement} refers to message {raw_id}, which does not exist", subject, at
            )
        return message

    def signal_of(self, raw_id: int, name: str, statement: str, subject: object, at: Statement | None) -> bool:
        """Whether the message and its signal exist; reports what does not."""
        message = self.message_of(raw_id, statement, subject, at)
        if message is None:
            return False
        names = self.signal_names.get(message._number)
        if names is None:
            names = self.signal_names[message._number] = {signal.short_name for signal in message.signals}
        if name not in names:
            self.report(
                "unknown-signal",
                f"{statement} refers to signal {name!r} of message {message.name!r}, which does not exist",
                subject,
                at,
            )
            return False
        return True

    def variable_of(self, name: str, statement: str, subject: object, at: Statement | None) -> None:
        if name not in self.variables:
            self.report(
                "unknown-environment-variable",
                f"{statement} refers to environment variable {name!r}, which does not exist",
                subject,
                at,
            )

    def references(self) -> None:
        record = self.db.record
        index = self.index
        comments = record.comments
        for comment, at in zip(comments, _paired(index.read(b"CM_"), len(comments))):
            # Comment.Type numbers its kinds as the attribute object types do.
            kind = object_kind(int(comment.type))
            if kind == "node":
                self.nodes_of(comment.name, "CM_ BU_", comment, at)
            elif kind == "message":
                self.message_of(comment.id, "CM_ BO_", comment, at)
            elif kind == "signal":
                self.signal_of(comment.id, comment.name, "CM_ SG_", comment, at)
            elif kind == "environment_variable":
                self.variable_of(comment.name, "CM_ EV_", comment, at)
        tables = record.value_tables
        for table, at in zip(tables, _paired(index.read(b"VAL_TABLE_", b"VAL_"), len(tables))):
            key = signal_key(table)
            if key is not None:
                self.signal_of(*key, "VAL_", table, at)
        for value_type, at in zip(self.value_types, self.at_value_type):
            self.signal_of(value_type.message_id, value_type.signal_name, "SIG_VALTYPE_", value_type, at)
        groups = record.signal_groups
        for group, at in zip(groups, _paired(index.read(b"SIG_GROUP_"), len(groups))):
            message = self.message_of(group.message_id, f"SIG_GROUP_ {group.name}", group, at)
            for name in group.signals if message is not None else ():
                self.signal_of(group.message_id, name, f"SIG_GROUP_ {group.name}", group, at)
        transmitters = record.message_transmitters
        for transmitter, at in zip(transmitters, _paired(index.read(b"BO_TX_BU_"), len(transmitters))):
            message = self.message_of(transmitter.message_id, "BO_TX_BU_", transmitter, at)
            if message is not None:
                where = f"BO_TX_BU_ of message {message.name!r}"
                self.nodes_of(transmitter.transmitters, where, transmitter, at)
        for variable, at in zip(self.db.environment_variables, self.at_variable):
            self.nodes_of(variable.record.access_nodes, f"environment variable {variable.name!r}", variable, at)

    def multiplexing(self) -> None:
        """SG_MUL_VAL_: the message, the signal and its switch must exist, the switch must be a
        multiplexer, and the ranges must run upwards within 64 bits."""
        selections = _multiplexing.read(self.index) if _multiplexing.may_have(self.index.text) else []
        holding = _multiplexing.choose(selections)
        chosen: set[tuple[int, str]] = set()
        for selection in selections:
            at = selection.statement
            if selection.problem is not None:
                self.report("invalid-multiplexing", f"SG_MUL_VAL_: {selection.problem}", selection, at)
            raw_id, name, switch = selection.message_id, selection.signal, selection.switch
            if raw_id is None or name is None or not self.signal_of(raw_id, name, "SG_MUL_VAL_", selection, at):
                continue
            message = self.by_raw_id[raw_id]
            where = f"SG_MUL_VAL_ of signal {name!r} of message {message.name!r}"
            if (raw_id, name) in chosen:
                self.report("invalid-multiplexing", f"{where} is the second for it; the last one holds", selection, at)
            chosen.add((raw_id, name))
            if switch is not None and self.signal_of(raw_id, switch, "SG_MUL_VAL_", selection, at):
                if not any(s.short_name == switch and s.is_multiplexer for s in message.signals):
                    self.report(
                        "invalid-multiplexing", f"{where} names {switch!r}, which is not a multiplexer (M)", selection, at
                    )
            self.ranges(selection, where, holding.get(raw_id, {}).get(name))

    def ranges(self, selection: _multiplexing.Selection, where: str, holding: _multiplexing.Chosen | None) -> None:
        at = selection.statement
        for first, last in selection.ranges:
            if last < first:
                self.report("invalid-multiplexing", f"{where}: the range {first}-{last} ends before it starts", selection, at)
            if first not in INT64 or last not in INT64:
                self.report(
                    "invalid-multiplexing", f"{where}: the range {first}-{last} does not fit in 64 bits", selection, at
                )
        if holding is not None and holding.selection is selection and holding.cut:
            self.report(
                "invalid-multiplexing",
                f"{where} selects more values than busdb keeps (the first {len(holding.values)})",
                selection,
                at,
            )

    # Attributes.

    def attributes(self) -> None:
        tables = self.db._tables
        values = self.db.record.attribute_values
        for value, at in zip(values, _paired(self.index.read(b"BA_", b"BA_REL_"), len(values))):
            kind = object_kind(int(value.object_type))
            name = unescape(value.name)
            statement = f"BA_REL_ {name!r}" if kind.startswith("node_") else f"BA_ {name!r}"
            self.attribute_target(value, kind, statement, at)
            definition = tables.definitions_of(kind).get(name)
            if definition is None:
                elsewhere = [k for k in tables.definitions if name in tables.definitions[k]]
                defined = f"; it is defined for {_NAMES[elsewhere[0]]}" if elsewhere else ""
                self.report(
                    "undefined-attribute",
                    f"{statement} sets an attribute not defined for {_NAMES[kind]}{defined}",
                    value,
                    at,
                )
            else:
                self.attribute_value(definition, value.value, statement, value, at, label_first=False)
        defaults = self.default_statements()
        for number, definition in enumerate(tables.all_definitions):
            text = definition.record.default_value
            # Without a default, the definition's own (minimum, first label) holds.
            if text or definition.value_type == "STRING":
                statement = f"BA_DEF_DEF_ {definition.name!r}"
                at = defaults.get(number, self.at_definition[number])
                self.attribute_value(definition, text, statement, definition, at, label_first=True)

    def default_statements(self) -> dict[int, Statement]:
        """The BA_DEF_DEF_ statement that set each definition's default, by the definition's place:
        the reader gives a default to the first definition of its name read before it."""
        found: dict[int, Statement] = {}
        definitions = self.db._tables.all_definitions
        for at in self.index.read(b"BA_DEF_DEF_", b"BA_DEF_DEF_REL_"):
            tokens = self.index.tokens(at)
            name = tokens[1].text.decode("utf-8", "replace") if len(tokens) > 1 and tokens[1].kind == "string" else ""
            for number, (definition, defined) in enumerate(zip(definitions, self.at_definition)):
                if defined is not None and defined.start < at.start and definition.record.name == name:
                    found[number] = at
                    break
        return found

    def attribute_value(
        self,
        definition: AttributeDefinition,
        text: str,
        where: str,
        subject: object,
        at: Statement | None,
        *,
        label_first: bool,
    ) -> None:
        reason = definition.problem(text, label_first=label_first)
        if reason is not None:
            self.report("invalid-attribute-value", f"{where}: {reason}", subject, at)

    def attribute_target(self, value: tamsil.AttributeValue, kind: str, statement: str, at: Statement | None) -> None:
        """The object an attribute value is set on must exist."""
        if kind == "message":
            self.message_of(value.message_id, statement, value, at)
        elif kind == "signal":
            self.signal_of(value.message_id, value.second_object_name, statement, value, at)
        elif kind == "environment_variable":
            self.variable_of(value.object_name, statement, value, at)
        elif kind != "network":
            self.nodes_of(value.object_name, statement, value, at)
            if kind == "node_signal":
                self.signal_of(value.message_id, value.second_object_name, statement, value, at)
            elif kind == "node_message":
                self.message_of(value.message_id, statement, value, at)
            elif kind == "node_environment_variable":
                self.variable_of(value.second_object_name, statement, value, at)

    def duplicate_definitions(self) -> None:
        seen: set[str] = set()
        for definition, at in zip(self.db._tables.all_definitions, self.at_definition):
            if definition.name in seen:
                self.report(
                    "duplicate-name",
                    f"the attribute {definition.name!r} is defined twice; the second definition is ignored",
                    definition,
                    at,
                )
            seen.add(definition.name)

    # Numbers.

    def numbers(self) -> None:
        """Integers the reader kept only the low 32 bits of, found in the statements' own text."""
        subjects: dict[int, object] | None = None
        for at in self.number_statements():
            fields = _INTEGER_FIELDS[at.keyword]
            subjects = self.subjects() if subjects is None else subjects
            for what, token, unsigned in fields(_Cursor(self.index.tokens(at))):
                self.number(at, what, int(token.text), unsigned, subjects.get(at.start))

    def number_statements(self) -> list[Statement]:
        """The statements read that may hold a number out of range: one of ten digits or more, or
        one whose first number, where an unsigned one stands, is negative."""
        text = self.index.text
        statements = self.index.statements
        starts = [at.start for at in statements]
        found: set[int] = set()
        for hit in _LONG_NUMBER.finditer(text):  # seldom any
            found.add(bisect.bisect_right(starts, hit.start()) - 1)
        for number, at in enumerate(statements):
            if at.keyword in _UNSIGNED_FIRST and _NEGATIVE_FIRST.match(text, at.start + len(at.keyword), at.end):
                found.add(number)
        chosen = (statements[number] for number in sorted(found) if number >= 0)
        return [at for at in chosen if at.read and at.keyword in _INTEGER_FIELDS]

    def subjects(self) -> dict[int, object]:
        """The message or signal of each BO_ and SG_ statement, by where it starts."""
        found: dict[int, object] = {}
        for message in self.db._all_messages:
            at = self.at_message[message._number]
            if at is not None:
                found[at.start] = message
                for signal, signal_at in zip(message.signals, self.at_signals(message)):
                    if signal_at is not None:
                        found[signal_at.start] = signal
        return found

    def number(self, at: Statement, what: str, value: int, unsigned: bool, subject: object) -> None:
        fits = range(2**32) if unsigned else range(-(2**31), 2**31)
        if value in fits:
            return
        # Beyond 64 bits the reader reports the number itself and reads 0.
        if (unsigned and abs(value) >= 2**64) or (not unsigned and value not in INT64):
            return
        kept = value % 2**32 if unsigned else (value + 2**31) % 2**32 - 2**31
        where = at.keyword.decode()
        self.report(
            "number-out-of-range",
            f"{where}: {what} {value} does not fit in 32 bits; the reader reads it as {kept}",
            subject,
            at,
        )


def _node_list(tokens: list[Token]) -> list[str]:
    """The node names of a BU_ statement: the names after its colon."""
    names = []
    for token in tokens[2 if len(tokens) > 1 and tokens[1] == Token("other", b":") else 1 :]:
        if token.kind != "word" or token.text in KEYWORDS:
            break
        names.append(token.text.decode("utf-8", "replace"))
    return names


_MARK: Final = re.compile(rb"M|m|m\d+M?")
_LONG_NUMBER: Final = re.compile(rb"-?\d{10}")
_NEGATIVE_FIRST: Final = re.compile(rb'(?:[ \t\r\n:]|"(?:[^"\\]|\\.)*+"|//[^\n]*+|/\*.*?\*/|[A-Za-z_][A-Za-z0-9_]*+)*+-\d', re.DOTALL)
"""Blanks, strings, comments and words, then a negative number."""
_UNSIGNED_FIRST: Final = frozenset(
    (b"BO_", b"SIG_VALTYPE_", b"BO_TX_BU_", b"VAL_", b"SIG_GROUP_", b"CM_", b"BA_", b"BA_REL_")
)
"""Statements whose first number, where it stands in its place, is a message id (unsigned)."""


class _Cursor:
    """A statement's tokens taken as the reader's rule takes them: an optional part only when the
    token is of its kind, punctuation only where it stands."""

    def __init__(self, tokens: list[Token]) -> None:
        self.tokens = tokens
        self.at = 1

    def take(self, kind: str, text: bytes | None = None) -> Token | None:
        if self.at < len(self.tokens):
            token = self.tokens[self.at]
            if token.kind == kind and (text is None or token.text == text):
                self.at += 1
                return token
        return None

    def name(self) -> Token | None:
        """An identifier: a word that is no keyword."""
        if self.at < len(self.tokens) and self.tokens[self.at].text not in KEYWORDS:
            return self.take("word")
        return None

    def number(self) -> Token | None:
        return self.take("int") or self.take("float")

    def mark(self) -> None:
        """A signal's multiplexer mark (M, m3, m3M, or m and its number apart); another word
        is left where it is."""
        if self.at < len(self.tokens) and _MARK.fullmatch(self.tokens[self.at].text):
            if self.take("word") == Token("word", b"m"):
                self.take("int")


_Field = tuple[str, Token, bool]
"""What the number is, its token, and whether the reader keeps it unsigned."""


def _fields(*found: tuple[str, Token | None, bool]) -> list[_Field]:
    return [(what, token, unsigned) for what, token, unsigned in found if token is not None]


def _id_name_number(first: str, second: str) -> Callable[[_Cursor], list[_Field]]:
    """The fields of [id] [name] ':' [number]: BO_ (the length) and SIG_VALTYPE_ (the value type)."""

    def fields(cursor: _Cursor) -> list[_Field]:
        identifier = cursor.take("int")
        cursor.name()
        cursor.take("other", b":")
        return _fields((first, identifier, True), (second, cursor.take("int"), False))

    return fields


def _signal_fields(cursor: _Cursor) -> list[_Field]:
    if cursor.name() is not None:
        cursor.mark()
    cursor.take("other", b":")
    start = cursor.take("int")
    cursor.take("other", b"|")
    length = cursor.take("int")
    cursor.take("other", b"@")
    order = cursor.take("int")
    return _fields(("the start bit", start, False), ("the length", length, False), ("the byte order", order, False))


def _leading_id(cursor: _Cursor) -> list[_Field]:
    return _fields(("the message id", cursor.take("int"), True))


def _group_fields(cursor: _Cursor) -> list[_Field]:
    message_id = cursor.take("int")
    cursor.name()
    return _fields(("the message id", message_id, True), ("the group's number", cursor.take("int"), False))


def _object_id(cursor: _Cursor) -> list[_Field]:
    """The message id after BO_ or SG_ (of CM_)."""
    if cursor.take("word", b"BO_") or cursor.take("word", b"SG_"):
        return _leading_id(cursor)
    return []


def _named_object_id(cursor: _Cursor) -> list[_Field]:
    """The message id after BO_ or SG_ (of BA_, after the attribute's name)."""
    cursor.take("string")
    return _object_id(cursor)


def _relation_id(cursor: _Cursor) -> list[_Field]:
    cursor.take("string")
    if cursor.take("word", b"BU_SG_REL_"):
        cursor.name()
        return _leading_id(cursor) if cursor.take("word", b"SG_") else []
    if cursor.take("word", b"BU_BO_REL_"):
        cursor.name()
        cursor.take("word", b"BO_")
        return _leading_id(cursor)
    return []


def _variable_fields(cursor: _Cursor) -> list[_Field]:
    cursor.name()
    cursor.take("other", b":")
    kind = cursor.take("int")
    cursor.take("other", b"[")
    cursor.number()
    cursor.take("other", b"|")
    cursor.number()
    cursor.take("other", b"]")
    cursor.take("string")
    number = cursor.take("int") if cursor.number() is not None else None
    return _fields(("the type", kind, False), ("the number", number, False))


_INTEGER_FIELDS: Final = {
    b"BO_": _id_name_number("the frame id", "the length"),
    b"SG_": _signal_fields,
    b"SIG_VALTYPE_": _id_name_number("the message id", "the value type"),
    b"BO_TX_BU_": _leading_id,
    b"VAL_": _leading_id,
    b"SIG_GROUP_": _group_fields,
    b"CM_": _object_id,
    b"BA_": _named_object_id,
    b"BA_REL_": _relation_id,
    b"EV_": _variable_fields,
}
"""The 32-bit integers of each statement that has any, as its rule reads them."""
