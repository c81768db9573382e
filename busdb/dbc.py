"""CAN databases read from DBC files: messages, signals and nodes with lookups,
long names, value names, comments and typed attributes.

The names of the classes' attributes follow those of cantools, so that its
users find their way. Objects are made when first asked for: loading a file
costs the reader's parse and little more. Every object is read-only: its
attributes are properties without setters.
"""

from __future__ import annotations

import math
import operator
from collections.abc import Buffer, Iterator, Mapping
from functools import cached_property
from typing import TYPE_CHECKING, Any, ClassVar, Final, Generic, TypeVar

from . import _multiplexing, codec
from ._dbc_format import EXTENDED_FRAME_FLAG, PLACEHOLDER_NODE, SignalKey, signal_key
from ._model import File, missing
from ._pickling import child
from ._source import Source, unescape
from ._statements import StatementIndex, skip_positions
from .attributes import AttributeDefinition, AttributeValue

if TYPE_CHECKING:
    import numpy.typing as npt
    import tamsil

    from . import _codec
    from .diagnostics import Diagnostic
    from .tables import DecodedLog, LogSource

__all__ = ["Database", "EnvironmentVariable", "Message", "Node", "Signal"]

INDEPENDENT_SIGNALS: Final = "VECTOR__INDEPENDENT_SIG_MSG"
"""The name of the pseudo-message that holds the signals no message sends."""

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

        # The VAL_ of a signal, and by a bare name a VAL_TABLE_ and the VAL_ of
        # an environment variable.
        self.signal_choices: dict[SignalKey, tamsil.ValueTable] = {}
        self.named_choices: dict[str, tamsil.ValueTable] = {}
        for table in record.value_tables:
            key = signal_key(table)
            if key is not None:
                self.signal_choices[key] = table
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



def _written(
    definitions: dict[str, AttributeDefinition], written: dict[str, str] | None, name: str
) -> AttributeValue | None:
    """An attribute's value as the file sets it, typed, else the default its BA_DEF_DEF_ writes,
    else None (not the default busdb fills in for a definition without one)."""
    definition = definitions.get(name)
    text = (written or {}).get(name)
    if text is not None:
        return unescape(text) if definition is None else definition.value(text)
    if definition is not None and definition.record.default_value:
        return definition.default
    return None


_UNREAD: Final[dict[int, str]] = {}
"""A signal's value names before they are first read."""

_J1939_FRAME: Final = "J1939PG"
_J1939_PROTOCOL: Final = "J1939"
_FD_FRAMES: Final = ("StandardCAN_FD", "ExtendedCAN_FD")


_Record = TypeVar("_Record", "tamsil.Message", "tamsil.Signal", "tamsil.EnvironmentVariable")


class _Read(Generic[_Record]):
    """What the objects read from a statement share: the reader's record of the statement, the
    object's name and the name as the statement writes it."""

    __slots__ = ("_record", "_name", "_short_name")

    _record: _Record
    _name: str
    _short_name: str

    @property
    def record(self) -> _Record:
        """The tamsil record of the statement."""
        return self._record

    @property
    def name(self) -> str:
        """The name; its System...LongSymbol attribute (SystemMessageLongSymbol, ...) where the file
        gives one."""
        return self._name

    @property
    def short_name(self) -> str:
        """The name as the statement writes it (a lookup takes it too)."""
        return self._short_name


class Node:
    """A node (ECU) of the BU_ statement."""

    __slots__ = ("_database", "_tables", "_name", "_short_name", "_comment", "_attributes")

    def __init__(self, database: Database, short_name: str, tables: _Tables) -> None:
        self._database = database
        self._tables = tables
        self._short_name = short_name
        self._name = tables.node_renames.get(short_name, short_name)
        self._comment = tables.node_comments.get(short_name)
        self._attributes: dict[str, AttributeValue] | None = None

    @property
    def name(self) -> str:
        """The node's name; its SystemNodeLongSymbol where the file gives one."""
        return self._name

    @property
    def short_name(self) -> str:
        """The name as the BU_ statement writes it."""
        return self._short_name

    @property
    def comment(self) -> str | None:
        """The node's comment (CM_ BU_), or None."""
        return self._comment

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for nodes, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._tables
            self._attributes = _attributes(tables.definitions_of("node"), tables.node_values.get(self._short_name))
        return self._attributes

    def __repr__(self) -> str:
        return f"Node({self._name!r})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._database, "_node_map", self._short_name))


