"""LIN node capability files (NCF): nodes with their frames, signals and signal
encodings, with lookups by name and the file's texts read in the file's code
page."""

from __future__ import annotations

from collections.abc import Buffer, Iterator, Mapping, Sequence
from dataclasses import dataclass
from typing import TYPE_CHECKING, ClassVar

from . import codec
from ._model import File, missing
from ._pickling import child
from ._source import Source, escaped, undo_latin1, unescape

if TYPE_CHECKING:
    import ferrow

    from .diagnostics import Diagnostic

__all__ = [
    "Bitrate",
    "Encoding",
    "Frame",
    "FrameSignal",
    "LogicalValue",
    "Node",
    "NodeCapabilityFile",
    "PhysicalRange",
    "StatusManagement",
]


def _name(read: object, field: str) -> str:
    """A text of the reader that is a name, or any token standing in its place."""
    try:
        value = getattr(read, field)
    except UnicodeDecodeError as error:  # a stray byte that is not UTF-8
        return escaped(error)
    return undo_latin1(str(value))


def _optional_name(read: object, field: str) -> str | None:
    try:
        value = getattr(read, field)
    except UnicodeDecodeError as error:
        return escaped(error)
    return None if value is None else undo_latin1(str(value))


def _string(read: object, field: str) -> str:
    """A string literal's text as the file meant it."""
    return unescape(_name(read, field))


def _optional_string(read: object, field: str) -> str | None:
    text = _optional_name(read, field)
    return None if text is None else unescape(text)


@dataclass(frozen=True, slots=True)
class LogicalValue:
    """A logical_value of an encoding: a raw value and its optional text."""

    value: int
    text: str | None


@dataclass(frozen=True, slots=True)
class PhysicalRange:
    """A physical_value of an encoding: raw values from `minimum` to `maximum`
    mean raw * scale + offset, in the unit `text` where given."""

    minimum: int
    maximum: int
    scale: float
    offset: float
    text: str | None


class Encoding:
    """A named signal encoding: logical values, physical ranges, or BCD / ASCII."""

    __slots__ = ("_node", "_record", "_name", "_logical_values", "_physical_ranges", "_is_bcd", "_is_ascii")

    def __init__(self, node: Node, record: ferrow.NcfEncodingEntry) -> None:
        self._node = node
        self._record = record
        self._name = _name(record, "name")
        self._logical_values: list[LogicalValue] = []
        self._physical_ranges: list[PhysicalRange] = []
        self._is_bcd = self._is_ascii = False
        for value in record.values:
            logical = value.logical_value
            physical = value.physical_range
            if logical is not None:
                self._logical_values.append(LogicalValue(logical.signal_value, _optional_string(logical, "text_info")))
            elif physical is not None:
                self._physical_ranges.append(
                    PhysicalRange(
                        physical.min_value,
                        physical.max_value,
                        physical.scale,
                        physical.offset_val,
                        _optional_string(physical, "text_info"),
                    )
                )
            elif value.type == "bcd":
                self._is_bcd = True
            elif value.type == "ascii":
                self._is_ascii = True

    @property
    def node(self) -> Node:
        """The node that defines the encoding."""
        return self._node

    @property
    def record(self) -> ferrow.NcfEncodingEntry:
        """The ferrow record of the encoding."""
        return self._record

    @property
    def name(self) -> str:
        """The encoding's name."""
        return self._name

    @property
    def logical_values(self) -> list[LogicalValue]:
        """The logical_value entries, in file order."""
        return self._logical_values

    @property
    def physical_ranges(self) -> list[PhysicalRange]:
        """The physical_value entries, in file order."""
        return self._physical_ranges

    @property
    def is_bcd(self) -> bool:
        """True when the encoding lists bcd_value."""
        return self._is_bcd

    @property
    def is_ascii(self) -> bool:
        """True when the encoding lists ascii_value."""
        return self._is_ascii

    @property
    def choices(self) -> dict[int, str]:
        """The texts of the logical values by raw value."""
        return {value.value: value.text for value in self._logical_values if value.text is not None}

    def __repr__(self) -> str:
        parts = [f"{len(self._logical_values)} logical", f"{len(self._physical_ranges)} physical"]
        parts += ["bcd"] * self._is_bcd + ["ascii"] * self._is_ascii
        return f"Encoding({self._name!r}, {', '.join(parts)})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._node, "encodings", self._name))


