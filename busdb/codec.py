"""Frame codec: CAN frames of DBC messages and LIN frames of NCF nodes, to values and back.

A DBC message is prepared once (its signals' bit positions, masks and shifts, and the Python
objects of its results) into a native ``busdb._codec.Message``, kept on the message; a frame is
then decoded or encoded in one native call, and a whole log of frames in one native pass per
message. numpy is imported only by the array functions.

Multiplexing: a multiplexer value that selects no signal decodes the others and encodes without
them; a multiplexed signal in a message without a multiplexer switch is never selected.

Bits outside the frame: a signal may reach beyond the message's length (DBC files can declare
that). Its bits outside the frame read as 0 and are not written; no byte outside the data is ever
read. A message longer than 64 bytes, a signal of 0 or more than 64 bits, a float signal of other
than 32 or 64 bits, and a multiplexer that is not a signal of the message cannot be laid out:
decoding and encoding such a message raise DecodeError / EncodeError naming it.
"""

from __future__ import annotations

import math
import operator
from collections.abc import Buffer, Mapping, Sequence
from typing import TYPE_CHECKING, Any, NamedTuple, Protocol, SupportsFloat, SupportsIndex

from busdb.errors import DecodeError, EncodeError

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

    from busdb import _codec

__all__ = [
    "DecodeError",
    "EncodeError",
    "DecodedFrames",
    "FrameColumns",
    "decode",
    "encode",
    "decode_array",
    "decode_frames",
    "decode_lin",
    "encode_lin",
]

Value = int | float | str
LinValue = int | float | str | bytes

# Value kinds of the native layout.
_UNSIGNED, _SIGNED, _FLOAT32, _FLOAT64 = 0, 1, 2, 3

# The attribute of a message that keeps its prepared native codec.
_ENGINE = "_codec_engine"


