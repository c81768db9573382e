"""CAN databases of DBC files: messages, signals and nodes with lookups, long names, value names,
comments and typed attributes; read from a file or built in Python, and written.

The names of the classes' attributes follow those of cantools, so that its users find their way.
Every object is a read-only value: its attributes are properties without setters, two objects
are equal when the fields their constructor takes are, and `replace(**changes)` gives an edited
copy. Objects read from a file are made when first asked for: loading a file costs the reader's
parse and little more. A Database built in Python is written as DBC text and read again, so that
it checks, pickles, decodes and writes as one read from a file.
"""

from __future__ import annotations

import dataclasses
import math
import operator
from collections.abc import Buffer, Iterable, Iterator, Mapping
from dataclasses import dataclass
from functools import cached_property
from typing import TYPE_CHECKING, Any, ClassVar, Final, Generic, NamedTuple, TypeVar

from . import _arguments, _dbc_io, _model, _multiplexing, codec
from ._dbc_format import EXTENDED_FRAME_FLAG, PLACEHOLDER_NODE, SignalKey, object_kind
from ._dbc_io import FLOAT_TYPES, LONG_NAMES, Content, Tables, choices_of, filled, set_or_default, written_values
from ._model import File, Value, missing
from ._source import Source, unescape
from ._statements import StatementIndex, skip_positions
from .attributes import AttributeDefinition, AttributeValue

if TYPE_CHECKING:
    import numpy.typing as npt
    import tamsil

    from . import _codec
    from .diagnostics import Diagnostic
    from .tables import DecodedLog, LogSource

__all__ = ["BitTiming", "Database", "EnvironmentVariable", "Message", "Node", "RelationAttribute", "Signal"]

INDEPENDENT_SIGNALS: Final = "VECTOR__INDEPENDENT_SIG_MSG"
"""The name of the pseudo-message that holds the signals no message sends."""

NEW_SYMBOLS: Final = (
    "NS_DESC_ CM_ BA_DEF_ BA_ VAL_ CAT_DEF_ CAT_ FILTER BA_DEF_DEF_ EV_DATA_ ENVVAR_DATA_ SGTYPE_ SGTYPE_VAL_"
    " BA_DEF_SGTYPE_ BA_SGTYPE_ SIG_TYPE_REF_ VAL_TABLE_ SIG_GROUP_ SIG_VALTYPE_ SIGTYPE_VALTYPE_ BO_TX_BU_"
    " BA_DEF_REL_ BA_REL_ BA_DEF_DEF_REL_ BU_SG_REL_ BU_EV_REL_ BU_BO_REL_ SG_MUL_VAL_"
).split()
"""The NS_ symbols CANdb++ lists, which a database built in Python writes."""

_BYTE_ORDERS: Final = ("little_endian", "big_endian")
_FLOAT_KINDS: Final = ("single", "double")
_J1939_FRAME: Final = "J1939PG"
_J1939_PROTOCOL: Final = "J1939"
_FD_FRAMES: Final = ("StandardCAN_FD", "ExtendedCAN_FD")

_UNREAD: Final[dict[int, str]] = {}
"""A signal's value names before they are first read."""


def _number(text: str) -> int | float | str:
    """An attribute text without a definition, as a number where it is one."""
    try:
        return int(text)
    except ValueError:
        try:
            return float(text)
        except ValueError:
            return text


class BitTiming(NamedTuple):
    """The bit timing of the BS_ statement: the baud rate and the values of the BTR1 and BTR2
    registers of old CAN controllers."""

    baudrate: int
    btr1: int
    btr2: int


_Record = TypeVar("_Record", "tamsil.Message", "tamsil.Signal", "tamsil.EnvironmentVariable")


class _Named(Value, Generic[_Record]):
    """What the objects read from a statement share: the reader's record of the statement, the
    object's name and the name as the statement writes it."""

    __slots__ = ("_record", "_name", "_short_name")

    _record: _Record | None
    _name: str
    _short_name: str | None

    @property
    def record(self) -> _Record | None:
        """The tamsil record of the statement; None for an object built in Python."""
        return self._record

    @property
    def name(self) -> str:
        """The name; its System...LongSymbol attribute (SystemMessageLongSymbol, ...) where the file
        gives one."""
        return self._name

    @property
    def short_name(self) -> str:
        """The name as the statement writes it (a lookup takes it too). For an object built in
        Python, its name, or where that is longer than 32 characters or no DBC name, one made of
        it (made unique among its kind when written)."""
        return _dbc_io.short_name(self._name) if self._short_name is None else self._short_name

    def _statement_name(self) -> str | None:
        return self._short_name


