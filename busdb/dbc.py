"""CAN databases read from DBC files: messages, signals and nodes with lookups,
long names, value names, comments and typed attributes.

The names of the classes' attributes follow those of cantools, so that its
users find their way. Objects are made when first asked for: loading a file
costs the reader's parse and little more.
"""

from __future__ import annotations

import math
from collections.abc import Buffer, Iterator, Mapping
from functools import cached_property
from typing import TYPE_CHECKING, Any, Final, TypeVar

from . import codec
from ._source import Source, unescape
from .attributes import AttributeDefinition, AttributeValue

if TYPE_CHECKING:
    import numpy.typing as npt
    import tamsil

    from . import _codec
    from .diagnostics import Diagnostic, Problem
    from .tables import DecodedLog, LogSource

__all__ = ["Database", "EnvironmentVariable", "Message", "Node", "Signal", "PLACEHOLDER_NODE"]

PLACEHOLDER_NODE: Final = "Vector__XXX"
"""The node name a DBC file writes where a message has no sender or a signal no
receiver; busdb leaves it out of `senders` and `receivers`."""

INDEPENDENT_SIGNALS: Final = "VECTOR__INDEPENDENT_SIG_MSG"
"""The name of the pseudo-message that holds the signals no message sends."""

EXTENDED_FRAME_FLAG: Final = 0x80000000
"""Bit 31 of an identifier as written in a DBC file: the message is an extended (29-bit) frame."""

_LONG_NAMES: Final = {
    "node": "SystemNodeLongSymbol",
    "message": "SystemMessageLongSymbol",
    "signal": "SystemSignalLongSymbol",
    "environment_variable": "SystemEnvVarLongSymbol",
}

# Reader numbers of Comment.Type and AttributeValue.ObjectType.
_NODE, _MESSAGE, _SIGNAL, _ENVVAR = 0, 1, 2, 3

_FLOAT_TYPES: Final[dict[int | None, codec.FloatType]] = {1: "single", 2: "double"}
"""SIG_VALTYPE_ numbers of the IEEE float kinds."""

SignalKey = tuple[int, str]
"""A signal as the file refers to it: the message id as written and the signal's name in SG_."""

_Key = TypeVar("_Key", str, int, SignalKey)


def _choices(table: tamsil.ValueTable) -> dict[int, str]:
    """A value table's descriptions by raw value; a value that is not a whole
    number cannot be a raw signal value and is left out."""
    result: dict[int, str] = {}
    for entry in table.descriptions:
        value = entry.value
        if math.isfinite(value) and value.is_integer():
            result[int(value)] = unescape(entry.description)
    return result


def _attributes(
    definitions: dict[str, AttributeDefinition], written: dict[str, str] | None
) -> dict[str, AttributeValue]:
    """Every attribute defined for a kind of object: the value the file sets,
    typed, or the definition's default; then values set without a definition,
    as text."""
    result: dict[str, AttributeValue] = {}
    written = written or {}
    for name, definition in definitions.items():
        text = written.get(name)
        result[name] = definition.default if text is None else definition.value(text)
    for name, text in written.items():
        if name not in definitions:
            result[name] = unescape(text)
    return result


