"""The checks of a DBC database: what a CAN tool would refuse and the reader accepts."""

from __future__ import annotations

from collections.abc import Iterable
from typing import TYPE_CHECKING, Final

from ._source import unescape
from .attributes import AttributeDefinition, object_kind
from .bits import Occupancy, big_endian_bits, little_endian_bits
from .dbc import PLACEHOLDER_NODE, Database, Message, Signal
from .diagnostics import Problem

if TYPE_CHECKING:
    import tamsil

__all__ = ["check_database", "KINDS"]

KINDS: Final = (
    "signal-overlap",
    "signal-outside-message",
    "invalid-signal",
    "duplicate-frame-id",
    "duplicate-name",
    "frame-id-too-large",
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
    checker.attributes()
    checker.duplicate_definitions()
    return checker.problems


class _Checker:
    def __init__(self, db: Database) -> None:
        self.db = db
        self.problems: list[Problem] = []
        self.nodes = set(db.record.nodes)
        self.by_raw_id: dict[int, Message] = {}
        # Statements may refer to the pseudo-message of independent signals.
        for message in db._all_messages:
            self.by_raw_id.setdefault(message.record.id, message)
        self.variables = {variable.short_name for variable in db.environment_variables}

    def report(self, kind: str, message: str, subject: object = None) -> None:
        self.problems.append(Problem(kind, message, subject))

    # Messages and their signals.

    def messages(self) -> None:
        seen_names: dict[str, Message] = {}
        seen_ids: dict[tuple[int, bool], Message] = {}
        for message in self.db.messages:
            self.frame_id(message)
            key = (message.frame_id, message.is_extended_frame)
            if key in seen_ids:
                self.report(
                    "duplicate-frame-id",
                    f"messages {seen_ids[key].name!r} and {message.name!r} have the frame id {message.frame_id:#x}",
                    message,
                )
            seen_ids.setdefault(key, message)
            if message.name in seen_names:
                self.report("duplicate-name", f"two messages are named {message.name!r}", message)
            seen_names.setdefault(message.name, message)
            self.nodes_of(message.record.transmitter, f"message {message.name!r}", message)
            self.signals(message)
        seen_nodes: set[str] = set()
        for node in self.db.record.nodes:
            if node in seen_nodes:
                self.report("duplicate-name", f"BU_ lists the node {node!r} twice", self.db.node(node))
            seen_nodes.add(node)

    def frame_id(self, message: Message) -> None:
        limit = EXTENDED_ID_LIMIT if message.is_extended_frame else STANDARD_ID_LIMIT
        if message.frame_id > limit:
            frame = "an extended frame's 29" if message.is_extended_frame else "a standard frame's 11"
            self.report(
                "frame-id-too-large",
                f"message {message.name!r} has the frame id {message.frame_id:#x}, more than {frame} bits",
                message,
            )

    def nodes_of(self, names: str | Iterable[str], where: str, subject: object) -> None:
        for name in [names] if isinstance(names, str) else names:
            if name and name != PLACEHOLDER_NODE and name not in self.nodes:
                self.report("unknown-node", f"{where} names the node {name!r}, which BU_ does not list", subject)

    def signals(self, message: Message) -> None:
        frame_bytes = max(message.length, 0)
        seen: set[str] = set()
        # Signals always present share no bit; those of one multiplexer value
        # share none with each other nor with those always present.
        always: Occupancy[Signal] = Occupancy()
        multiplexed: list[tuple[int, Signal]] = []
        for signal in message.signals:
            if signal.name in seen:
                self.report("duplicate-name", f"message {message.name!r} has two signals named {signal.name!r}", signal)
            seen.add(signal.name)
            self.nodes_of(signal.record.receivers, f"signal {signal.name!r} of message {message.name!r}", signal)
            self.signal_kind(message, signal)
            bits = big_endian_bits if signal.byte_order == "big_endian" else little_endian_bits
            mask, inside = bits(signal.start, signal.length, frame_bytes)
            if not inside:
                self.report(
                    "signal-outside-message",
                    f"signal {signal.name!r} ({signal.start}|{signal.length}) does not fit in the {message.length}"
                    f" bytes of message {message.name!r}",
                    signal,
                )
            if signal.multiplexer_ids is None:
                self.overlap(message, signal, mask, always)
                always.add(mask, signal)
            else:
                multiplexed.append((mask, signal))
        selected: dict[int, Occupancy[Signal]] = {}
        for mask, signal in multiplexed:
            self.overlap(message, signal, mask, always)
            for value in signal.multiplexer_ids or ():
                group = selected.setdefault(value, Occupancy())
                self.overlap(message, signal, mask, group)
                group.add(mask, signal)

    def overlap(self, message: Message, signal: Signal, mask: int, occupancy: Occupancy[Signal]) -> None:
        found = occupancy.holder(mask)
        if found is not None:
            other, bit = found
            self.report(
                "signal-overlap",
                f"signals {other.name!r} and {signal.name!r} of message {message.name!r} share bit {bit}",
                signal,
            )

    def signal_kind(self, message: Message, signal: Signal) -> None:
        where = f"signal {signal.name!r} of message {message.name!r}"
        if signal.record.byte_order not in (0, 1):
            self.report("invalid-signal", f"{where} has the byte order {signal.record.byte_order}, not 0 or 1", signal)
        value_type = self.db._tables.value_types.get((message.record.id, signal.short_name))
        if value_type in (1, 2) and signal.length != 32 * value_type:
            kind = "single" if value_type == 1 else "double"
            self.report(
                "invalid-signal",
                f"{where} is a {kind} float of {signal.length} bits, not {32 * value_type}",
                signal,
            )
        elif value_type not in (None, 0, 1, 2):
            self.report("invalid-signal", f"{where} has the SIG_VALTYPE_ {value_type}, not 0, 1 or 2", signal)

    # Statements that refer to messages, signals, nodes and variables.

    def message_of(self, raw_id: int, statement: str, subject: object) -> Message | None:
        message = self.by_raw_id.get(raw_id)
        if message is None:
            self.report("unknown-message", f"{statement} refers to message {raw_id}, which does not exist", subject)
        return message

    def signal_of(self, raw_id: int, name: str, statement: str, subject: object) -> None:
        message = self.message_of(raw_id, statement, subject)
        if message is not None and not any(signal.short_name == name for signal in message.signals):
            self.report(
                "unknown-signal",
                f"{statement} refers to signal {name!r} of message {message.name!r}, which does not exist",
                subject,
            )

    def variable_of(self, name: str, statement: str, subject: object) -> None:
        if name not in self.variables:
            self.report(
                "unknown-environment-variable",
                f"{statement} refers to environment variable {name!r}, which does not exist",
                subject,
            )

    def references(self) -> None:
        record = self.db.record
        for comment in record.comments:
            # Comment.Type numbers its kinds as the attribute object types do.
            kind = object_kind(int(comment.type))
            if kind == "node":
                self.nodes_of(comment.name, "CM_ BU_", comment)
            elif kind == "message":
                self.message_of(comment.id, "CM_ BO_", comment)
            elif kind == "signal":
                self.signal_of(comment.id, comment.name, "CM_ SG_", comment)
            elif kind == "environment_variable":
                self.variable_of(comment.name, "CM_ EV_", comment)
        for (raw_id, name), table in self.db._tables.signal_choices.items():
            self.signal_of(raw_id, name, "VAL_", table)
        for value_type in record.signal_extended_value_types:
            self.signal_of(value_type.message_id, value_type.signal_name, "SIG_VALTYPE_", value_type)
        for group in record.signal_groups:
            message = self.message_of(group.message_id, f"SIG_GROUP_ {group.name}", group)
            for name in group.signals if message is not None else ():
                self.signal_of(group.message_id, name, f"SIG_GROUP_ {group.name}", group)
        for transmitter in record.message_transmitters:
            message = self.message_of(transmitter.message_id, "BO_TX_BU_", transmitter)
            if message is not None:
                self.nodes_of(transmitter.transmitters, f"BO_TX_BU_ of message {message.name!r}", transmitter)
        for variable in self.db.environment_variables:
            self.nodes_of(variable.record.access_nodes, f"environment variable {variable.name!r}", variable)

    # Attributes.

    def attributes(self) -> None:
        tables = self.db._tables
        for value in self.db.record.attribute_values:
            kind = object_kind(int(value.object_type))
            name = unescape(value.name)
            statement = f"BA_REL_ {name!r}" if kind.startswith("node_") else f"BA_ {name!r}"
            self.attribute_target(value, kind, statement)
            definition = tables.definitions_of(kind).get(name)
            if definition is None:
                elsewhere = [k for k in tables.definitions if name in tables.definitions[k]]
                defined = f"; it is defined for {_NAMES[elsewhere[0]]}" if elsewhere else ""
                self.report(
                    "undefined-attribute", f"{statement} sets an attribute not defined for {_NAMES[kind]}{defined}", value
                )
            else:
                self.attribute_value(definition, value.value, statement, value, label_first=False)
        for definition in tables.all_definitions:
            text = definition.record.default_value
            # Without a default, the definition's own (minimum, first label) holds.
            if text or definition.value_type == "STRING":
                statement = f"BA_DEF_DEF_ {definition.name!r}"
                self.attribute_value(definition, text, statement, definition, label_first=True)

    def attribute_value(
        self, definition: AttributeDefinition, text: str, where: str, subject: object, *, label_first: bool
    ) -> None:
        reason = definition.problem(text, label_first=label_first)
        if reason is not None:
            self.report("invalid-attribute-value", f"{where}: {reason}", subject)

    def attribute_target(self, value: tamsil.AttributeValue, kind: str, statement: str) -> None:
        """The object an attribute value is set on must exist."""
        if kind == "message":
            self.message_of(value.message_id, statement, value)
        elif kind == "signal":
            self.signal_of(value.message_id, value.second_object_name, statement, value)
        elif kind == "environment_variable":
            self.variable_of(value.object_name, statement, value)
        elif kind != "network":
            self.nodes_of(value.object_name, statement, value)
            if kind == "node_signal":
                self.signal_of(value.message_id, value.second_object_name, statement, value)
            elif kind == "node_message":
                self.message_of(value.message_id, statement, value)
            elif kind == "node_environment_variable":
                self.variable_of(value.second_object_name, statement, value)

    def duplicate_definitions(self) -> None:
        seen: set[str] = set()
        for definition in self.db._tables.all_definitions:
            if definition.name in seen:
                self.report(
                    "duplicate-name",
                    f"the attribute {definition.name!r} is defined twice; the second definition is ignored",
                    definition,
                )
            seen.add(definition.name)