class Signal(_Read["tamsil.Signal"]):
    """One signal (SG_) of a message.

    `start` is the start bit as written: the least significant bit of a
    little-endian signal, the most significant bit of a big-endian one, in
    the numbering of the DBC file. `scale` and `offset` turn a raw value into
    a physical one (raw * scale + offset). `minimum` and `maximum` are None
    where the file writes [0|0]. `choices` are the value names of a VAL_
    statement. Multiplexing: a multiplexer switch has `is_multiplexer`; a
    multiplexed signal has `multiplexer_ids` (the switch values that select
    it) and `multiplexer_signal` (the switch's name), from its SG_MUL_VAL_
    statement where the file has one, otherwise from its mark (m3) and the
    message's switch (M).
    """

    __slots__ = (
        "_message",
        "_number",
        "_start",
        "_length",
        "_byte_order",
        "_is_signed",
        "_is_float",
        "_scale",
        "_offset",
        "_minimum",
        "_maximum",
        "_unit",
        "_receivers",
        "_mark",
        "_is_multiplexer",
        "_multiplexer_ids",
        "_multiplexer_signal",
        "_choices",
        "_attributes",
    )

    def __init__(self, message: Message, record: tamsil.Signal, number: int, tables: _Tables) -> None:
        self._message = message
        self._record = record
        self._number = number
        short_name = self._short_name = record.name
        # Most files have no long names, no float signals and no multiplexing:
        # those lookups are skipped when their tables are empty.
        if tables.signal_long_names:
            self._name = tables.signal_long_names.get((message._raw_id, short_name), short_name)
        else:
            self._name = short_name
        self._start = record.start_bit
        self._length = record.size
        self._byte_order = "big_endian" if record.byte_order == 0 else "little_endian"
        self._is_signed = record.sign == "-"
        self._is_float = bool(tables.value_types) and tables.value_types.get((message._raw_id, short_name)) in (1, 2)
        self._scale = record.factor
        self._offset = record.offset
        minimum = record.minimum
        maximum = record.maximum
        if minimum == 0 and maximum == 0:
            self._minimum = self._maximum = None
        else:
            self._minimum = minimum
            self._maximum = maximum
        unit = record.unit
        self._unit = unescape(unit) if "\\" in unit else unit
        receivers = record.receivers
        renames = tables.node_renames
        if renames or PLACEHOLDER_NODE in receivers:
            receivers = [renames.get(name, name) for name in receivers if name != PLACEHOLDER_NODE]
        self._receivers = receivers
        indicator = self._mark = record.multiplexer_indicator
        self._multiplexer_ids: list[int] | None = None
        self._is_multiplexer = False
        if indicator:
            self._is_multiplexer = indicator.endswith("M")
            number_text = indicator[1:].removesuffix("M")
            if indicator.startswith("m") and number_text.isdigit():
                self._multiplexer_ids = [int(number_text)]
        self._multiplexer_signal: str | None = None  # set by the message, which knows the switches
        self._choices: dict[int, str] | None = _UNREAD
        self._attributes: dict[str, AttributeValue] | None = None

    def _select(self, values: list[int] | None, switch: str | None) -> None:
        """The switch values that select this signal and the switch's name, as the message finds
        them."""
        self._multiplexer_ids = values
        self._multiplexer_signal = switch

    @property
    def message(self) -> Message:
        """The message the signal belongs to."""
        return self._message

    @property
    def start(self) -> int:
        """The start bit as written (see the class's notes)."""
        return self._start

    @property
    def length(self) -> int:
        """The length in bits."""
        return self._length

    @property
    def byte_order(self) -> str:
        """"little_endian" (@1, Intel) or "big_endian" (@0, Motorola)."""
        return self._byte_order

    @property
    def is_signed(self) -> bool:
        """True for a signed (two's complement) integer signal (written "-")."""
        return self._is_signed

    @property
    def is_float(self) -> bool:
        """True for an IEEE float (SIG_VALTYPE_ 1: single, 32 bits; 2: double, 64 bits)."""
        return self._is_float

    @property
    def scale(self) -> float:
        """The factor of raw * scale + offset."""
        return self._scale

    @property
    def offset(self) -> float:
        """The offset of raw * scale + offset."""
        return self._offset

    @property
    def minimum(self) -> float | None:
        """The physical minimum, or None where the file writes [0|0]."""
        return self._minimum

    @property
    def maximum(self) -> float | None:
        """The physical maximum, or None where the file writes [0|0]."""
        return self._maximum

    @property
    def unit(self) -> str:
        """The unit ("" when the file writes none)."""
        return self._unit

    @property
    def receivers(self) -> list[str]:
        """The receiving nodes (long names; Vector__XXX left out)."""
        return self._receivers

    @property
    def is_multiplexer(self) -> bool:
        """True for a multiplexer switch (marked M, or mNM in a cascade)."""
        return self._is_multiplexer

    @property
    def multiplexer_ids(self) -> list[int] | None:
        """The switch values that select this signal, sorted; None for a signal that is always
        present."""
        return self._multiplexer_ids

    @property
    def multiplexer_signal(self) -> str | None:
        """The name of the switch that selects this signal, or None."""
        return self._multiplexer_signal

    @property
    def _key(self) -> SignalKey:
        return (self._message._raw_id, self._short_name)

    @property
    def choices(self) -> dict[int, str] | None:
        """The value names of the signal's VAL_ statement by raw value, or None."""
        choices = self._choices
        if choices is _UNREAD:
            table = self._message._database._tables.signal_choices.get(self._key)
            choices = self._choices = None if table is None else _choices(table)
        return choices

    @property
    def comment(self) -> str | None:
        """The signal's comment (CM_ SG_), or None."""
        return self._message._database._tables.signal_comments.get(self._key)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for signals, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._message._database._tables
            self._attributes = _attributes(tables.definitions_of("signal"), tables.signal_values.get(self._key))
        return self._attributes

    @property
    def raw_initial(self) -> int | float | None:
        """The raw value the signal starts with: its GenSigStartValue attribute where the file
        sets one for the signal (a default of the definition does not count), else None."""
        tables = self._message._database._tables
        written = tables.signal_values.get(self._key)
        text = written.get("GenSigStartValue") if written else None
        if text is None:
            return None
        definition = tables.definitions_of("signal").get("GenSigStartValue")
        value = definition.value(text) if definition is not None else _number(text)
        return None if isinstance(value, str) else value

    @property
    def initial(self) -> int | float | str | None:
        """The value the signal starts with, as decoding gives it: the name `choices` give
        raw_initial, else raw_initial scaled (raw * scale + offset; an int when all three are
        integral); None without raw_initial."""
        raw = self.raw_initial
        if raw is None:
            return None
        choices = self.choices
        if choices and raw in choices:
            return choices[int(raw)]
        if isinstance(raw, int) and self._scale.is_integer() and self._offset.is_integer():
            return raw * int(self._scale) + int(self._offset)
        return raw * self._scale + self._offset

    @property
    def float_type(self) -> codec.FloatType | None:
        """"single" (SIG_VALTYPE_ 1) or "double" (2) for an IEEE float signal, else None."""
        return _FLOAT_TYPES.get(self._message._database._tables.value_types.get(self._key))

    def __repr__(self) -> str:
        sign = "-" if self._is_signed else "+"
        order = 1 if self._byte_order == "little_endian" else 0
        return (
            f"Signal({self._name!r}, {self._start}|{self._length}@{order}{sign},"
            f" scale={self._scale:g}, offset={self._offset:g}, unit={self._unit!r})"
        )

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._message, "signals", self._number))