@dataclass(frozen=True, slots=True)
class Bitrate:
    """The node's bit rate in kbit/s: `kind` "automatic" (within `minimum` and
    `maximum`, each optional), "select" (one of `rates`) or "fixed" (`value`)."""

    kind: str
    minimum: float | None
    maximum: float | None
    rates: list[float]
    value: float | None


@dataclass(frozen=True, slots=True)
class StatusManagement:
    """The signal that carries the node's response error, and those of its fault states."""

    response_error: str
    fault_state_signals: list[str]


class FrameSignal:
    """A signal of a frame: `offset` is the bit offset (LSB first), `size` in
    bits; `init_value` is an int, or a list of byte values for a byte array.
    `encoding` is the node's encoding of the name the file gives, or None."""

    __slots__ = ("_frame", "_record", "_number", "_name", "_offset", "_size", "_init_value", "_encoding_name")

    def __init__(self, frame: Frame, record: ferrow.NcfSignalDef, number: int) -> None:
        self._frame = frame
        self._record = record
        self._number = number
        self._name = _name(record, "name")
        properties = record.properties
        self._offset = properties.offset
        self._size = properties.size
        initial = properties.init_value
        self._init_value = initial.array_values if initial.is_array else initial.scalar
        self._encoding_name = _optional_name(properties, "encoding_name")

    @property
    def frame(self) -> Frame:
        """The frame the signal belongs to."""
        return self._frame

    @property
    def record(self) -> ferrow.NcfSignalDef:
        """The ferrow record of the signal."""
        return self._record

    @property
    def name(self) -> str:
        """The signal's name."""
        return self._name

    @property
    def offset(self) -> int:
        """The bit offset in the frame, least significant bit first."""
        return self._offset

    @property
    def size(self) -> int:
        """The size in bits."""
        return self._size

    @property
    def init_value(self) -> int | list[int]:
        """The initial value: an int, or a list of byte values for a byte array."""
        return self._init_value

    @property
    def encoding_name(self) -> str | None:
        """The name of the encoding the file gives the signal, or None."""
        return self._encoding_name

    @property
    def encoding(self) -> Encoding | None:
        """The node's encoding of that name, or None."""
        name = self._encoding_name
        return None if name is None else self._frame._node._encodings.get(name)

    def __repr__(self) -> str:
        encoding = f", encoding={self._encoding_name!r}" if self._encoding_name is not None else ""
        return f"FrameSignal({self._name!r}, offset={self._offset}, size={self._size}{encoding})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._frame, "signals", self._number))


class Frame:
    """A frame the node publishes or subscribes to; `length` in bytes, periods in ms."""

    __slots__ = (
        "_node",
        "_record",
        "_number",
        "_name",
        "_direction",
        "_length",
        "_min_period",
        "_max_period",
        "_event_triggered_frame",
        "_signals",
    )

    def __init__(self, node: Node, record: ferrow.NcfSingleFrame, number: int) -> None:
        self._node = node
        self._record = record
        self._number = number
        self._name = _name(record, "name")
        self._direction = record.kind
        properties = record.properties
        self._length = properties.length
        self._min_period = properties.min_period
        self._max_period = properties.max_period
        self._event_triggered_frame = _optional_name(properties, "event_triggered_frame")
        self._signals = [FrameSignal(self, signal, place) for place, signal in enumerate(record.signals)]

    @property
    def node(self) -> Node:
        """The node that publishes or subscribes to the frame."""
        return self._node

    @property
    def record(self) -> ferrow.NcfSingleFrame:
        """The ferrow record of the frame."""
        return self._record

    @property
    def name(self) -> str:
        """The frame's name."""
        return self._name

    @property
    def direction(self) -> str:
        """"publish" or "subscribe"."""
        return self._direction

    @property
    def length(self) -> int:
        """The length in bytes."""
        return self._length

    @property
    def min_period(self) -> int | None:
        """The min_period in ms, or None."""
        return self._min_period

    @property
    def max_period(self) -> int | None:
        """The max_period in ms, or None."""
        return self._max_period

    @property
    def event_triggered_frame(self) -> str | None:
        """The event_triggered_frame the frame is associated with, or None."""
        return self._event_triggered_frame

    @property
    def signals(self) -> list[FrameSignal]:
        """The signals in file order."""
        return self._signals

    def signal(self, name: str) -> FrameSignal:
        """The signal of this name. Raises KeyError, which names the closest names there are."""
        for signal in self._signals:
            if signal._name == name:
                return signal
        raise missing(f"frame {self._name!r} has no signal {name!r}", name, (s._name for s in self._signals))

    def __iter__(self) -> Iterator[FrameSignal]:
        return iter(self._signals)

    def __len__(self) -> int:
        return len(self._signals)

    def __contains__(self, name: object) -> bool:
        return any(signal._name == name for signal in self._signals)

    def decode(self, data: Buffer, *, decode_choices: bool = True, scaling: bool = True) -> dict[str, codec.LinValue]:
        """Signal name -> value of one frame (see busdb.codec.decode_lin). Raises DecodeError."""
        return codec.decode_lin(self, data, decode_choices=decode_choices, scaling=scaling)

    def encode(self, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True) -> bytes:
        """The frame carrying these values (see busdb.codec.encode_lin). Raises EncodeError."""
        return codec.encode_lin(self, values, scaling=scaling, strict=strict)

    def __repr__(self) -> str:
        return f"Frame({self._name!r}, {self._direction}, length={self._length}, signals={len(self._signals)})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._node, "frames", self._number))