class Node(Value):
    """A node (ECU) of the BU_ statement.

    Build one with `Node(name="EngineECU", comment=None, attributes={"NodeAddress": 16})`.
    """

    __slots__ = ("_database", "_tables", "_name", "_short_name", "_comment", "_attributes", "_set")

    def __init__(
        self, *, name: str, comment: str | None = None, attributes: Mapping[str, AttributeValue] | None = None
    ) -> None:
        self._database: Database | None = None
        self._tables: Tables | None = None
        self._name = _arguments.name("name", name)
        self._short_name: str | None = None
        self._comment = _arguments.optional_text("comment", comment)
        self._set: dict[str, AttributeValue] | None = _arguments.attributes("attributes", attributes)
        self._attributes: dict[str, AttributeValue] | None = self._set

    @classmethod
    def _read(cls, database: Database, short_name: str, tables: Tables) -> Node:
        self = cls.__new__(cls)
        self._database = database
        self._tables = tables
        self._short_name = short_name
        self._name = tables.node_renames.get(short_name, short_name)
        self._comment = tables.node_comments.get(short_name)
        self._attributes = None
        self._set = None
        return self

    @property
    def name(self) -> str:
        """The node's name; its SystemNodeLongSymbol where the file gives one."""
        return self._name

    @property
    def short_name(self) -> str:
        """The name as the BU_ statement writes it. For a node built in Python, its name, or where
        that is longer than 32 characters or no DBC name, one made of it."""
        return _dbc_io.short_name(self._name) if self._short_name is None else self._short_name

    @property
    def comment(self) -> str | None:
        """The node's comment (CM_ BU_), or None."""
        return self._comment

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for nodes, typed, defaults filled in (of a node built in Python,
        those it was given)."""
        if self._attributes is None:
            tables = self._tables
            assert tables is not None
            self._attributes = filled(tables.definitions_of("node"), tables.node_values.get(self._short_name or ""))
        return self._attributes

    def _written_attributes(self) -> dict[str, AttributeValue]:
        """The attributes set for the node (not the defaults), its long name left out."""
        if self._set is None:
            tables = self._tables
            assert tables is not None
            written = tables.node_values.get(self._short_name or "")
            self._set = written_values(tables.definitions_of("node"), written, LONG_NAMES["node"])
        return self._set

    def _statement_name(self) -> str | None:
        return self._short_name

    def _fields(self) -> dict[str, Any]:
        return {"name": self._name, "comment": self._comment, "attributes": dict(self._written_attributes())}

    def _place(self) -> tuple[object, str, object] | None:
        return None if self._database is None else (self._database, "_node_map", self._short_name)

    def __repr__(self) -> str:
        return f"Node({self._name!r})"


class Signal(_Named["tamsil.Signal"]):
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

    Build one with keyword arguments named as the attributes:
    `Signal(name="EngineSpeed", start=0, length=16, byte_order="little_endian", is_signed=False,
    scale=0.25, offset=0, minimum=0, maximum=16383.75, unit="rpm", choices=None, comment=None,
    receivers=["Dashboard"])`; `is_float=True` (or `float_type="single"` / `"double"`) for an IEEE
    float, `raw_initial=` sets GenSigStartValue, `attributes=` the attributes set for the signal.
    A range of (0, 0) is no range: both are then None.
    """

    __slots__ = (
        "_message",
        "_tables",
        "_key",
        "_number",
        "_start",
        "_length",
        "_byte_order",
        "_is_signed",
        "_float_type",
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
        "_comment",
        "_attributes",
        "_set",
    )

    _STANDS_FOR: ClassVar[dict[str, tuple[str, str | None]]] = {
        "is_float": ("float_type", None),
        "raw_initial": ("attributes", "GenSigStartValue"),
    }

    def __init__(
        self,
        *,
        name: str,
        start: int,
        length: int,
        byte_order: str = "little_endian",
        is_signed: bool = False,
        scale: float = 1,
        offset: float = 0,
        minimum: float | None = None,
        maximum: float | None = None,
        unit: str = "",
        choices: Mapping[int, str] | None = None,
        comment: str | None = None,
        receivers: Iterable[str] = (),
        is_multiplexer: bool = False,
        multiplexer_ids: Iterable[int] | None = None,
        multiplexer_signal: str | None = None,
        is_float: bool | None = None,
        float_type: str | None = None,
        raw_initial: int | float | None = None,
        attributes: Mapping[str, AttributeValue] | None = None,
    ) -> None:
        self._message: Message | None = None
        self._tables: Tables | None = None
        self._key: SignalKey = (-1, "")
        self._record = None
        self._number = -1
        self._name = _arguments.name("name", name)
        self._short_name = None
        self._start = _arguments.integer("start", start)
        self._length = _arguments.integer("length", length)
        if byte_order not in _BYTE_ORDERS:
            raise ValueError(f"byte_order must be 'little_endian' or 'big_endian', not {byte_order!r}")
        self._byte_order = byte_order
        self._is_signed = _arguments.flag("is_signed", is_signed)
        self._float_type = _float_type(is_float, float_type, self._length)
        self._scale = _arguments.number("scale", scale)
        self._offset = _arguments.number("offset", offset)
        low = _arguments.optional_number("minimum", minimum)
        high = _arguments.optional_number("maximum", maximum)
        if (low or 0.0) == 0 and (high or 0.0) == 0:
            self._minimum = self._maximum = None  # written [0|0], which means no range
        else:
            self._minimum, self._maximum = low or 0.0, high or 0.0
        self._unit = _arguments.text("unit", unit)
        self._receivers = _arguments.names("receivers", receivers)
        self._is_multiplexer = _arguments.flag("is_multiplexer", is_multiplexer)
        self._multiplexer_ids, self._multiplexer_signal = _selection(multiplexer_ids, multiplexer_signal)
        self._mark = ""
        self._choices: dict[int, str] | None = _arguments.choices("choices", choices)
        self._comment = _arguments.optional_text("comment", comment)
        values = _arguments.attributes("attributes", attributes)
        if raw_initial is not None:
            values["GenSigStartValue"] = _initial(raw_initial)
        self._set: dict[str, AttributeValue] | None = values
        self._attributes: dict[str, AttributeValue] | None = values

    @classmethod
    def _read(cls, message: Message, record: tamsil.Signal, number: int, tables: Tables) -> Signal:
        """The signal a record reads as (its multiplexing set by its message, which knows the
        switches)."""
        self = cls.__new__(cls)
        self._message = message
        self._tables = tables
        self._record = record
        self._number = number
        short_name = self._short_name = record.name
        self._key = (message._raw_id, short_name)
        # Most files have no long names, no float signals and no multiplexing:
        # those lookups are skipped when their tables are empty.
        if tables.signal_long_names:
            self._name = tables.signal_long_names.get(self._key, short_name)
        else:
            self._name = short_name
        self._start = record.start_bit
        self._length = record.size
        self._byte_order = "big_endian" if record.byte_order == 0 else "little_endian"
        self._is_signed = record.sign == "-"
        if tables.value_types:
            self._float_type = FLOAT_TYPES.get(tables.value_types.get(self._key))
        else:
            self._float_type = None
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
        mark = self._mark = record.multiplexer_indicator
        self._is_multiplexer = mark.endswith("M") if mark else False
        self._multiplexer_ids = None
        self._multiplexer_signal = None
        self._choices = _UNREAD
        self._attributes = None
        # _comment and _set are left unset: a loaded signal's comment is in its tables, and its
        # attributes as set are read when first asked for (see _written_attributes).
        return self

    def _select(self, values: list[int] | None, switch: str | None) -> None:
        """The switch values that select this signal and the switch's name, as the message finds
        them."""
        self._multiplexer_ids = values
        self._multiplexer_signal = switch

    @property
    def message(self) -> Message | None:
        """The message the signal belongs to; None for a signal built in Python."""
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
        return self._float_type is not None

    @property
    def float_type(self) -> codec.FloatType | None:
        """"single" (SIG_VALTYPE_ 1) or "double" (2) for an IEEE float signal, else None."""
        return self._float_type  # type: ignore[return-value]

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

    def _loaded(self) -> Tables:
        """The tables of the database of a signal read from a file."""
        assert self._tables is not None
        return self._tables

    @property
    def choices(self) -> dict[int, str] | None:
        """The value names of the signal's VAL_ statement by raw value, or None."""
        values = self._choices
        if values is _UNREAD:
            tables = self._tables
            assert tables is not None  # a built signal has its value names
            table = tables.signal_choices.get(self._key)
            values = self._choices = None if table is None else choices_of(table)
        return values

    @property
    def comment(self) -> str | None:
        """The signal's comment (CM_ SG_), or None."""
        tables = self._tables
        if tables is None:
            return self._comment
        return tables.signal_comments.get(self._key)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for signals, typed, defaults filled in (of a signal built in
        Python, those it was given)."""
        if self._attributes is None:
            tables = self._loaded()
            self._attributes = filled(tables.definitions_of("signal"), tables.signal_values.get(self._key))
        return self._attributes

    def _written_attributes(self) -> dict[str, AttributeValue]:
        """The attributes set for the signal (not the defaults), its long name left out."""
        found: dict[str, AttributeValue] | None = getattr(self, "_set", None)
        if found is None:
            tables = self._loaded()
            written = tables.signal_values.get(self._key)
            found = self._set = written_values(tables.definitions_of("signal"), written, LONG_NAMES["signal"])
        return found

    @property
    def raw_initial(self) -> int | float | None:
        """The raw value the signal starts with: its GenSigStartValue attribute where the file
        sets one for the signal (a default of the definition does not count), else None."""
        if self._message is None:
            value = (self._set or {}).get("GenSigStartValue")
            return None if isinstance(value, str) else value
        tables = self._loaded()
        written = tables.signal_values.get(self._key)
        text = written.get("GenSigStartValue") if written else None
        if text is None:
            return None
        definition = tables.definitions_of("signal").get("GenSigStartValue")
        found = definition.value(text) if definition is not None else _number(text)
        return None if isinstance(found, str) else found

    @property
    def initial(self) -> int | float | str | None:
        """The value the signal starts with, as decoding gives it: the name `choices` give
        raw_initial, else raw_initial scaled (raw * scale + offset; an int when all three are
        integral); None without raw_initial."""
        raw = self.raw_initial
        if raw is None:
            return None
        names = self.choices
        if names and raw in names:
            return names[int(raw)]
        if isinstance(raw, int) and self._scale.is_integer() and self._offset.is_integer():
            return raw * int(self._scale) + int(self._offset)
        return raw * self._scale + self._offset

    def _fields(self) -> dict[str, Any]:
        return {
            "name": self._name,
            "start": self._start,
            "length": self._length,
            "byte_order": self._byte_order,
            "is_signed": self._is_signed,
            "float_type": self._float_type,
            "scale": self._scale,
            "offset": self._offset,
            "minimum": self._minimum,
            "maximum": self._maximum,
            "unit": self._unit,
            "choices": self.choices,
            "comment": self.comment,
            "receivers": list(self._receivers),
            "is_multiplexer": self._is_multiplexer,
            "multiplexer_ids": self._multiplexer_ids,
            "multiplexer_signal": self._multiplexer_signal,
            "attributes": dict(self._written_attributes()),
        }

    def _place(self) -> tuple[object, str, object] | None:
        return None if self._message is None else (self._message, "signals", self._number)

    def __repr__(self) -> str:
        sign = "-" if self._is_signed else "+"
        order = 1 if self._byte_order == "little_endian" else 0
        return (
            f"Signal({self._name!r}, {self._start}|{self._length}@{order}{sign},"
            f" scale={self._scale:g}, offset={self._offset:g}, unit={self._unit!r})"
        )


def _float_type(is_float: object, float_type: object, length: int) -> str | None:
    """The float kind of a signal built in Python: float_type, or by its length where only
    is_float is given (64 bits double, otherwise single)."""
    if float_type is not None and float_type not in _FLOAT_KINDS:
        raise ValueError(f"float_type must be 'single', 'double' or None, not {float_type!r}")
    if is_float is None:
        return float_type
    if not _arguments.flag("is_float", is_float):
        if float_type is not None:
            raise ValueError(f"is_float=False and float_type={float_type!r} disagree")
        return None
    return float_type or ("double" if length == 64 else "single")


def _selection(values: object, switch: object) -> tuple[list[int] | None, str | None]:
    """The switch values (sorted, each once) and the switch of a signal built in Python."""
    name = None if switch is None else _arguments.name("multiplexer_signal", switch)
    if values is None:
        if name is not None:
            raise ValueError("multiplexer_signal is given without multiplexer_ids")
        return None, None
    if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
        raise _arguments.type_error("multiplexer_ids", "a list of int", values)
    ids = sorted({_arguments.integer("each of multiplexer_ids", value, range(-(2**63), 2**64)) for value in values})
    if name is None and (len(ids) != 1 or ids[0] < 0):
        raise ValueError(
            f"multiplexer_ids {ids} without multiplexer_signal: only one switch value of 0 or more (a mark such as m3)"
            " goes without a switch"
        )
    return ids, name


def _initial(value: object) -> int | float:
    if isinstance(value, int) and not isinstance(value, bool):
        return value
    return _arguments.number("raw_initial", value)


class Message(_Named["tamsil.Message"]):
    """One message (BO_) and its signals.

    `frame_id` is the 11- or 29-bit identifier; the extended-frame flag that
    the file writes into the id (bit 31) is `is_extended_frame`. `length` is
    in bytes. `senders` are the BO_ transmitter, then those of BO_TX_BU_.

    Build one with keyword arguments named as the attributes: `Message(frame_id=0x100,
    name="EngineData", length=8, signals=[...], senders=["EngineECU"], comment=None,
    is_extended_frame=False, signal_groups={}, attributes={})`; `cycle_time=` sets
    GenMsgCycleTime, `send_type=` GenMsgSendType (a label), `protocol="j1939"` and `is_fd=` set
    VFrameFormat.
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
        "_comment",
        "_groups",
        "_attributes",
        "_set",
        "_codec_engine",
    )

    _STANDS_FOR: ClassVar[dict[str, tuple[str, str | None]]] = {
        "cycle_time": ("attributes", "GenMsgCycleTime"),
        "send_type": ("attributes", "GenMsgSendType"),
        "protocol": ("attributes", "VFrameFormat"),
        "is_fd": ("attributes", "VFrameFormat"),
    }

    def __init__(
        self,
        *,
        frame_id: int,
        name: str,
        length: int = 8,
        signals: Iterable[Signal] = (),
        senders: Iterable[str] = (),
        comment: str | None = None,
        is_extended_frame: bool = False,
        signal_groups: Mapping[str, Iterable[str]] | None = None,
        attributes: Mapping[str, AttributeValue] | None = None,
        cycle_time: int | None = None,
        send_type: str | None = None,
        protocol: str | None = None,
        is_fd: bool | None = None,
    ) -> None:
        self._database: Database | None = None
        self._record = None
        self._number = -1
        self._name = _arguments.name("name", name)
        self._short_name = None
        self._frame_id = _arguments.integer("frame_id", frame_id, range(2**31))
        self._is_extended_frame = _arguments.flag("is_extended_frame", is_extended_frame)
        self._raw_id = self._frame_id | (EXTENDED_FRAME_FLAG if self._is_extended_frame else 0)
        self._length = _arguments.integer("length", length)
        self._signals: list[Signal] | None = _signals(signals)
        self._by_name: dict[str, Signal] | None = None
        self._senders = list(dict.fromkeys(_arguments.names("senders", senders)))
        self._comment = _arguments.optional_text("comment", comment)
        self._groups = _groups(signal_groups)
        values = _arguments.attributes("attributes", attributes)
        if cycle_time is not None:
            values["GenMsgCycleTime"] = _arguments.integer("cycle_time", cycle_time, range(2**31))
        if send_type is not None:
            values["GenMsgSendType"] = _arguments.name("send_type", send_type)
        frame_format = _frame_format(protocol, is_fd, self._is_extended_frame)
        if frame_format is not None:
            values["VFrameFormat"] = frame_format
        self._set: dict[str, AttributeValue] | None = values
        self._attributes: dict[str, AttributeValue] | None = values
        self._codec_engine: _codec.Message | None = None

    @classmethod
    def _read(cls, database: Database, record: tamsil.Message, number: int, tables: Tables) -> Message:
        self = cls.__new__(cls)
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
        self._signals = None
        self._by_name = None
        self._comment = None
        self._groups = None
        self._attributes = None
        self._set = None
        self._codec_engine = None
        return self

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
            assert self._database is not None and self._record is not None
            tables = self._database._tables
            read = Signal._read
            signals = [read(self, record, number, tables) for number, record in enumerate(self._record.signals)]
            self._multiplex(signals)
            self._signals = signals
        return self._signals

    def _multiplex(self, signals: list[Signal]) -> None:
        """Which switch selects which signal (see _multiplexing.select), the switch by its name."""
        assert self._database is not None
        chosen = self._database._selections.get(self._raw_id)
        if not chosen and not any(signal._mark for signal in signals):
            return
        selected = _multiplexing.select([(signal._short_name or "", signal._mark) for signal in signals], chosen or {})
        names: dict[str, str] = {}
        for signal in reversed(signals):
            names[signal._short_name or ""] = signal._name  # the first signal of a name
        for signal, (values, switch) in zip(signals, selected):
            signal._select(values, None if switch is None else names.get(switch, switch))

    @property
    def _signal_map(self) -> dict[str, Signal]:
        """The signals by name as written, then by long name; the first of a name."""
        if self._by_name is None:
            by_name: dict[str, Signal] = {}
            for signal in self.signals:
                by_name.setdefault(signal.short_name, signal)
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
        if self._database is None:
            return self._comment
        return self._database._tables.message_comments.get(self._raw_id)

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for messages, typed, defaults filled in (of a message built in
        Python, those it was given)."""
        if self._attributes is None:
            assert self._database is not None
            tables = self._database._tables
            self._attributes = filled(tables.definitions_of("message"), tables.message_values.get(self._raw_id))
        return self._attributes

    def _written_attributes(self) -> dict[str, AttributeValue]:
        """The attributes set for the message (not the defaults), its long name left out."""
        if self._set is None:
            assert self._database is not None
            tables = self._database._tables
            written = tables.message_values.get(self._raw_id)
            self._set = written_values(tables.definitions_of("message"), written, LONG_NAMES["message"])
        return self._set

    def _written(self, name: str) -> AttributeValue | None:
        if self._database is None:
            return (self._set or {}).get(name)
        tables = self._database._tables
        return set_or_default(tables.definitions_of("message"), tables.message_values.get(self._raw_id), name)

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
        if protocol is None and self._database is not None:
            tables = self._database._tables
            protocol = set_or_default(tables.definitions_of("network"), tables.network_values, "ProtocolType")
        return "j1939" if protocol == _J1939_PROTOCOL else None

    @property
    def is_fd(self) -> bool:
        """True for a CAN FD frame (VFrameFormat StandardCAN_FD or ExtendedCAN_FD)."""
        return self._written("VFrameFormat") in _FD_FRAMES

    @property
    def signal_groups(self) -> dict[str, list[str]]:
        """The SIG_GROUP_ groups of this message: name -> signal names."""
        if self._groups is not None:
            return {name: list(members) for name, members in self._groups.items()}
        groups: dict[str, list[str]] = {}
        assert self._database is not None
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

    def _fields(self) -> dict[str, Any]:
        return {
            "frame_id": self._frame_id,
            "name": self._name,
            "length": self._length,
            "signals": list(self.signals),
            "senders": list(self._senders),
            "comment": self.comment,
            "is_extended_frame": self._is_extended_frame,
            "signal_groups": self.signal_groups,
            "attributes": dict(self._written_attributes()),
        }

    def _place(self) -> tuple[object, str, object] | None:
        return None if self._database is None else (self._database, "_all_messages", self._number)

    def __repr__(self) -> str:
        kind = "extended" if self._is_extended_frame else "standard"
        return (
            f"Message({self._name!r}, frame_id={self._frame_id:#x} ({kind}), length={self._length},"
            f" signals={len(self.signals)})"
        )


def _signals(signals: object) -> list[Signal]:
    if isinstance(signals, (str, bytes)) or not isinstance(signals, Iterable):
        raise _arguments.type_error("signals", "a list of Signal", signals)
    found = list(signals)
    for signal in found:
        if not isinstance(signal, Signal):
            raise _arguments.type_error("each of signals", "a busdb.Signal", signal)
    switched = {s.name for s in found if s.is_multiplexer and s.multiplexer_ids is None}
    for signal in found:
        if switched and signal.multiplexer_ids is not None and signal.multiplexer_signal is None:
            raise ValueError(
                f"signal {signal.name!r} has multiplexer_ids but no multiplexer_signal, while the message has a switch"
                f" ({', '.join(sorted(switched))})"
            )
    return found


def _groups(groups: object) -> dict[str, list[str]] | None:
    if groups is None:
        return {}
    if not isinstance(groups, Mapping):
        raise _arguments.type_error("signal_groups", "a mapping of group names to signal names", groups)
    return {_arguments.dbc_name("a signal group's name", name): _arguments.names(f"signal group {name!r}", members)
            for name, members in groups.items()}  # fmt: skip


def _frame_format(protocol: object, is_fd: object, extended: bool) -> str | None:
    """The VFrameFormat that protocol= and is_fd= of a Message stand for, or None where neither
    is given."""
    if protocol not in (None, "j1939"):
        raise ValueError(f"protocol must be 'j1939' or None, not {protocol!r}")
    fd = None if is_fd is None else _arguments.flag("is_fd", is_fd)
    if protocol == "j1939":
        if fd:
            raise ValueError("a J1939 parameter group (protocol='j1939') is not a CAN FD frame (is_fd=True)")
        return _J1939_FRAME
    if fd is None:
        return None
    return ("Extended" if extended else "Standard") + ("CAN_FD" if fd else "CAN")


class EnvironmentVariable(_Named["tamsil.EnvironmentVariable"]):
    """An environment variable (EV_).

    Build one with keyword arguments named as the attributes: `EnvironmentVariable(name="Speed",
    type=0, minimum=0, maximum=100, unit="", initial_value=0, id=1,
    access_type="DUMMY_NODE_VECTOR0", access_nodes=["EngineECU"], comment=None, choices=None,
    attributes={})`.
    """

    __slots__ = (
        "_database",
        "_tables",
        "_number",
        "_type",
        "_minimum",
        "_maximum",
        "_unit",
        "_initial_value",
        "_id",
        "_access_type",
        "_access_nodes",
        "_comment",
        "_choices",
        "_attributes",
        "_set",
    )

    def __init__(
        self,
        *,
        name: str,
        type: int = 0,
        minimum: float = 0,
        maximum: float = 0,
        unit: str = "",
        initial_value: float = 0,
        id: int = 0,
        access_type: str = _dbc_io.DEFAULT_ACCESS_TYPE,
        access_nodes: Iterable[str] = (),
        comment: str | None = None,
        choices: Mapping[int, str] | None = None,
        attributes: Mapping[str, AttributeValue] | None = None,
    ) -> None:
        self._database: Database | None = None
        self._tables: Tables | None = None
        self._record = None
        self._number = -1
        self._name = _arguments.name("name", name)
        self._short_name = None
        self._type = _arguments.integer("type", type)
        self._minimum = _arguments.number("minimum", minimum)
        self._maximum = _arguments.number("maximum", maximum)
        self._unit = _arguments.text("unit", unit)
        self._initial_value = _arguments.number("initial_value", initial_value)
        self._id = _arguments.integer("id", id)
        self._access_type: str | None = _arguments.dbc_name("access_type", access_type)
        self._access_nodes = _arguments.names("access_nodes", access_nodes)
        self._comment = _arguments.optional_text("comment", comment)
        self._choices = _arguments.choices("choices", choices)
        self._set: dict[str, AttributeValue] | None = _arguments.attributes("attributes", attributes)
        self._attributes: dict[str, AttributeValue] | None = self._set

    @classmethod
    def _read(cls, database: Database, record: tamsil.EnvironmentVariable, number: int, tables: Tables) -> EnvironmentVariable:
        self = cls.__new__(cls)
        self._database = database
        self._tables = tables
        self._record = record
        self._number = number
        short_name = self._short_name = record.name
        self._name = tables.variable_long_names.get(short_name, short_name)
        self._type = record.type
        self._minimum = record.min
        self._maximum = record.max
        self._unit = unescape(record.unit)
        self._initial_value = record.initial_value
        self._id = record.id
        self._access_type = None
        self._access_nodes = database._node_names(record.access_nodes)
        self._comment = tables.variable_comments.get(short_name)
        table = tables.named_choices.get(short_name)
        self._choices = None if table is None else choices_of(table)
        self._attributes = None
        self._set = None
        return self

    @property
    def type(self) -> int:
        """The type number written after the colon (0 integer, 1 float, 2 string)."""
        return self._type

    @property
    def minimum(self) -> float:
        """The minimum, as written."""
        return self._minimum

    @property
    def maximum(self) -> float:
        """The maximum, as written."""
        return self._maximum

    @property
    def unit(self) -> str:
        """The unit ("" when the file writes none)."""
        return self._unit

    @property
    def initial_value(self) -> float:
        """The initial value, as written."""
        return self._initial_value

    @property
    def id(self) -> int:
        """The variable's number, as written."""
        return self._id

    @property
    def access_type(self) -> str:
        """The access type word of the statement (DUMMY_NODE_VECTOR0 unrestricted, ...1 read,
        ...2 write, ...3 read and write; 8000 added for a string), "" where it has none."""
        if self._access_type is None:
            assert self._database is not None
            self._access_type = self._database._access_types[self._number]
        return self._access_type

    @property
    def access_nodes(self) -> list[str]:
        """The nodes that may access the variable (long names)."""
        return self._access_nodes

    @property
    def comment(self) -> str | None:
        """The variable's comment (CM_ EV_), or None."""
        return self._comment

    @property
    def choices(self) -> dict[int, str] | None:
        """The value names of the variable's VAL_ statement by value, or None."""
        return self._choices

    @property
    def attributes(self) -> dict[str, AttributeValue]:
        """Every attribute defined for environment variables, typed, defaults filled in (of one built
        in Python, those it was given)."""
        if self._attributes is None:
            tables = self._tables
            assert tables is not None
            self._attributes = filled(
                tables.definitions_of("environment_variable"), tables.variable_values.get(self._short_name or "")
            )
        return self._attributes

    def _written_attributes(self) -> dict[str, AttributeValue]:
        if self._set is None:
            tables = self._tables
            assert tables is not None
            written = tables.variable_values.get(self._short_name or "")
            self._set = written_values(
                tables.definitions_of("environment_variable"), written, LONG_NAMES["environment_variable"]
            )
        return self._set

    def _fields(self) -> dict[str, Any]:
        return {
            "name": self._name,
            "type": self._type,
            "minimum": self._minimum,
            "maximum": self._maximum,
            "unit": self._unit,
            "initial_value": self._initial_value,
            "id": self._id,
            "access_type": self.access_type or _dbc_io.DEFAULT_ACCESS_TYPE,
            "access_nodes": list(self._access_nodes),
            "comment": self._comment,
            "choices": self._choices,
            "attributes": dict(self._written_attributes()),
        }

    def _place(self) -> tuple[object, str, object] | None:
        return None if self._database is None else (self._database, "environment_variables", self._number)

    def __repr__(self) -> str:
        return f"EnvironmentVariable({self._name!r}, [{self.minimum:g}|{self.maximum:g}], unit={self.unit!r})"


