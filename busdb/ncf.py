"""LIN node capability files (NCF): nodes with their frames, signals and signal
encodings, with lookups by name and the file's texts read in the file's code
page."""

from __future__ import annotations

from collections.abc import Buffer, Iterator, Mapping, Sequence
from dataclasses import dataclass
from typing import TYPE_CHECKING

from . import codec
from ._source import Source, escaped, undo_latin1, unescape

if TYPE_CHECKING:
    import ferrow

    from .diagnostics import Diagnostic, Problem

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

    __slots__ = ("node", "name", "logical_values", "physical_ranges", "is_bcd", "is_ascii", "record")

    node: Node

    name: str
    logical_values: list[LogicalValue]
    physical_ranges: list[PhysicalRange]
    is_bcd: bool
    is_ascii: bool
    record: ferrow.NcfEncodingEntry

    def __init__(self, node: Node, record: ferrow.NcfEncodingEntry) -> None:
        self.node = node
        self.record = record
        self.name = _name(record, "name")
        self.logical_values = []
        self.physical_ranges = []
        self.is_bcd = self.is_ascii = False
        for value in record.values:
            logical = value.logical_value
            physical = value.physical_range
            if logical is not None:
                self.logical_values.append(LogicalValue(logical.signal_value, _optional_string(logical, "text_info")))
            elif physical is not None:
                self.physical_ranges.append(
                    PhysicalRange(
                        physical.min_value,
                        physical.max_value,
                        physical.scale,
                        physical.offset_val,
                        _optional_string(physical, "text_info"),
                    )
                )
            elif value.type == "bcd":
                self.is_bcd = True
            elif value.type == "ascii":
                self.is_ascii = True

    @property
    def choices(self) -> dict[int, str]:
        """The texts of the logical values by raw value."""
        return {value.value: value.text for value in self.logical_values if value.text is not None}

    def __repr__(self) -> str:
        parts = [f"{len(self.logical_values)} logical", f"{len(self.physical_ranges)} physical"]
        parts += ["bcd"] * self.is_bcd + ["ascii"] * self.is_ascii
        return f"Encoding({self.name!r}, {', '.join(parts)})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self.node, "encodings", self.name))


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

    __slots__ = ("frame", "name", "offset", "size", "init_value", "encoding_name", "encoding", "record")

    frame: Frame
    name: str
    offset: int
    size: int
    init_value: int | list[int]
    encoding_name: str | None
    encoding: Encoding | None
    record: ferrow.NcfSignalDef

    def __init__(self, frame: Frame, record: ferrow.NcfSignalDef, encodings: dict[str, Encoding]) -> None:
        self.frame = frame
        self.record = record
        self.name = _name(record, "name")
        properties = record.properties
        self.offset = properties.offset
        self.size = properties.size
        initial = properties.init_value
        self.init_value = initial.array_values if initial.is_array else initial.scalar
        self.encoding_name = _optional_name(properties, "encoding_name")
        self.encoding = None if self.encoding_name is None else encodings.get(self.encoding_name)

    def __repr__(self) -> str:
        encoding = f", encoding={self.encoding_name!r}" if self.encoding_name is not None else ""
        return f"FrameSignal({self.name!r}, offset={self.offset}, size={self.size}{encoding})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self.frame, "signals", self.frame.signals.index(self)))