def _number(text: str) -> int | float | str:
    """An attribute text without a definition, as a number where it is one."""
    try:
        return int(text)
    except ValueError:
        try:
            return float(text)
        except ValueError:
            return text


class Message(_Read["tamsil.Message"]):
    """One message (BO_) and its signals.

    `frame_id` is the 11- or 29-bit identifier; the extended-frame flag that
    the file writes into the id (bit 31) is `is_extended_frame`. `length` is
    in bytes. `senders` are the BO_ transmitter, then those of BO_TX_BU_.
    """

    __slots__ = (
        "_database",
        "_number",
        "_raw_id",
        "_frame_id",
        "_is_extended_frame",
        "_length",
        "_senders",
        "_signals",
        "_by_name",
        "_attributes",
        "_codec_engine",
    )

    def __init__(self, database: Database, record: tamsil.Message, number: int, tables: _Tables) -> None:
        self._database = database
        self._record = record
        self._number = number
        raw_id = self._raw_id = record.id
        short_name = self._short_name = record.name
        self._name = tables.message_long_names.get(raw_id, short_name)
        self._is_extended_frame = bool(raw_id & EXTENDED_FRAME_FLAG)
        self._frame_id = raw_id & ~EXTENDED_FRAME_FLAG
        self._length = record.size
        senders = database._node_names([record.transmitter, *tables.transmitters.get(raw_id, ())])
        self._senders = list(dict.fromkeys(senders))
        self._signals: list[Signal] | None = None
        self._by_name: dict[str, Signal] | None = None
        self._attributes: dict[str, AttributeValue] | None = None
        self._codec_engine: _codec.Message | None = None

    @property
    def frame_id(self) -> int:
        """The 11- or 29-bit identifier, without the extended-frame flag."""
        return self._frame_id

    @property
    def is_extended_frame(self) -> bool:
        """True for an extended (29-bit) frame: the file writes bit 31 into the id."""
        return self._is_extended_frame

    @property
    def length(self) -> int:
        """The length in bytes, as written."""
        return self._length

    @property
    def senders(self) -> list[str]:
        """The BO_ transmitter, then those of BO_TX_BU_ (long names; Vector__XXX left out)."""
        return self._senders

    @property
    def signals(self) -> list[Signal]:
        """The signals in file order."""
        if self._signals is None:
            tables = self._database._tables
            signals = [Signal(self, record, number, tables) for number, record in enumerate(self._record.signals)]
            self._multiplex(signals)
            self._signals = signals
        return self._signals

    def _multiplex(self, signals: list[Signal]) -> None:
        """Which switch selects which signal: a signal's SG_MUL_VAL_ statement where the file has
        one (for the first signal of its name, which is the one the statement names as lookups
        find it); otherwise a multiplexed signal (m3) is selected by the message's switch (M)."""
        switch = next((s for s in signals if s._mark == "M"), None)
        selections = self._database._selections.get(self._raw_id, {})
        if switch is None and not selections:
            return
        names: dict[str, str] = {}
        for signal in reversed(signals):
            names[signal._short_name] = signal._name  # the first signal of a name
        given: set[str] = set()
        for signal in signals:
            chosen = selections.get(signal._short_name) if signal._short_name not in given else None
            if chosen is not None:
                given.add(signal._short_name)
                signal._select(chosen.values, names.get(chosen.switch, chosen.switch))
            elif signal._multiplexer_ids is not None and switch is not None:
                signal._select(signal._multiplexer_ids, switch._name)

    @property
    def _signal_map(self) -> dict[str, Signal]:
        """The signals by name as written, then by long name; the first of a name."""
        if self._by_name is None:
            by_name: dict[str, Signal] = {}
            for signal in self.signals:
                by_name.setdefault(signal._short_name, signal)
            for signal in self.signals:
                by_name.setdefault(signal._name, signal)
            self._by_name = by_name
        return self._by_name

    def signal(self, name: str) -> Signal:
        """The signal of this name (long or as written). Raises KeyError, which names the closest
        names there are."""
        found = self._signal_map.get(name) if isinstance(name, str) else None
        if found is None:
            raise missing(f"message {self._name!r} has no signal {name!r}", name, self._signal_map)
        return found

    def __iter__(self) -> Iterator[Signal]:
        return iter(self.signals)

    def __len__(self) -> int:
        return len(self.signals)

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and name in self._signal_map

    @property
    def comment(self) -> str | None:
        """The message's comment (CM_ BO_), or None."""
        return self._database._tables.message_comments.get(self._raw_id)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for messages, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._database._tables
            self._attributes = _attributes(tables.definitions_of("message"), tables.message_values.get(self._raw_id))
        return self._attributes

    def _written(self, name: str) -> AttributeValue | None:
        tables = self._database._tables
        return _written(tables.definitions_of("message"), tables.message_values.get(self._raw_id), name)

    @property
    def cycle_time(self) -> int | None:
        """The GenMsgCycleTime attribute (ms), its default included; None when absent or 0."""
        value = self.attributes.get("GenMsgCycleTime")
        if isinstance(value, str) or value is None or not math.isfinite(value) or int(value) == 0:
            return None
        return int(value)

    @property
    def send_type(self) -> str | None:
        """The GenMsgSendType attribute ("Cyclic", "IfActive", ...: the label of its ENUM), as the
        file sets it or its BA_DEF_DEF_ writes it; None otherwise."""
        value = self._written("GenMsgSendType")
        return value if isinstance(value, str) else None

    @property
    def protocol(self) -> str | None:
        """"j1939" for a J1939 parameter group, else None.

        A message is one when its VFrameFormat is J1939PG, or when it is an extended frame and
        ProtocolType is "J1939" on the message or, failing that, on the network (files of J1939
        networks often say it only there). Standard frames carry no parameter group."""
        if self._written("VFrameFormat") == _J1939_FRAME:
            return "j1939"
        if not self.is_extended_frame:
            return None
        protocol = self._written("ProtocolType")
        if protocol is None:
            tables = self._database._tables
            protocol = _written(tables.definitions_of("network"), tables.network_values, "ProtocolType")
        return "j1939" if protocol == _J1939_PROTOCOL else None

    @property
    def is_fd(self) -> bool:
        """True for a CAN FD frame (VFrameFormat StandardCAN_FD or ExtendedCAN_FD)."""
        return self._written("VFrameFormat") in _FD_FRAMES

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
        return any(signal._is_multiplexer for signal in self.signals)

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
        kind = "extended" if self._is_extended_frame else "standard"
        return (
            f"Message({self._name!r}, frame_id={self._frame_id:#x} ({kind}), length={self._length},"
            f" signals={len(self.signals)})"
        )

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._database, "_all_messages", self._number))