class _Tables:
    """What the statements after the messages say about each object, by the
    name or id the file refers to it with. Built once per database, when first
    needed."""

    def __init__(self, record: tamsil.DbcFile) -> None:
        self.generic_comment: str | None = None
        self.node_comments: dict[str, str] = {}
        self.message_comments: dict[int, str] = {}
        self.signal_comments: dict[SignalKey, str] = {}
        self.variable_comments: dict[str, str] = {}
        for comment in record.comments:
            kind = int(comment.type)
            text = unescape(comment.comment)
            if kind == _MESSAGE:
                self.message_comments[comment.id] = text
            elif kind == _SIGNAL:
                self.signal_comments[(comment.id, comment.name)] = text
            elif kind == _NODE:
                self.node_comments[comment.name] = text
            elif kind == _ENVVAR:
                self.variable_comments[comment.name] = text
            else:
                self.generic_comment = text

        # VAL_ on a signal is named "<message id> <signal>"; a VAL_TABLE_ and
        # the VAL_ of an environment variable by a bare name.
        self.signal_choices: dict[SignalKey, tamsil.ValueTable] = {}
        self.named_choices: dict[str, tamsil.ValueTable] = {}
        for table in record.value_tables:
            head, blank, tail = table.name.partition(" ")
            if blank and head.isdigit():
                self.signal_choices[(int(head), tail)] = table
            else:
                self.named_choices[table.name] = table

        self.definitions: dict[str, dict[str, AttributeDefinition]] = {}
        self.all_definitions: list[AttributeDefinition] = []
        for definition_record in record.attribute_definitions:
            definition = AttributeDefinition(definition_record)
            self.all_definitions.append(definition)
            # The first definition of a name holds, as for BA_DEF_DEF_.
            self.definitions.setdefault(definition.object_kind, {}).setdefault(definition.name, definition)

        self.network_values: dict[str, str] = {}
        self.node_values: dict[str, dict[str, str]] = {}
        self.message_values: dict[int, dict[str, str]] = {}
        self.signal_values: dict[SignalKey, dict[str, str]] = {}
        self.variable_values: dict[str, dict[str, str]] = {}
        self.relation_values: list[tamsil.AttributeValue] = []
        for value in record.attribute_values:
            kind = int(value.object_type)
            name = unescape(value.name)
            if kind == _MESSAGE:
                self.message_values.setdefault(value.message_id, {})[name] = value.value
            elif kind == _SIGNAL:
                key = (value.message_id, value.second_object_name)
                self.signal_values.setdefault(key, {})[name] = value.value
            elif kind == _NODE:
                self.node_values.setdefault(value.object_name, {})[name] = value.value
            elif kind == _ENVVAR:
                self.variable_values.setdefault(value.object_name, {})[name] = value.value
            elif kind < 7:
                self.relation_values.append(value)
            else:
                self.network_values[name] = value.value

        self.node_renames = self._long_names("node", self.node_values)
        self.message_long_names = self._long_names("message", self.message_values)
        self.signal_long_names = self._long_names("signal", self.signal_values)
        self.variable_long_names = self._long_names("environment_variable", self.variable_values)

        self.transmitters: dict[int, list[str]] = {}
        for transmitter in record.message_transmitters:
            self.transmitters.setdefault(transmitter.message_id, []).extend(transmitter.transmitters)
        self.value_types: dict[SignalKey, int] = {
            (entry.message_id, entry.signal_name): entry.value_type for entry in record.signal_extended_value_types
        }
        self.signal_groups: dict[int, list[tamsil.SignalGroup]] = {}
        for group in record.signal_groups:
            self.signal_groups.setdefault(group.message_id, []).append(group)

    def definitions_of(self, kind: str) -> dict[str, AttributeDefinition]:
        return self.definitions.get(kind, {})

    @staticmethod
    def _long_names(kind: str, values: dict[_Key, dict[str, str]]) -> dict[_Key, str]:
        """The long names that attributes give, for names longer than a DBC
        statement takes, by the name or key the file uses."""
        attribute = _LONG_NAMES[kind]
        return {key: unescape(written[attribute]) for key, written in values.items() if written.get(attribute)}


class Node:
    """A node (ECU) of the BU_ statement."""

    __slots__ = ("name", "short_name", "comment", "_database", "_tables", "_attributes")

    name: str
    """The node's name; its SystemNodeLongSymbol where the file gives one."""
    short_name: str
    """The name as the BU_ statement writes it."""
    comment: str | None

    def __init__(self, database: Database, short_name: str, tables: _Tables) -> None:
        self._database = database
        self.short_name = short_name
        self.name = tables.node_renames.get(short_name, short_name)
        self.comment = tables.node_comments.get(short_name)
        self._tables = tables
        self._attributes: dict[str, AttributeValue] | None = None

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for nodes, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._tables
            self._attributes = _attributes(tables.definitions_of("node"), tables.node_values.get(self.short_name))
        return self._attributes

    def __repr__(self) -> str:
        return f"Node({self.name!r})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self._database, "_node_map", self.short_name))