class Frame:
    """A frame the node publishes or subscribes to; `length` in bytes, periods in ms."""

    __slots__ = (
        "node",
        "name",
        "direction",
        "length",
        "min_period",
        "max_period",
        "event_triggered_frame",
        "signals",
        "record",
    )

    node: Node
    name: str
    direction: str
    """"publish" or "subscribe"."""
    length: int
    min_period: int | None
    max_period: int | None
    event_triggered_frame: str | None
    signals: list[FrameSignal]
    record: ferrow.NcfSingleFrame

    def __init__(self, node: Node, record: ferrow.NcfSingleFrame, encodings: dict[str, Encoding]) -> None:
        self.node = node
        self.record = record
        self.name = _name(record, "name")
        self.direction = record.kind
        properties = record.properties
        self.length = properties.length
        self.min_period = properties.min_period
        self.max_period = properties.max_period
        self.event_triggered_frame = _optional_name(properties, "event_triggered_frame")
        self.signals = [FrameSignal(self, signal, encodings) for signal in record.signals]

    def signal(self, name: str) -> FrameSignal:
        """The signal of this name. Raises KeyError."""
        for signal in self.signals:
            if signal.name == name:
                return signal
        raise KeyError(f"frame {self.name!r} has no signal {name!r}")

    def __iter__(self) -> Iterator[FrameSignal]:
        return iter(self.signals)

    def __len__(self) -> int:
        return len(self.signals)

    def __contains__(self, name: object) -> bool:
        return any(signal.name == name for signal in self.signals)

    def decode(self, data: Buffer, *, decode_choices: bool = True, scaling: bool = True) -> dict[str, codec.LinValue]:
        """Signal name -> value of one frame (see busdb.codec.decode_lin). Raises DecodeError."""
        return codec.decode_lin(self, data, decode_choices=decode_choices, scaling=scaling)

    def encode(self, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True) -> bytes:
        """The frame carrying these values (see busdb.codec.encode_lin). Raises EncodeError."""
        return codec.encode_lin(self, values, scaling=scaling, strict=strict)

    def __repr__(self) -> str:
        return f"Frame({self.name!r}, {self.direction}, length={self.length}, signals={len(self.signals)})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self.node, "frames", self.node.frames.index(self)))


class Node:
    """One node block: general, diagnostic, frames, encodings, status management, free text.

    Times are in ms, the bit rate in kbit/s. `nad` is the initial NAD;
    `nads` every NAD the node may take (a range, a list, or the one)."""

    __slots__ = (
        "file",
        "name",
        "protocol_version",
        "supplier",
        "function",
        "variant",
        "bitrate",
        "sends_wake_up_signal",
        "voltage_range",
        "temperature_range",
        "conformance",
        "nad",
        "nads",
        "diagnostic_class",
        "p2_min",
        "st_min",
        "n_as_timeout",
        "n_cr_timeout",
        "support_sids",
        "max_message_length",
        "encodings",
        "frames",
        "status_management",
        "free_text",
        "record",
    )

    file: NodeCapabilityFile
    name: str
    protocol_version: str
    supplier: int
    function: int
    variant: int
    bitrate: Bitrate
    sends_wake_up_signal: bool | None
    voltage_range: tuple[float, float] | None
    temperature_range: tuple[float, float] | None
    conformance: str | None
    nad: int
    nads: Sequence[int]
    diagnostic_class: int | None
    p2_min: float | None
    st_min: float | None
    n_as_timeout: float | None
    n_cr_timeout: float | None
    support_sids: list[int]
    max_message_length: int | None
    encodings: dict[str, Encoding]
    frames: list[Frame]
    status_management: StatusManagement
    free_text: str | None
    record: ferrow.NcfNodeDef

    def __init__(self, file: NodeCapabilityFile, record: ferrow.NcfNodeDef) -> None:
        self.file = file
        self.record = record
        self.name = _name(record, "name")
        general = record.general
        self.protocol_version = _string(general, "protocol_version")
        self.supplier = general.supplier_id
        self.function = general.function_id
        self.variant = general.variant_id
        rate = general.bitrate
        self.bitrate = Bitrate(rate.type, rate.min_br, rate.max_br, rate.rates, rate.fixed_rate)
        self.sends_wake_up_signal = general.sends_wake_up_signal
        volt_from, volt_to = general.volt_from, general.volt_to
        self.voltage_range = None if volt_from is None or volt_to is None else (volt_from, volt_to)
        temp_from, temp_to = general.temp_from, general.temp_to
        self.temperature_range = None if temp_from is None or temp_to is None else (temp_from, temp_to)
        self.conformance = _optional_string(general, "conformance")

        diagnostic = record.diagnostic
        self.nad = diagnostic.nad_lhs
        last = diagnostic.nad_rhs
        self.nads = range(self.nad, last + 1) if last is not None else [self.nad, *diagnostic.nad_list]
        self.diagnostic_class = diagnostic.diagnostic_class
        self.p2_min = diagnostic.p2_min
        self.st_min = diagnostic.st_min
        self.n_as_timeout = diagnostic.n_as_timeout
        self.n_cr_timeout = diagnostic.n_cr_timeout
        self.support_sids = diagnostic.support_sids
        self.max_message_length = diagnostic.max_message_length

        self.encodings = {}
        for entry in record.encodings:
            encoding = Encoding(self, entry)
            self.encodings.setdefault(encoding.name, encoding)
        self.frames = [Frame(self, frame, self.encodings) for frame in record.frames]
        status = record.status
        self.status_management = StatusManagement(
            _name(status, "response_error"),
            [undo_latin1(name) for name in _names(status)],
        )
        self.free_text = _optional_string(record, "free_text")

    def frame(self, name: str) -> Frame:
        """The frame of this name. Raises KeyError."""
        for frame in self.frames:
            if frame.name == name:
                return frame
        raise KeyError(f"node {self.name!r} has no frame {name!r}")

    def __iter__(self) -> Iterator[Frame]:
        return iter(self.frames)

    def __len__(self) -> int:
        return len(self.frames)

    def __contains__(self, name: object) -> bool:
        return any(frame.name == name for frame in self.frames)

    def __repr__(self) -> str:
        return f"Node({self.name!r}, LIN {self.protocol_version}, nad={self.nad:#x}, frames={len(self.frames)})"

    def __reduce__(self) -> tuple[object, ...]:
        from ._pickling import child

        return (child, (self.file, "nodes", self.file.nodes.index(self)))