@dataclass(frozen=True, slots=True)
class RelationAttribute:
    """One BA_REL_ statement: an attribute's value on the relation of a node to a message
    (BU_BO_REL_: `message`), to a signal of a message (BU_SG_REL_: `message` and `signal`) or to an
    environment variable (BU_EV_REL_: `environment_variable`). Objects go by their names (long
    names where the file gives them); `value` is typed by the attribute's definition."""

    name: str
    node: str
    value: AttributeValue
    message: str | None = None
    signal: str | None = None
    environment_variable: str | None = None

    def __post_init__(self) -> None:
        _arguments.name("name", self.name)
        _arguments.name("node", self.node)
        if not isinstance(self.value, (int, float, str)) or isinstance(self.value, bool):
            raise _arguments.type_error("value", "an int, float or str", self.value)
        for what in ("message", "signal", "environment_variable"):
            if getattr(self, what) is not None:
                _arguments.name(what, getattr(self, what))
        if (self.message is None) == (self.environment_variable is None) or (self.signal and not self.message):
            raise ValueError("a relation names a message (and maybe its signal) or an environment variable")

    @property
    def kind(self) -> str:
        """"node_message", "node_signal" or "node_environment_variable" (as AttributeDefinition's
        object_kind)."""
        if self.environment_variable is not None:
            return "node_environment_variable"
        return "node_message" if self.signal is None else "node_signal"

    def replace(self, **changes: Any) -> RelationAttribute:
        """A copy with these fields changed."""
        return dataclasses.replace(self, **changes)