class Signal:
    """One signal (SG_) of a message.

    `start` is the start bit as written: the least significant bit of a
    little-endian signal, the most significant bit of a big-endian one, in
    the numbering of the DBC file. `scale` and `offset` turn a raw value into
    a physical one (raw * scale + offset). `minimum` and `maximum` are None
    where the file writes [0|0]. `choices` are the value names of a VAL_
    statement. Multiplexing: a multiplexer switch has `is_multiplexer`; a
    multiplexed signal has `multiplexer_ids` (the switch values that select
    it) and `multiplexer_signal` (the switch's name).
    """

    __slots__ = (
        "message",
        "record",
        "name",
        "short_name",
        "start",
        "length",
        "byte_order",
        "is_signed",
        "is_float",
        "scale",
        "offset",
        "minimum",
        "maximum",
        "unit",
        "receivers",
        "is_multiplexer",
        "multiplexer_ids",
        "multiplexer_signal",
        "_choices",
        "_attributes",
    )

    message: Message
    record: tamsil.Signal
    name: str
    """The signal's name; its SystemSignalLongSymbol where the file gives one."""
    short_name: str
    """The name as the SG_ line writes it."""
    start: int
    length: int
    byte_order: str
    """"little_endian" (@1, Intel) or "big_endian" (@0, Motorola)."""
    is_signed: bool
    is_float: bool
    """True for an IEEE float (SIG_VALTYPE_ 1: single, 32 bits; 2: double, 64 bits)."""
    scale: float
    offset: float
    minimum: float | None
    maximum: float | None
    unit: str
    receivers: list[str]
    is_multiplexer: bool
    multiplexer_ids: list[int] | None
    multiplexer_signal: str | None

    def __init__(self, message: Message, record: tamsil.Signal, tables: _Tables) -> None:
        self.message = message
        self.record = record
        short_name = self.short_name = record.name
        # Most files have no long names, no float signals and no multiplexing:
        # those lookups are skipped when their tables are empty.
        if tables.signal_long_names:
            self.name = tables.signal_long_names.get((message._raw_id, short_name), short_name)
        else:
            self.name = short_name
        self.start = record.start_bit
        self.length = record.size
        self.byte_order = "big_endian" if record.byte_order == 0 else "little_endian"
        self.is_signed = record.sign == "-"
        self.is_float = bool(tables.value_types) and tables.value_types.get((message._raw_id, short_name)) in (1, 2)
        self.scale = record.factor
        self.offset = record.offset
        minimum = record.minimum
        maximum = record.maximum
        if minimum == 0 and maximum == 0:
            self.minimum = self.maximum = None
        else:
            self.minimum = minimum
            self.maximum = maximum
        unit = record.unit
        self.unit = unescape(unit) if "\\" in unit else unit
        receivers = record.receivers
        renames = tables.node_renames
        if renames or PLACEHOLDER_NODE in receivers:
            receivers = [renames.get(name, name) for name in receivers if name != PLACEHOLDER_NODE]
        self.receivers = receivers
        indicator = record.multiplexer_indicator
        self.multiplexer_ids = None
        self.is_multiplexer = False
        if indicator:
            self.is_multiplexer = indicator.endswith("M")
            number = indicator[1:].removesuffix("M")
            if indicator.startswith("m") and number.isdigit():
                self.multiplexer_ids = [int(number)]
        self.multiplexer_signal = None  # set by the message, which knows its switch
        self._choices: dict[int, str] | None | bool = False
        self._attributes: dict[str, AttributeValue] | None = None

    @property
    def _key(self) -> SignalKey:
        return (self.message._raw_id, self.short_name)

    @property
    def choices(self) -> dict[int, str] | None:
        """The value names of the signal's VAL_ statement by raw value, or None."""
        if self._choices is False:
            table = self.message._database._tables.signal_choices.get(self._key)
            self._choices = None if table is None else _choices(table)
        assert self._choices is not True
        return self._choices

    @property
    def comment(self) -> str | None:
        return self.message._database._tables.signal_comments.get(self._key)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for signals, typed, defaults filled in."""
        if self._attributes is None:
            tables = self.message._database._tables
            self._attributes = _attributes(tables.definitions_of("signal"), tables.signal_values.get(self._key))
        return self._attributes

    @property
    def float_type(self) -> codec.FloatType | None:
        """"single" (SIG_VALTYPE_ 1) or "double" (2) for an IEEE float signal, else None."""
        return _FLOAT_TYPES.get(self.message._database._tables.value_types.get(self._key))

    def __repr__(self) -> str:
        sign = "-" if self.is_signed else "+"
        order = 1 if self.byte_order == "little_endian" else 0
        return (
            f"Signal({self.name!r}, {self.start}|{self.length}@{order}{sign},"
            f" scale={self.scale:g}, offset={self.offset:g}, unit={self.unit!r})"
        )

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self.message, "signals", self.message.signals.index(self)))


class Message:
    """One message (BO_) and its signals.

    `frame_id` is the 11- or 29-bit identifier; the extended-frame flag that
    the file writes into the id (bit 31) is `is_extended_frame`. `length` is
    in bytes. `senders` are the BO_ transmitter, then those of BO_TX_BU_.
    """

    __slots__ = (
        "_database",
        "_raw_id",
        "record",
        "name",
        "short_name",
        "frame_id",
        "is_extended_frame",
        "length",
        "senders",
        "_signals",
        "_by_name",
        "_attributes",
        "_codec_engine",
    )

    record: tamsil.Message
    name: str
    """The message's name; its SystemMessageLongSymbol where the file gives one."""
    short_name: str
    """The name as the BO_ statement writes it."""
    frame_id: int
    is_extended_frame: bool
    length: int
    senders: list[str]

    def __init__(self, database: Database, record: tamsil.Message, tables: _Tables) -> None:
        self._database = database
        self.record = record
        raw_id = self._raw_id = record.id
        short_name = self.short_name = record.name
        self.name = tables.message_long_names.get(raw_id, short_name)
        self.is_extended_frame = bool(raw_id & EXTENDED_FRAME_FLAG)
        self.frame_id = raw_id & ~EXTENDED_FRAME_FLAG
        self.length = record.size
        senders = database._node_names([record.transmitter, *tables.transmitters.get(raw_id, ())])
        self.senders = list(dict.fromkeys(senders))
        self._signals: list[Signal] | None = None
        self._by_name: dict[str, Signal] | None = None
        self._attributes: dict[str, AttributeValue] | None = None
        self._codec_engine: _codec.Message | None = None

    @property
    def signals(self) -> list[Signal]:
        """The signals in file order."""
        if self._signals is None:
            records = self.record.signals
            # A multiplexed signal is selected by the message's multiplexer
            # switch (M). The extended multiplexing of SG_MUL_VAL_ statements,
            # which the reader does not keep, cannot be seen here.
            switch = next((r.name for r in records if r.multiplexer_indicator == "M"), None)
            tables = self._database._tables
            signals = [Signal(self, r, tables) for r in records]
            if switch is not None:
                switch_name = next(s.name for s in signals if s.short_name == switch)
                for signal in signals:
                    if signal.multiplexer_ids is not None:
                        signal.multiplexer_signal = switch_name
            self._signals = signals
        return self._signals

    def signal(self, name: str) -> Signal:
        """The signal of this name (long or as written). Raises KeyError."""
        if self._by_name is None:
            by_name: dict[str, Signal] = {}
            for signal in self.signals:
                by_name.setdefault(signal.short_name, signal)
            for signal in self.signals:
                by_name.setdefault(signal.name, signal)
            self._by_name = by_name
        try:
            return self._by_name[name]
        except KeyError:
            raise KeyError(f"message {self.name!r} has no signal {name!r}") from None

    def __iter__(self) -> Iterator[Signal]:
        return iter(self.signals)

    def __len__(self) -> int:
        return len(self.signals)

    def __contains__(self, name: object) -> bool:
        try:
            self.signal(name)  # type: ignore[arg-type]
        except (KeyError, TypeError):
            return False
        return True

    @property
    def comment(self) -> str | None:
        return self._database._tables.message_comments.get(self._raw_id)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for messages, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._database._tables
            self._attributes = _attributes(tables.definitions_of("message"), tables.message_values.get(self._raw_id))
        return self._attributes

    @property
    def cycle_time(self) -> int | None:
        """The GenMsgCycleTime attribute (ms), its default included; None when absent or 0."""
        value = self.attributes.get("GenMsgCycleTime")
        if isinstance(value, str) or value is None or not math.isfinite(value) or int(value) == 0:
            return None
        return int(value)

    @property
    def signal_groups(self) -> dict[str, list[str]]:
        """The SIG_GROUP_ groups of this message: name -> signal names."""
        groups: dict[str, list[str]] = {}
        for group in self._database._tables.signal_groups.get(self._raw_id, ()):
            groups[group.name] = [self._signal_name(name) for name in group.signals]
        return groups

    def _signal_name(self, short_name: str) -> str:
        try:
            return self.signal(short_name).name
        except KeyError:
            return short_name

    @property
    def is_multiplexed(self) -> bool:
        """True when the message has a multiplexer switch."""
        return any(signal.is_multiplexer for signal in self.signals)

    @property
    def protocol(self) -> str | None:
        """"j1939" for a J1939 parameter group (VFrameFormat J1939PG, or ProtocolType J1939 on the
        message or the network), else None."""
        own = self.attributes
        if own.get("VFrameFormat") == "J1939PG" or "J1939" in (
            own.get("ProtocolType"),
            self._database.attributes.get("ProtocolType"),
        ):
            return "j1939"
        return None

    def decode(self, data: Buffer, *, decode_choices: bool = True, scaling: bool = True) -> dict[str, codec.Value]:
        """Signal name -> value of one frame (see busdb.codec). Raises DecodeError."""
        engine = self._codec_engine or codec.engine(self)
        return engine.decode(data, decode_choices, scaling)

    def encode(self, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True) -> bytes:
        """The frame carrying these values, numbers or choice names (see busdb.codec). Raises EncodeError."""
        engine = self._codec_engine or codec.encoder(self)
        return engine.encode(values, scaling, strict)

    def decode_array(self, payloads: object, *, scaling: bool = True) -> dict[str, npt.NDArray[Any]]:
        """Signal name -> numpy column, one row per frame of `payloads` (see busdb.codec)."""
        return codec.decode_array(self, payloads, scaling=scaling)

    def __repr__(self) -> str:
        kind = "extended" if self.is_extended_frame else "standard"
        return (
            f"Message({self.name!r}, frame_id={self.frame_id:#x} ({kind}), length={self.length},"
            f" signals={len(self.signals)})"
        )

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self._database, "_all_messages", self._database._all_messages.index(self)))