class Node:
    """One node block: general, diagnostic, frames, encodings, status management, free text.

    Times are in ms, the bit rate in kbit/s. `nad` is the initial NAD;
    `nads` every NAD the node may take (a range, a list, or the one)."""

    __slots__ = ("_file", "_record", "_number", "_name", "_encodings", "_frames")

    def __init__(self, file: NodeCapabilityFile, record: ferrow.NcfNodeDef, number: int) -> None:
        self._file = file
        self._record = record
        self._number = number
        self._name = _name(record, "name")
        self._encodings: dict[str, Encoding] = {}
        for entry in record.encodings:
            encoding = Encoding(self, entry)
            self._encodings.setdefault(encoding._name, encoding)
        self._frames = [Frame(self, frame, place) for place, frame in enumerate(record.frames)]

    @property
    def file(self) -> NodeCapabilityFile:
        """The file the node is described in."""
        return self._file

    @property
    def record(self) -> ferrow.NcfNodeDef:
        """The ferrow record of the node block."""
        return self._record

    @property
    def name(self) -> str:
        """The node's name."""
        return self._name

    @property
    def protocol_version(self) -> str:
        """LIN_protocol_version, such as "2.1"."""
        return _string(self._record.general, "protocol_version")

    @property
    def supplier(self) -> int:
        """The supplier id."""
        return self._record.general.supplier_id

    @property
    def function(self) -> int:
        """The function id."""
        return self._record.general.function_id

    @property
    def variant(self) -> int:
        """The variant id."""
        return self._record.general.variant_id

    @property
    def bitrate(self) -> Bitrate:
        """The bit rate (kbit/s): automatic within a range, one of a selection, or fixed."""
        rate = self._record.general.bitrate
        return Bitrate(rate.type, rate.min_br, rate.max_br, rate.rates, rate.fixed_rate)

    @property
    def sends_wake_up_signal(self) -> bool | None:
        """sends_wake_up_signal ("yes" True, "no" False), or None."""
        return self._record.general.sends_wake_up_signal

    @property
    def voltage_range(self) -> tuple[float, float] | None:
        """The volt_range (V), or None."""
        general = self._record.general
        low, high = general.volt_from, general.volt_to
        return None if low is None or high is None else (low, high)

    @property
    def temperature_range(self) -> tuple[float, float] | None:
        """The temp_range (°C), or None."""
        general = self._record.general
        low, high = general.temp_from, general.temp_to
        return None if low is None or high is None else (low, high)

    @property
    def conformance(self) -> str | None:
        """The conformance text, or None."""
        return _optional_string(self._record.general, "conformance")

    @property
    def nad(self) -> int:
        """The initial NAD."""
        return self._record.diagnostic.nad_lhs

    @property
    def nads(self) -> Sequence[int]:
        """Every NAD the node may take: a range, a list, or the one."""
        diagnostic = self._record.diagnostic
        last = diagnostic.nad_rhs
        first = diagnostic.nad_lhs
        return range(first, last + 1) if last is not None else [first, *diagnostic.nad_list]

    @property
    def diagnostic_class(self) -> int | None:
        """The diagnostic class (1 to 3), or None."""
        return self._record.diagnostic.diagnostic_class

    @property
    def p2_min(self) -> float | None:
        """P2_min (ms), or None."""
        return self._record.diagnostic.p2_min

    @property
    def st_min(self) -> float | None:
        """ST_min (ms), or None."""
        return self._record.diagnostic.st_min

    @property
    def n_as_timeout(self) -> float | None:
        """N_As_timeout (ms), or None."""
        return self._record.diagnostic.n_as_timeout

    @property
    def n_cr_timeout(self) -> float | None:
        """N_Cr_timeout (ms), or None."""
        return self._record.diagnostic.n_cr_timeout

    @property
    def support_sids(self) -> list[int]:
        """The diagnostic services (SIDs) the node supports."""
        return self._record.diagnostic.support_sids

    @property
    def max_message_length(self) -> int | None:
        """The longest diagnostic message (bytes), or None."""
        return self._record.diagnostic.max_message_length

    @property
    def encodings(self) -> dict[str, Encoding]:
        """The encodings by name; where a name is given twice, the first."""
        return self._encodings

    @property
    def frames(self) -> list[Frame]:
        """The frames in file order."""
        return self._frames

    @property
    def status_management(self) -> StatusManagement:
        """The signals of the response error and of the fault states."""
        status = self._record.status
        return StatusManagement(_name(status, "response_error"), [undo_latin1(name) for name in _names(status)])

    @property
    def free_text(self) -> str | None:
        """The free_text, or None."""
        return _optional_string(self._record, "free_text")

    def frame(self, name: str) -> Frame:
        """The frame of this name. Raises KeyError, which names the closest names there are."""
        for frame in self._frames:
            if frame._name == name:
                return frame
        raise missing(f"node {self._name!r} has no frame {name!r}", name, (f._name for f in self._frames))

    def __iter__(self) -> Iterator[Frame]:
        return iter(self._frames)

    def __len__(self) -> int:
        return len(self._frames)

    def __contains__(self, name: object) -> bool:
        return any(frame._name == name for frame in self._frames)

    def __repr__(self) -> str:
        return f"Node({self._name!r}, LIN {self.protocol_version}, nad={self.nad:#x}, frames={len(self._frames)})"

    def __reduce__(self) -> tuple[object, ...]:
        return (child, (self._file, "nodes", self._number))