class Database(File):
    """A CAN database, read from a DBC file or built in Python.

    Get one with busdb.load_file("net.dbc") or busdb.load_string(text, format="dbc"), or build one
    with keyword arguments named as its attributes: `busdb.Database(messages=[...], nodes=[...],
    version="1.0", comment=None, value_tables={}, environment_variables=[],
    attribute_definitions=[], attributes={}, relation_attributes=[])`. Look messages up with
    `message()` by name or frame id; iterate over the messages; `in` tells whether a name or frame
    id is there. `diagnostics` lists what the reader could not read; `check()` lists what a CAN
    tool would refuse. A Database is read-only: `replace(**changes)` gives an edited one, and
    `to_dbc()` its text. It pickles (as its text, read again).

    A database built (or edited) in Python is written and read again, so it is one read from a
    file in every way; an attribute set without a definition gets one (INT, FLOAT or STRING by
    its values; the usual one for GenMsgCycleTime, GenMsgSendType and VFrameFormat).
    """

    format: ClassVar[str] = "dbc"

    _record: tamsil.DbcFile
    _reader_positions: list[tuple[int, int]]

    def __init__(
        self,
        *,
        messages: Iterable[Message] = (),
        nodes: Iterable[Node | str] = (),
        version: str = "",
        comment: str | None = None,
        value_tables: Mapping[str, Mapping[int, str]] | None = None,
        environment_variables: Iterable[EnvironmentVariable] = (),
        attribute_definitions: Iterable[AttributeDefinition] | Mapping[str, AttributeDefinition] = (),
        attributes: Mapping[str, AttributeValue] | None = None,
        relation_attributes: Iterable[RelationAttribute] = (),
        new_symbols: Iterable[str] | None = None,
        bit_timing: tuple[int, int, int] | None = None,
    ) -> None:
        content = _content(
            version=version,
            new_symbols=NEW_SYMBOLS if new_symbols is None else new_symbols,
            bit_timing=bit_timing,
            nodes=nodes,
            value_tables=value_tables,
            messages=messages,
            environment_variables=environment_variables,
            comment=comment,
            attribute_definitions=attribute_definitions,
            attributes=attributes,
            relation_attributes=relation_attributes,
        )
        self._build(content, "<database>", None)

    @classmethod
    def _read(
        cls,
        record: tamsil.DbcFile,
        diagnostics: list[Diagnostic],
        source: Source,
        encoding: str | None,
        reader_positions: list[tuple[int, int]],
    ) -> Database:
        """The database of a reader's record (what busdb.load_file and busdb.load_string call).
        `reader_positions` are the line and column of each diagnostic as the reader counted them,
        in the text it got."""
        self = cls.__new__(cls)
        self._fill(record, diagnostics, source, encoding, reader_positions)
        return self

    def _fill(
        self,
        record: tamsil.DbcFile,
        diagnostics: list[Diagnostic],
        source: Source,
        encoding: str | None,
        reader_positions: list[tuple[int, int]],
    ) -> None:
        File.__init__(self, diagnostics, source, encoding)
        object.__setattr__(self, "_record", record)
        object.__setattr__(self, "_reader_positions", reader_positions)

    def _build(self, content: Content, filename: str, encoding: str | None) -> None:
        """Fills the database with a content: its text, written and read again. The text keeps the
        encoding (of the database edited) where it can hold every character, else it is UTF-8."""
        text = _dbc_io.write(_dbc_io.completed(content))
        original: str | bytes = text
        if encoding is not None and encoding != "utf-8":
            try:
                original = text.encode(encoding)
            except UnicodeEncodeError:
                encoding = None
        else:
            encoding = None
        source = Source(original, encoding, filename)
        record, diagnostics, positions = _model.parse("dbc", source)
        self._fill(record, diagnostics, source, encoding, positions)

    @property
    def record(self) -> tamsil.DbcFile:
        """The tamsil record the database was made from (of its text, for one built in Python)."""
        return self._record

    @cached_property
    def _tables(self) -> Tables:
        return Tables(self._record)

    @cached_property
    def _statements(self) -> StatementIndex:
        """Where each statement lies in the text (for check(), SG_MUL_VAL_, BS_ and EV_)."""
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
    def _access_types(self) -> list[str]:
        return _dbc_io.access_types(self._source.text, self._record.environment_variables)

    @cached_property
    def version(self) -> str:
        """The VERSION string."""
        return unescape(self._record.version)

    @cached_property
    def new_symbols(self) -> list[str]:
        """The symbols the NS_ statement lists."""
        return self._record.new_symbols

    @cached_property
    def bit_timing(self) -> BitTiming | None:
        """The baud rate and BTR registers of the BS_ statement, or None where it gives none (as
        most files: "BS_:")."""
        if not _dbc_io.may_have_bit_timing(self._source.text):
            return None
        found = _dbc_io.bit_timing(self._statements)
        return None if found is None else BitTiming(*found)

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
                nodes[name] = Node._read(self, name, tables)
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
        read = Message._read
        return [read(self, record, number, tables) for number, record in enumerate(self._record.messages)]

    @cached_property
    def messages(self) -> list[Message]:
        """The messages in file order.

        The message VECTOR__INDEPENDENT_SIG_MSG, in which CANdb++ keeps the
        signals that no message sends, is not among them (it is written back all the same)."""
        return [message for message in self._all_messages if message._short_name != INDEPENDENT_SIGNALS]

    @cached_property
    def _lookup(self) -> tuple[dict[str, Message], dict[int, Message]]:
        by_name: dict[str, Message] = {}
        by_id: dict[int, Message] = {}
        for message in self.messages:
            by_name.setdefault(message._name, message)
            by_id.setdefault(message._frame_id, message)
        for message in self.messages:
            by_name.setdefault(message.short_name, message)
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
        return {name: choices_of(table) for name, table in self._tables.named_choices.items() if name not in variables}

    @cached_property
    def environment_variables(self) -> list[EnvironmentVariable]:
        """The environment variables (EV_) in file order."""
        tables = self._tables
        records = self._record.environment_variables
        return [EnvironmentVariable._read(self, record, number, tables) for number, record in enumerate(records)]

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
        return filled(tables.definitions_of("network"), tables.network_values)

    @cached_property
    def relation_attributes(self) -> list[RelationAttribute]:
        """The BA_REL_ values, in file order (those naming no node, or a message or variable that
        does not exist, left out)."""
        tables = self._tables
        by_id: dict[int, Message] = {}
        for message in self._all_messages:
            by_id.setdefault(message._raw_id, message)
        variables = {variable.short_name: variable.name for variable in self.environment_variables}
        renames = tables.node_renames
        found = []
        for record in tables.relation_values:
            kind = object_kind(int(record.object_type))
            name = unescape(record.name)
            definition = tables.definitions_of(kind).get(name)
            value = unescape(record.value) if definition is None else definition.value(record.value)
            node = renames.get(record.object_name, record.object_name)
            if not node or not name:
                continue
            if kind == "node_environment_variable":
                variable = variables.get(record.second_object_name)
                if variable is not None:
                    found.append(RelationAttribute(name, node, value, environment_variable=variable))
                continue
            target = by_id.get(record.message_id)
            if target is None or (kind == "node_signal" and not record.second_object_name):
                continue
            signal = None
            if kind == "node_signal":
                key = (record.message_id, record.second_object_name)
                signal = tables.signal_long_names.get(key, record.second_object_name)
            found.append(RelationAttribute(name, node, value, message=target.name, signal=signal))
        return found

    @cached_property
    def _content(self) -> Content:
        tables = self._tables
        return Content(
            version=self.version,
            new_symbols=list(self.new_symbols),
            bit_timing=None if self.bit_timing is None else tuple(self.bit_timing),  # type: ignore[arg-type]
            nodes=self.nodes,
            value_tables=self.value_tables,
            messages=list(self._all_messages),
            environment_variables=self.environment_variables,
            comment=self.comment,
            attribute_definitions=list(tables.all_definitions),
            attributes=written_values(tables.definitions_of("network"), tables.network_values),
            relation_attributes=self.relation_attributes,
        )

    def to_dbc(self) -> str:
        """The database as the text of a DBC file, in busdb's one canonical form: the statements in
        the order CANdb++ writes them, objects in their order, numbers in their shortest exact
        form, attributes as set (not the defaults filled in), names longer than 32 characters as
        short names with their System...LongSymbol attributes. Reading it gives this database
        again, and writing that gives the same text."""
        return _dbc_io.write(self._content, self)

    def replace(self, **changes: Any) -> Database:
        """A database with these attributes changed (the keyword arguments of Database()); this one
        is left as it is. It keeps the file name and the encoding (where the text can still be
        written in it) and the pseudo-message of independent signals."""
        content = self._content
        fields = {name: getattr(content, name) for name in _CONTENT_FIELDS}
        fields["messages"] = self.messages
        unknown = [name for name in changes if name not in fields]
        if unknown:
            raise TypeError(f"Database.replace() got an unexpected keyword argument {unknown[0]!r}")
        edited = _content(**(fields | changes))
        messages = list(edited.messages)
        for number, message in enumerate(content.messages):
            if message._short_name == INDEPENDENT_SIGNALS:
                messages.insert(min(number, len(messages)), message)
        made = Database.__new__(Database)
        made._build(dataclasses.replace(edited, messages=messages), self.filename, self.encoding)
        return made

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Database):
            return NotImplemented
        return self is other or self._content == other._content

    def __hash__(self) -> int:
        return hash((self.version, len(self._record.messages)))

    def _summary(self) -> str:
        return f"{len(self.messages)} messages, {len(self._node_map)} nodes"