class EnvironmentVariable:
    """An environment variable (EV_)."""

    __slots__ = (
        "record",
        "name",
        "short_name",
        "type",
        "minimum",
        "maximum",
        "unit",
        "initial_value",
        "id",
        "access_nodes",
        "comment",
        "choices",
        "_database",
        "_tables",
        "_attributes",
    )

    record: tamsil.EnvironmentVariable
    name: str
    """The variable's name; its SystemEnvVarLongSymbol where the file gives one."""
    short_name: str
    type: int
    """The type number written after the colon (0 integer, 1 float, 2 string)."""
    minimum: float
    maximum: float
    unit: str
    initial_value: float
    id: int
    access_nodes: list[str]
    comment: str | None
    choices: dict[int, str] | None

    def __init__(self, database: Database, record: tamsil.EnvironmentVariable, tables: _Tables) -> None:
        self._database = database
        self.record = record
        short_name = self.short_name = record.name
        self.name = tables.variable_long_names.get(short_name, short_name)
        self.type = record.type
        self.minimum = record.min
        self.maximum = record.max
        self.unit = unescape(record.unit)
        self.initial_value = record.initial_value
        self.id = record.id
        self.access_nodes = database._node_names(record.access_nodes)
        self.comment = tables.variable_comments.get(short_name)
        table = tables.named_choices.get(short_name)
        self.choices = None if table is None else _choices(table)
        self._tables = tables
        self._attributes: dict[str, AttributeValue] | None = None

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for environment variables, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._tables
            self._attributes = _attributes(
                tables.definitions_of("environment_variable"), tables.variable_values.get(self.short_name)
            )
        return self._attributes

    def __repr__(self) -> str:
        return f"EnvironmentVariable({self.name!r}, [{self.minimum:g}|{self.maximum:g}], unit={self.unit!r})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        position = self._database.environment_variables.index(self)
        return (child, (self._database, "environment_variables", position))