def _names(status: ferrow.NcfStatusManagement) -> list[str]:
    try:
        return status.fault_state_signals
    except UnicodeDecodeError as error:
        # One of the names is a stray byte; the list cannot be read name by name.
        return [escaped(error)]


class NodeCapabilityFile(File):
    """A LIN node capability file: its nodes, by name with `node()`.

    Get one with busdb.load_file("door.ncf") or busdb.load_string(text, format="ncf").
    `diagnostics` lists what the reader could not read; `check()` lists what a
    LIN tool would refuse. It is read-only and pickles (as the file's bytes,
    read again)."""

    format: ClassVar[str] = "ncf"

    _record: ferrow.NcfFile
    _nodes: list[Node]

    def __init__(
        self, record: ferrow.NcfFile, diagnostics: list[Diagnostic], source: Source, encoding: str | None
    ) -> None:
        """(What busdb.load_file and busdb.load_string call.)"""
        super().__init__(diagnostics, source, encoding)
        object.__setattr__(self, "_record", record)
        object.__setattr__(self, "_nodes", [Node(self, node, number) for number, node in enumerate(record.nodes)])

    @property
    def record(self) -> ferrow.NcfFile:
        """The ferrow record the file was made from."""
        return self._record

    @property
    def language_version(self) -> str:
        """LIN_language_version, such as "2.1"."""
        return _string(self._record, "language_version")

    @property
    def nodes(self) -> list[Node]:
        """The nodes in file order."""
        return self._nodes

    def node(self, name: str) -> Node:
        """The node of this name. Raises KeyError, which names the closest names there are."""
        for node in self._nodes:
            if node._name == name:
                return node
        raise missing(f"no node named {name!r}", name, (node._name for node in self._nodes))

    def __iter__(self) -> Iterator[Node]:
        return iter(self._nodes)

    def __len__(self) -> int:
        return len(self._nodes)

    def __contains__(self, name: object) -> bool:
        return any(node._name == name for node in self._nodes)

    def _summary(self) -> str:
        return f"LIN {self.language_version}, {len(self._nodes)} nodes"