_CONTENT_FIELDS: Final = [field.name for field in dataclasses.fields(Content)]


def _content(
    *,
    version: object,
    new_symbols: object,
    bit_timing: object,
    nodes: object,
    value_tables: object,
    messages: object,
    environment_variables: object,
    comment: object,
    attribute_definitions: object,
    attributes: object,
    relation_attributes: object,
) -> Content:
    """The content of a database built in Python, its arguments checked."""
    node_list = [node if isinstance(node, Node) else Node(name=_arguments.name("a node", node))
                 for node in _items("nodes", nodes, (Node, str))]  # fmt: skip
    seen: set[str] = set()
    for node in node_list:
        if node.name in seen:
            raise ValueError(f"two nodes are named {node.name!r}")
        seen.add(node.name)
    message_list = _items("messages", messages, (Message,))
    variables = _items("environment_variables", environment_variables, (EnvironmentVariable,))
    if isinstance(attribute_definitions, Mapping):
        attribute_definitions = attribute_definitions.values()
    definitions = _items("attribute_definitions", attribute_definitions, (AttributeDefinition,))
    relations = _items("relation_attributes", relation_attributes, (RelationAttribute,))
    tables: dict[str, dict[int, str]] = {}
    if value_tables is not None:
        if not isinstance(value_tables, Mapping):
            raise _arguments.type_error("value_tables", "a mapping of names to value names", value_tables)
        for name, values in value_tables.items():
            tables[_arguments.dbc_name("a value table's name", name)] = _arguments.choices(f"value table {name!r}", values) or {}
    timing = None
    if bit_timing is not None:
        if not isinstance(bit_timing, tuple) or len(bit_timing) != 3:
            raise _arguments.type_error("bit_timing", "a BitTiming (baudrate, btr1, btr2)", bit_timing)
        timing = (
            _arguments.integer("the baud rate", bit_timing[0], range(2**32)),
            _arguments.integer("btr1", bit_timing[1]),
            _arguments.integer("btr2", bit_timing[2]),
        )
    content = Content(
        version=_arguments.text("version", version),
        new_symbols=[_arguments.dbc_name("a new symbol", symbol) for symbol in _arguments.names("new_symbols", new_symbols)],
        bit_timing=timing,
        nodes=node_list,
        value_tables=tables,
        messages=message_list,
        environment_variables=variables,
        comment=_arguments.optional_text("comment", comment),
        attribute_definitions=definitions,
        attributes=_arguments.attributes("attributes", attributes),
        relation_attributes=relations,
    )
    _check_references(content)
    return content