def _names(status: ferrow.NcfStatusManagement) -> list[str]:
    try:
        return status.fault_state_signals
    except UnicodeDecodeError as error:
        # One of the names is a stray byte; the list cannot be read name by name.
        return [escaped(error)]


class NodeCapabilityFile:
    """A LIN node capability file: its nodes, by name with `node()`.

    `diagnostics` lists what the reader could not read; `check()` lists what a
    LIN tool would refuse. It pickles (as the file's bytes, read again)."""

    filename: str
    encoding: str
    language_version: str
    nodes: list[Node]
    diagnostics: list[Diagnostic]
    record: ferrow.NcfFile

    def __init__(
        self, record: ferrow.NcfFile, diagnostics: list[Diagnostic], source: Source, encoding: str | None
    ) -> None:
        self.record = record
        self.diagnostics = diagnostics
        self.filename = source.filename
        self.encoding = source.encoding
        self.language_version = _string(record, "language_version")
        self.nodes = [Node(self, node) for node in record.nodes]
        self._source = source
        self._encoding_argument = encoding

    def __reduce__(self) -> tuple[object, ...]:
        from ._loading import load_again

        return (load_again, ("ncf", self._source.original, self._encoding_argument, self.filename))

    def node(self, name: str) -> Node:
        """The node of this name. Raises KeyError."""
        for node in self.nodes:
            if node.name == name:
                return node
        raise KeyError(f"no node named {name!r}")

    def __iter__(self) -> Iterator[Node]:
        return iter(self.nodes)

    def __len__(self) -> int:
        return len(self.nodes)

    def __contains__(self, name: object) -> bool:
        return any(node.name == name for node in self.nodes)

    def check(self) -> list[Problem]:
        """What a LIN tool would refuse and the reader accepts; empty for a correct file."""
        from .ncf_checks import check_file

        return check_file(self)

    def __repr__(self) -> str:
        return (
            f"<busdb.NodeCapabilityFile {self.filename!r}: LIN {self.language_version}, {len(self.nodes)} nodes,"
            f" {len(self.diagnostics)} diagnostics>"
        )