class Database:
    """A CAN database read from a DBC file.

    Look messages up with `message()` by name or frame id; iterate over the
    messages; `in` tells whether a name or frame id is there. `diagnostics`
    lists what the reader could not read; `check()` lists what a CAN tool
    would refuse. A Database pickles (as the file's bytes, read again).
    """

    filename: str
    """The file's name, or the name given to load_string."""
    encoding: str
    """The encoding the text was read in: "utf-8", "cp1252", or the one named."""
    diagnostics: list[Diagnostic]
    """What the reader found wrong in the text, in file order."""
    record: tamsil.DbcFile
    """The tamsil record the database was made from."""

    def __init__(
        self, record: tamsil.DbcFile, diagnostics: list[Diagnostic], source: Source, encoding: str | None
    ) -> None:
        self.record = record
        self.diagnostics = diagnostics
        self.filename = source.filename
        self.encoding = source.encoding
        self._source = source
        self._encoding_argument = encoding

    def __reduce__(self) -> tuple[object, ...]:
        from ._loading import load_again

        return (load_again, ("dbc", self._source.original, self._encoding_argument, self.filename))

    @cached_property
    def _tables(self) -> _Tables:
        return _Tables(self.record)

    @cached_property
    def version(self) -> str:
        return unescape(self.record.version)

    @cached_property
    def comment(self) -> str | None:
        """The comment on the whole network (CM_ without an object)."""
        return self._tables.generic_comment

    @cached_property
    def _node_map(self) -> dict[str, Node]:
        tables = self._tables
        nodes: dict[str, Node] = {}
        for name in self.record.nodes:
            if name not in nodes:
                nodes[name] = Node(self, name, tables)
        return nodes

    def _node_names(self, short_names: list[str]) -> list[str]:
        """Node names as shown: long names, the placeholder left out."""
        renames = self._tables.node_renames
        return [renames.get(name, name) for name in short_names if name and name != PLACEHOLDER_NODE]

    @property
    def nodes(self) -> list[Node]:
        """The nodes of BU_, each once, in file order."""
        return list(self._node_map.values())

    def node(self, name: str) -> Node:
        """The node of this name (long or as written). Raises KeyError."""
        node = self._node_map.get(name)
        if node is None:
            node = next((n for n in self._node_map.values() if n.name == name), None)
        if node is None:
            raise KeyError(f"no node named {name!r}")
        return node

    @cached_property
    def _all_messages(self) -> list[Message]:
        tables = self._tables
        return [Message(self, record, tables) for record in self.record.messages]

    @cached_property
    def messages(self) -> list[Message]:
        """The messages in file order.

        The message VECTOR__INDEPENDENT_SIG_MSG, in which CANdb++ keeps the
        signals that no message sends, is not among them."""
        return [message for message in self._all_messages if message.short_name != INDEPENDENT_SIGNALS]

    @cached_property
    def _lookup(self) -> tuple[dict[str, Message], dict[int, Message]]:
        by_name: dict[str, Message] = {}
        by_id: dict[int, Message] = {}
        for message in self.messages:
            by_name.setdefault(message.name, message)
            by_id.setdefault(message.frame_id, message)
        for message in self.messages:
            by_name.setdefault(message.short_name, message)
            by_id.setdefault(message._raw_id, message)
        return by_name, by_id

    def message(self, key: str | int) -> Message:
        """The message of this name (long or as written) or frame id.

        A frame id is looked up without the extended-frame flag; an id written
        with it (bit 31 set) is found too. Where two messages share a name or
        id, the first in the file is found. Raises KeyError."""
        by_name, by_id = self._lookup
        if isinstance(key, str):
            found = by_name.get(key)
            if found is None:
                raise KeyError(f"no message named {key!r}")
            return found
        if isinstance(key, int) and not isinstance(key, bool):
            found = by_id.get(key)
            if found is None:
                raise KeyError(f"no message with frame id {key:#x} ({key})")
            return found
        raise TypeError(f"a message is looked up by name (str) or frame id (int), not {type(key).__name__}")

    def decode_message(
        self, key: str | int, data: Buffer, *, decode_choices: bool = True, scaling: bool = True
    ) -> dict[str, codec.Value]:
        """Message.decode of the message of this name or frame id."""
        return self.message(key).decode(data, decode_choices=decode_choices, scaling=scaling)

    def encode_message(
        self, key: str | int, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True
    ) -> bytes:
        """Message.encode of the message of this name or frame id."""
        return self.message(key).encode(values, scaling=scaling, strict=strict)

    def decode_frames(
        self, frame_ids: object, payloads: object, *, scaling: bool = True, is_extended_frame: object = None
    ) -> codec.FrameColumns:
        """A log of frames of many messages, decoded natively (see busdb.codec.decode_frames).

        `frame_ids`: N frame ids, as `Message.frame_id`; `payloads`: an N x 8 or N x 64 uint8
        array; `is_extended_frame`: N flags, to match frames by frame format too. Returns
        message name -> (rows, columns); `unknown_frames` counts the frames no message takes."""
        return codec.decode_frames(
            self.messages, frame_ids, payloads, scaling=scaling, is_extended_frame=is_extended_frame
        )

    def decode_log(self, source: LogSource, *, decode_choices: bool = False, scaling: bool = True) -> DecodedLog:
        """A whole log (a path, a Frames or Frames chunks) decoded into a pyarrow Table per
        message (see busdb.tables). Needs pyarrow."""
        from .tables import decode_log

        return decode_log(self, source, decode_choices=decode_choices, scaling=scaling)

    def __iter__(self) -> Iterator[Message]:
        return iter(self.messages)

    def __len__(self) -> int:
        return len(self.messages)

    def __contains__(self, key: object) -> bool:
        try:
            self.message(key)  # type: ignore[arg-type]
        except (KeyError, TypeError):
            return False
        return True

    @cached_property
    def value_tables(self) -> dict[str, dict[int, str]]:
        """The VAL_TABLE_ tables: name -> value names by raw value."""
        variables = {variable.short_name for variable in self.environment_variables}
        return {name: _choices(table) for name, table in self._tables.named_choices.items() if name not in variables}

    @cached_property
    def environment_variables(self) -> list[EnvironmentVariable]:
        tables = self._tables
        return [EnvironmentVariable(self, record, tables) for record in self.record.environment_variables]

    @cached_property
    def attribute_definitions(self) -> dict[str, AttributeDefinition]:
        """The attribute definitions by name; where a name is defined twice, the first."""
        definitions: dict[str, AttributeDefinition] = {}
        for definition in self._tables.all_definitions:
            definitions.setdefault(definition.name, definition)
        return definitions

    @cached_property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for the network as a whole, typed, defaults filled in."""
        tables = self._tables
        return _attributes(tables.definitions_of("network"), tables.network_values)

    def check(self) -> list[Problem]:
        """What a CAN tool would refuse and the reader accepts; empty for a correct file."""
        from .dbc_checks import check_database

        return check_database(self)

    def __repr__(self) -> str:
        return (
            f"<busdb.Database {self.filename!r}: {len(self.messages)} messages, {len(self._node_map)} nodes,"
            f" {len(self.diagnostics)} diagnostics>"
        )