def _items(what: str, values: object, kinds: tuple[type, ...]) -> list[Any]:
    if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
        raise _arguments.type_error(what, "a list", values)
    found = list(values)
    for value in found:
        if not isinstance(value, kinds):
            expected = " or ".join(f"a busdb.{kind.__name__}" if kind is not str else "a str" for kind in kinds)
            raise _arguments.type_error(f"each of {what}", expected, value)
    return found


def _check_references(content: Content) -> None:
    """Names of nodes, messages, signals and variables that a statement writes must be written: a
    name no object of the database has must be a DBC name, and a relation's message must exist."""
    nodes = {name for node in content.nodes for name in (node.name, node.short_name)}

    def node_names(where: str, names: Iterable[str]) -> None:
        for name in names:
            if name not in nodes and not _arguments.is_dbc_name(name):
                raise ValueError(f"{where} names {name!r}, which is no node of the database and no DBC name")

    messages: dict[str, Message] = {}
    for message in content.messages:
        node_names(f"message {message.name!r}", message.senders)
        messages.setdefault(message.name, message)
        signal_names = {name for signal in message.signals for name in (signal.name, signal.short_name)}
        for signal in message.signals:
            node_names(f"signal {signal.name!r} of message {message.name!r}", signal.receivers)
            switch = signal.multiplexer_signal
            if switch is not None and switch not in signal_names and not _arguments.is_dbc_name(switch):
                raise ValueError(f"signal {signal.name!r} names the switch {switch!r}, which is no signal of its message")
        for group, members in message.signal_groups.items():
            for member in members:
                if member not in signal_names and not _arguments.is_dbc_name(member):
                    raise ValueError(f"signal group {group!r} names {member!r}, which is no signal of its message")
    variables = {name for variable in content.environment_variables for name in (variable.name, variable.short_name)}
    for variable in content.environment_variables:
        node_names(f"environment variable {variable.name!r}", variable.access_nodes)
    for relation in content.relation_attributes:
        node_names(f"relation attribute {relation.name!r}", [relation.node])
        if relation.message is not None and relation.message not in messages:
            raise ValueError(
                f"relation attribute {relation.name!r} names message {relation.message!r}, which does not exist"
                " (a message renamed or left out needs its relation_attributes changed too)"
            )
        if relation.signal is not None and relation.message is not None:
            message = messages[relation.message]
            if relation.signal not in message and not _arguments.is_dbc_name(relation.signal):
                raise ValueError(f"relation attribute {relation.name!r} names signal {relation.signal!r}, which does not exist")
        named = relation.environment_variable
        if named is not None and named not in variables:
            raise ValueError(f"relation attribute {relation.name!r} names {named!r}, which is no environment variable")