class SignalLike(Protocol):
    """What the codec reads of a DBC signal."""

    @property
    def name(self) -> str: ...
    @property
    def start(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def byte_order(self) -> str: ...
    @property
    def is_signed(self) -> bool: ...
    @property
    def is_float(self) -> bool: ...
    @property
    def scale(self) -> float: ...
    @property
    def offset(self) -> float: ...
    @property
    def minimum(self) -> float | None: ...
    @property
    def maximum(self) -> float | None: ...
    @property
    def choices(self) -> Mapping[int, str] | None: ...
    @property
    def multiplexer_ids(self) -> Sequence[int] | None: ...
    @property
    def multiplexer_signal(self) -> str | None: ...


class MessageLike(Protocol):
    """What the codec reads of a DBC message."""

    @property
    def name(self) -> str: ...
    @property
    def frame_id(self) -> int: ...
    @property
    def length(self) -> int: ...
    @property
    def signals(self) -> Sequence[SignalLike]: ...


# ---------------------------------------------------------------------------
# DBC messages, one frame at a time


def compile_message(message: MessageLike) -> _codec.Message:
    """The native codec of a message: its layout prepared once."""
    from busdb import _codec

    # A multiplexed signal whose message has no multiplexer switch is never selected: it is
    # left out of the layout.
    signals = [s for s in message.signals if s.multiplexer_ids is None or s.multiplexer_signal is not None]
    index = {s.name: i for i, s in enumerate(signals)}
    described: list[_codec.SignalTuple] = []
    for s in signals:
        if s.is_float:
            kind = _FLOAT32 if s.length == 32 else _FLOAT64
        else:
            kind = _SIGNED if s.is_signed else _UNSIGNED
        multiplexer = -1
        if s.multiplexer_signal is not None:
            if s.multiplexer_signal not in index:
                raise DecodeError(
                    f"message '{message.name}', signal '{s.name}': its multiplexer "
                    f"'{s.multiplexer_signal}' is not a signal of the message"
                )
            multiplexer = index[s.multiplexer_signal]
        choices = dict(s.choices) if s.choices else None
        described.append(
            (
                s.name,
                s.start,
                s.length,
                s.byte_order == "big_endian",
                kind,
                multiplexer,
                list(s.multiplexer_ids or ()),
                float(s.scale),
                float(s.offset),
                s.minimum,
                s.maximum,
                choices,
            )
        )
    return _codec.Message(message.name, message.length, described)


def engine(message: MessageLike) -> _codec.Message:
    """The message's native codec, prepared at the first use and kept on the message."""
    prepared: _codec.Message | None = getattr(message, _ENGINE, None)
    if prepared is None:
        prepared = compile_message(message)
        setattr(message, _ENGINE, prepared)
    return prepared


def encoder(message: MessageLike) -> _codec.Message:
    """engine(), with a layout that cannot be built reported as an EncodeError."""
    try:
        return engine(message)
    except DecodeError as error:
        raise EncodeError(str(error)) from None


def decode(message: MessageLike, data: Buffer, *, decode_choices: bool = True, scaling: bool = True) -> dict[str, Value]:
    """Signal name -> value of one frame; see the module's notes for the details."""
    return engine(message).decode(data, decode_choices, scaling)


def encode(message: MessageLike, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True) -> bytes:
    """The frame (bytes of the message's length) that carries these values."""
    return encoder(message).encode(values, scaling, strict)


# ---------------------------------------------------------------------------
# Whole logs


class DecodedFrames(NamedTuple):
    """One message's frames in a log: their row indices (log order) and decoded columns."""

    rows: npt.NDArray[np.int64]
    columns: dict[str, npt.NDArray[Any]]


class FrameColumns(dict[str, DecodedFrames]):
    """Message name -> its frames; `unknown_frames` counts the frames of ids no message has."""

    def __init__(self, unknown_frames: int = 0) -> None:
        super().__init__()
        self.unknown_frames = unknown_frames


def decode_array(message: MessageLike, payloads: object, *, scaling: bool = True) -> dict[str, npt.NDArray[Any]]:
    """Signal name -> column of values, one row per frame.

    `payloads` is a 2-D uint8 array with rows of at least the message's length, or a bytes-like
    object of N times the length. Scaled columns are float64, NaN where the multiplexer does not
    select the signal. Unscaled columns are uint64/int64 (float32/float64 for float signals);
    those of multiplexed signals are numpy masked arrays, masked (and 0) where unselected.
    """
    matrix = _payload_matrix(payloads, message)
    columns, masks = engine(message).decode_rows(matrix, None, scaling)
    return _masked(columns, masks)


def decode_frames(
    messages: Sequence[MessageLike], frame_ids: object, payloads: object, *, scaling: bool = True
) -> FrameColumns:
    """A mixed log: message name -> (rows, columns) for every message that has frames in it.

    `frame_ids` holds N frame ids (without the extended-frame flag), `payloads` is an N x 8 or
    N x 64 uint8 array, zero-padded; bytes a message has beyond the row read as 0. Where two
    messages share an id, the first of them in `messages` gets its frames.
    """
    import numpy as np

    from busdb import _codec

    ids = np.asarray(frame_ids)
    if ids.ndim != 1 or ids.dtype.kind not in "iu":
        raise TypeError(f"frame ids must be a 1-D integer array, not {ids.ndim}-D {ids.dtype}")
    ids = np.ascontiguousarray(ids, dtype=np.int64)
    matrix = _uint8_matrix(payloads)
    if matrix.shape[0] != ids.shape[0]:
        raise ValueError(f"{ids.shape[0]} frame ids but {matrix.shape[0]} payload rows")
    order, counts, unknown = _codec.group_frames([m.frame_id for m in messages], ids)
    log = FrameColumns(unknown)
    first = 0
    for message, count in zip(messages, counts):
        if count:
            rows = order[first : first + count]
            columns, masks = engine(message).decode_rows(matrix, rows, scaling)
            log[message.name] = DecodedFrames(rows, _masked(columns, masks))
        first += count
    return log


def _uint8_matrix(payloads: object) -> npt.NDArray[np.uint8]:
    import numpy as np

    if not isinstance(payloads, np.ndarray):
        raise TypeError(f"payloads must be a 2-D uint8 array, not {type(payloads).__name__}")
    if payloads.dtype != np.uint8 or payloads.ndim != 2:
        raise TypeError(f"payloads must be a 2-D uint8 array, not {payloads.ndim}-D {payloads.dtype}")
    rows, width = payloads.shape
    # The engine reads rows of contiguous bytes, in ascending order.
    if (width > 1 and payloads.strides[1] != 1) or (rows > 1 and payloads.strides[0] < width):
        return np.ascontiguousarray(payloads)
    return payloads


def _payload_matrix(payloads: object, message: MessageLike) -> npt.NDArray[np.uint8]:
    import numpy as np

    length = message.length
    if isinstance(payloads, np.ndarray) and payloads.ndim == 2:
        matrix = _uint8_matrix(payloads)
    else:
        if isinstance(payloads, np.ndarray) and (payloads.dtype != np.uint8 or payloads.ndim != 1):
            raise TypeError(f"payloads must be a 2-D uint8 array or bytes-like, not {payloads.ndim}-D {payloads.dtype}")
        if not isinstance(payloads, Buffer):
            raise TypeError(f"payloads must be a 2-D uint8 array or bytes-like, not {type(payloads).__name__}")
        try:
            flat = memoryview(payloads).cast("B")
        except TypeError as error:  # a buffer that is not contiguous
            raise TypeError(f"payloads: {error}") from None
        if length == 0 or flat.nbytes % length:
            raise DecodeError(
                f"message '{message.name}' is {length} bytes long; {flat.nbytes} bytes are not a whole number of frames"
            )
        matrix = np.frombuffer(flat, dtype=np.uint8).reshape(-1, length)
    if matrix.shape[1] < length:
        raise DecodeError(
            f"message '{message.name}' is {length} bytes long, the payload rows only {matrix.shape[1]} bytes"
        )
    return matrix


def _masked(
    columns: dict[str, npt.NDArray[Any]], masks: dict[str, npt.NDArray[np.bool_]]
) -> dict[str, npt.NDArray[Any]]:
    import numpy as np

    for name, mask in masks.items():
        columns[name] = np.ma.MaskedArray(columns[name], mask=mask)
    return columns


# ---------------------------------------------------------------------------
# LIN frames of NCF nodes


class LogicalValueLike(Protocol):
    @property
    def value(self) -> int: ...
    @property
    def text(self) -> str | None: ...


class PhysicalRangeLike(Protocol):
    @property
    def minimum(self) -> int: ...
    @property
    def maximum(self) -> int: ...
    @property
    def scale(self) -> float: ...
    @property
    def offset(self) -> float: ...


class EncodingLike(Protocol):
    @property
    def logical_values(self) -> Sequence[LogicalValueLike]: ...
    @property
    def physical_ranges(self) -> Sequence[PhysicalRangeLike]: ...


class FrameSignalLike(Protocol):
    @property
    def name(self) -> str: ...
    @property
    def offset(self) -> int: ...
    @property
    def size(self) -> int: ...
    @property
    def init_value(self) -> int | Sequence[int]: ...
    @property
    def encoding(self) -> EncodingLike | None: ...


class LinFrameLike(Protocol):
    @property
    def name(self) -> str: ...
    @property
    def length(self) -> int: ...
    @property
    def signals(self) -> Sequence[FrameSignalLike]: ...


def _is_byte_array(signal: FrameSignalLike) -> bool:
    return not isinstance(signal.init_value, int)


# Longer than any LIN (8 bytes) or CAN FD (64 bytes) frame.
_MAX_LIN_BITS = 8 * 64


def _check_lin_layout(frame: LinFrameLike, error: type[ValueError]) -> None:
    """Frames and signals of sizes no frame has are refused before any big number is made."""
    if not 0 <= frame.length <= _MAX_LIN_BITS // 8:
        raise error(f"frame '{frame.name}': a length of {frame.length} bytes is not between 0 and 64")
    for signal in frame.signals:
        if not (0 <= signal.offset <= _MAX_LIN_BITS and 0 < signal.size <= _MAX_LIN_BITS):
            raise error(
                f"frame '{frame.name}', signal '{signal.name}': {signal.size} bits at offset {signal.offset}"
                f" do not fit a frame"
            )


def _scaled(raw: int, scale: float, offset: float) -> int | float:
    # Integral scale and offset keep integers integers, as for DBC signals.
    if float(scale).is_integer() and float(offset).is_integer():
        return raw * int(scale) + int(offset)
    return raw * scale + offset


def _lin_value(signal: FrameSignalLike, raw: int, decode_choices: bool, scaling: bool) -> LinValue:
    encoding = signal.encoding
    if encoding is None:
        return raw
    if decode_choices:
        for logical in encoding.logical_values:
            if logical.value == raw and logical.text is not None:
                return logical.text
    for physical in encoding.physical_ranges:
        if physical.minimum <= raw <= physical.maximum:
            return _scaled(raw, physical.scale, physical.offset) if scaling else raw
    return raw


def decode_lin(
    frame: LinFrameLike, data: Buffer, *, decode_choices: bool = True, scaling: bool = True
) -> dict[str, LinValue]:
    """Signal name -> value of one LIN frame.

    A signal sits at its bit offset, least significant bit first. Byte-array signals give bytes.
    With an encoding: a logical value gives its text (with decode_choices), a raw value inside a
    physical range raw * scale + offset (with scaling), anything else the raw int.
    """
    _check_lin_layout(frame, DecodeError)
    payload = bytes(memoryview(data).cast("B"))
    if len(payload) < frame.length:
        raise DecodeError(f"frame '{frame.name}' is {frame.length} bytes long, got {len(payload)} bytes")
    word = int.from_bytes(payload[: frame.length], "little")
    values: dict[str, LinValue] = {}
    for signal in frame.signals:
        raw = (word >> signal.offset) & ((1 << signal.size) - 1)
        if _is_byte_array(signal):
            values[signal.name] = raw.to_bytes((signal.size + 7) // 8, "little")
        else:
            values[signal.name] = _lin_value(signal, raw, decode_choices, scaling)
    return values


def _lin_raw(frame: LinFrameLike, signal: FrameSignalLike, value: object, scaling: bool, strict: bool) -> int:
    where = f"frame '{frame.name}', signal '{signal.name}'"
    encoding = signal.encoding
    if _is_byte_array(signal):
        if not isinstance(value, (bytes, bytearray, memoryview, list, tuple)):
            raise EncodeError(f"{where}: {value!r} is not bytes")
        data = bytes(value)
        if strict and len(data) != (signal.size + 7) // 8:
            raise EncodeError(f"{where}: {len(data)} bytes given for {signal.size} bits")
        return int.from_bytes(data, "little")
    if isinstance(value, str):
        for logical in encoding.logical_values if encoding else ():
            if logical.text == value:
                return logical.value
        raise EncodeError(f"{where}: {value!r} is not one of its logical values")
    number: int | float
    if isinstance(value, float):
        number = value
    elif isinstance(value, SupportsIndex):
        number = operator.index(value)
    elif isinstance(value, SupportsFloat):
        number = float(value)
    else:
        raise EncodeError(f"{where}: {value!r} is not a number or a logical value")
    if isinstance(number, float) and not math.isfinite(number):
        raise EncodeError(f"{where}: {value!r} is not a finite number")
    if not scaling or encoding is None or not encoding.physical_ranges:
        return number if isinstance(number, int) else round(number)
    for physical in encoding.physical_ranges:
        if physical.scale == 0:
            if number == physical.offset:
                return physical.minimum
            continue
        raw = round((number - physical.offset) / physical.scale)
        if physical.minimum <= raw <= physical.maximum:
            return raw
    if isinstance(number, int) and any(logical.value == number for logical in encoding.logical_values):
        return number
    if strict:
        raise EncodeError(f"{where}: {value!r} lies in none of its physical ranges")
    first = encoding.physical_ranges[0]  # the caller clips the raw value to the bits
    return round((number - first.offset) / first.scale) if first.scale else first.minimum


def encode_lin(
    frame: LinFrameLike, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True
) -> bytes:
    """The LIN frame (bytes of the frame's length) that carries these values.

    Every signal must be given: a logical value's text, a physical value (with scaling) or a raw
    int, bytes for a byte array. strict checks that each raw value fits its bits (and lies in a
    physical range); otherwise it is clipped to what the bits hold.
    """
    _check_lin_layout(frame, EncodeError)
    word = 0
    for signal in frame.signals:
        if signal.name not in values:
            raise EncodeError(f"frame '{frame.name}', signal '{signal.name}': no value given")
        raw = _lin_raw(frame, signal, values[signal.name], scaling, strict)
        largest = (1 << signal.size) - 1
        if not 0 <= raw <= largest:
            if strict:
                raise EncodeError(
                    f"frame '{frame.name}', signal '{signal.name}': {values[signal.name]!r} "
                    f"does not fit in {signal.size} bits"
                )
            raw = min(max(raw, 0), largest)
        word |= raw << signal.offset
    length = frame.length
    return (word & ((1 << (8 * length)) - 1)).to_bytes(length, "little")