class EnvironmentVariable(_Read["tamsil.EnvironmentVariable"]):
    """An environment variable (EV_)."""

    __slots__ = (
        "_database",
        "_tables",
        "_number",
        "_access_nodes",
        "_choices",
        "_attributes",
    )

    def __init__(self, database: Database, record: tamsil.EnvironmentVariable, number: int, tables: _Tables) -> None:
        self._database = database
        self._tables = tables
        self._record = record
        self._number = number
        short_name = self._short_name = record.name
        self._name = tables.variable_long_names.get(short_name, short_name)
        self._access_nodes = database._node_names(record.access_nodes)
        table = tables.named_choices.get(short_name)
        self._choices = None if table is None else _choices(table)
        self._attributes: dict[str, AttributeValue] | None = None

    @property
    def type(self) -> int:
        """The type number written after the colon (0 integer, 1 float, 2 string)."""
        return self._record.type

    @property
    def minimum(self) -> float:
        """The minimum, as written."""
        return self._record.min

    @property
    def maximum(self) -> float:
        """The maximum, as written."""
        return self._record.max

    @property
    def unit(self) -> str:
        """The unit ("" when the file writes none)."""
        return unescape(self._record.unit)

    @property
    def initial_value(self) -> float:
        """The initial value, as written."""
        return self._record.initial_value

    @property
    def id(self) -> int:
        """The variable's number, as written."""
        return self._record.id

    @property
    def access_nodes(self) -> list[str]:
        """The nodes that may access the variable (long names)."""
        return self._access_nodes

    @property
    def comment(self) -> str | None:
        """The variable's comment (CM_ EV_), or None."""
        return self._tables.variable_comments.get(self._short_name)

    @property
    def choices(self) -> dict[int, str] | None:
        """The value names of the variable's VAL_ statement by value, or None."""
        return self._choices

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for environment variables, typed, defaults filled in."""
        if self._attributes is None:
            tables = self._tables
            self._attributes = _attributes(
                tables.definitions_of("environment_variable"), tables.variable_values.get(self._short_name)
            )
        return self._attributes

    def __repr__(self) -> str:
        return f"EnvironmentVariable({self._name!r}, [{self.minimum:g}|{self.maximum:g}], unit={self.unit!r})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._database, "environment_variables", self._number))


class Database(File):
    """A CAN database read from a DBC file.

    Get one with busdb.load_file("net.dbc") or busdb.load_string(text, format="dbc").
    Look messages up with `message()` by name or frame id; iterate over the
    messages; `in` tells whether a name or frame id is there. `diagnostics`
    lists what the reader could not read; `check()` lists what a CAN tool
    would refuse. A Database is read-only and pickles (as the file's bytes,
    read again).
    """

    format: ClassVar[str] = "dbc"

    _record: tamsil.DbcFile
    _reader_positions: list[tuple[int, int]]

    def __init__(
        self,
        record: tamsil.DbcFile,
        diagnostics: list[Diagnostic],
        source: Source,
        encoding: str | None,
        reader_positions: list[tuple[int, int]],
    ) -> None:
        """(What busdb.load_file and busdb.load_string call.) `reader_positions` are the line
        and column of each diagnostic as the reader counted them, in the text it got."""
        super().__init__(diagnostics, source, encoding)
        object.__setattr__(self, "_record", record)
        object.__setattr__(self, "_reader_positions", reader_positions)

    @property
    def record(self) -> tamsil.DbcFile:
        """The tamsil record the database was made from."""
        return self._record

    @cached_property
    def _tables(self) -> _Tables:
        return _Tables(self._record)

    @cached_property
    def _statements(self) -> StatementIndex:
        """Where each statement lies in the text (for check() and SG_MUL_VAL_)."""
        found = ((line, column, d.message) for (line, column), d in zip(self._reader_positions, self.diagnostics))
        return StatementIndex(self._source.text, skip_positions(found))

    @cached_property
    def _selections(self) -> dict[int, dict[str, _multiplexing.Chosen]]:
        """The SG_MUL_VAL_ statement that holds for each signal, by message id as written and
        signal name as written. Only a file that has any is read for them."""
        if not _multiplexing.may_have(self._source.text):
            return {}
        return _multiplexing.choose(_multiplexing.read(self._statements))

    @cached_property
    def version(self) -> str:
        """The VERSION string."""
        return unescape(self._record.version)

    @cached_property
    def comment(self) -> str | None:
        """The comment on the whole network (CM_ without an object)."""
        return self._tables.generic_comment

    @cached_property
    def _node_map(self) -> dict[str, Node]:
        tables = self._tables
        nodes: dict[str, Node] = {}
        for name in self._record.nodes:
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
        """The node of this name (long or as written). Raises KeyError, which names the closest
        names there are."""
        node = self._node_map.get(name) if isinstance(name, str) else None
        if node is None:
            node = next((n for n in self._node_map.values() if n.name == name), None)
        if node is None:
            names = [*self._node_map, *(n.name for n in self._node_map.values())]
            raise missing(f"no node named {name!r}", name, names)
        return node

    @cached_property
    def _all_messages(self) -> list[Message]:
        tables = self._tables
        return [Message(self, record, number, tables) for number, record in enumerate(self._record.messages)]

    @cached_property
    def messages(self) -> list[Message]:
        """The messages in file order.

        The message VECTOR__INDEPENDENT_SIG_MSG, in which CANdb++ keeps the
        signals that no message sends, is not among them."""
        return [message for message in self._all_messages if message._short_name != INDEPENDENT_SIGNALS]

    @cached_property
    def _lookup(self) -> tuple[dict[str, Message], dict[int, Message]]:
        by_name: dict[str, Message] = {}
        by_id: dict[int, Message] = {}
        for message in self.messages:
            by_name.setdefault(message._name, message)
            by_id.setdefault(message._frame_id, message)
        for message in self.messages:
            by_name.setdefault(message._short_name, message)
            by_id.setdefault(message._raw_id, message)
        return by_name, by_id

    def _find(self, key: object) -> Message | None:
        """The message of a name or frame id (any integer, numpy's too), or None. Raises
        TypeError for a key of another type."""
        by_name, by_id = self._lookup
        if isinstance(key, str):
            return by_name.get(key)
        if not isinstance(key, bool):
            try:
                return by_id.get(operator.index(key))  # type: ignore[arg-type]
            except TypeError:
                pass
        raise TypeError(f"a message is looked up by name (str) or frame id (int), not {type(key).__name__}")

    def message(self, key: str | int) -> Message:
        """The message of this name (long or as written) or frame id.

        A frame id is looked up without the extended-frame flag; an id written
        with it (bit 31 set) is found too. Where two messages share a name or
        id, the first in the file is found. Raises KeyError, which names the
        closest names there are."""
        found = self._find(key)
        if found is not None:
            return found
        if isinstance(key, str):
            raise missing(f"no message named {key!r}", key, self._lookup[0])
        number = operator.index(key)
        raise KeyError(f"no message with frame id {number:#x} ({number})")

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
            return self._find(key) is not None
        except TypeError:
            return False

    @cached_property
    def value_tables(self) -> dict[str, dict[int, str]]:
        """The VAL_TABLE_ tables: name -> value names by raw value."""
        variables = {variable.short_name for variable in self.environment_variables}
        return {name: _choices(table) for name, table in self._tables.named_choices.items() if name not in variables}

    @cached_property
    def environment_variables(self) -> list[EnvironmentVariable]:
        """The environment variables (EV_) in file order."""
        tables = self._tables
        records = self._record.environment_variables
        return [EnvironmentVariable(self, record, number, tables) for number, record in enumerate(records)]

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

    def _summary(self) -> str:
        return f"{len(self.messages)} messages, {len(self._node_map)} nodes"
