"""Frame codec: CAN frames of DBC messages and LIN frames of NCF nodes, to values and back.

A DBC message is prepared once (its signals' bit positions, masks and shifts, and the Python
objects of its results) into a native ``busdb._codec.Message``, kept on the message; a frame is
then decoded or encoded in one native call, and a whole log of frames in one native pass per
message. numpy is imported only by the array functions.

Multiplexing: a multiplexer value that selects no signal decodes the others and encodes without
them; a multiplexed signal in a message without a multiplexer switch is never selected.

Float signals: the value type says the kind (SIG_VALTYPE_ 1, "single": 32 bits; 2, "double":
64 bits); the length must be the kind's.

Bits outside the frame: a signal may reach beyond the message's length (DBC files can declare
that). Its bits outside the frame read as 0 and are not written; no byte outside the data is ever
read. A message of a length outside 0..64 bytes, a signal of 0 or more than 64 bits, a float
signal of another length than its type's, a multiplexer value no 64-bit switch can hold and a
multiplexer that is not a signal of the message cannot be laid out: decoding and encoding such a
message raise DecodeError / EncodeError naming it and the reason.

Logs (decode_frames): a frame goes to the message of its id (and frame format, where the frames
give theirs); a frame no id matches goes to the J1939 message of its parameter group (see
busdb.j1939), whatever its priority, source address and (PDU1) destination address.

Python objects are owned while the engine reads them; a value whose conversion to a number
empties the dict it came from is safe.
"""

from __future__ import annotations

import math
import operator
from collections.abc import Buffer, Mapping, Sequence
from typing import TYPE_CHECKING, Any, Literal, NamedTuple, Protocol, SupportsFloat, SupportsIndex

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
FloatType = Literal["single", "double"]
"""The IEEE kind of a float signal: SIG_VALTYPE_ 1 (32 bits) or 2 (64 bits)."""

# Value kinds of the native layout, by float type.
_FLOAT_KINDS: dict[object, Literal["float32", "float64"]] = {"single": "float32", "double": "float64"}
# What the engine's 64-bit numbers hold.
_INT64 = range(-(1 << 63), 1 << 63)
_WORD = (1 << 64) - 1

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
    def float_type(self) -> FloatType | None:
        """"single" or "double" for an IEEE float signal (by its value type), None for an integer."""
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
    def is_extended_frame(self) -> bool: ...
    @property
    def length(self) -> int: ...
    @property
    def signals(self) -> Sequence[SignalLike]: ...
    @property
    def protocol(self) -> str | None:
        """"j1939" for a J1939 parameter group, else None (or another protocol's name)."""


# ---------------------------------------------------------------------------
# DBC messages, one frame at a time


def compile_message(message: MessageLike) -> _codec.Message:
    """The native codec of a message: its layout prepared once. Raises DecodeError."""
    from busdb import _codec

    where = f"message '{message.name}'"
    # A multiplexed signal whose message has no multiplexer switch is never selected: it is
    # left out of the layout.
    signals = [s for s in message.signals if s.multiplexer_ids is None or s.multiplexer_signal is not None]
    index = {s.name: i for i, s in enumerate(signals)}
    formats: list[_codec.SignalFormat] = []
    for signal in signals:
        switch = None
        if signal.multiplexer_signal is not None:
            if signal.multiplexer_signal not in index:
                raise DecodeError(
                    f"{where}, signal '{signal.name}': its multiplexer "
                    f"'{signal.multiplexer_signal}' is not a signal of the message"
                )
            switch = index[signal.multiplexer_signal]
        formats.append(_signal_format(where, signal, switch, signals))
    return _codec.Message(message.name, _int64(message.length, where, "length"), formats)


def _signal_format(
    message: str, signal: SignalLike, switch: int | None, signals: Sequence[SignalLike]
) -> _codec.SignalFormat:
    from busdb import _codec

    where = f"{message}, signal '{signal.name}'"
    if signal.float_type is None:
        kind: Literal["unsigned", "signed", "float32", "float64"] = "signed" if signal.is_signed else "unsigned"
    elif signal.float_type in _FLOAT_KINDS:
        kind = _FLOAT_KINDS[signal.float_type]
    else:
        raise DecodeError(f"{where}: float type {signal.float_type!r} is neither 'single' nor 'double'")
    return _codec.SignalFormat(
        name=signal.name,
        start=_int64(signal.start, where, "start bit"),
        length=_int64(signal.length, where, "length"),
        big_endian=signal.byte_order == "big_endian",
        kind=kind,
        multiplexer=-1 if switch is None else switch,
        selectors=[] if switch is None else _selectors(where, signal.multiplexer_ids or (), signals[switch]),
        scale=_real(signal.scale, where, "scale"),
        offset=_real(signal.offset, where, "offset"),
        minimum=None if signal.minimum is None else _real(signal.minimum, where, "minimum"),
        maximum=None if signal.maximum is None else _real(signal.maximum, where, "maximum"),
        choices=dict(signal.choices) if signal.choices else None,
    )


def _int64(value: int, where: str, what: str) -> int:
    if value not in _INT64:
        raise DecodeError(f"{where}: {what} {_shown(value)} does not fit in 64 bits")
    return value


def _real(value: float, where: str, what: str) -> float:
    try:
        return float(value)
    except (TypeError, ValueError, OverflowError) as error:
        raise DecodeError(f"{where}: {what} {_shown(value)} is not a double-precision number") from error


def _selectors(where: str, values: Sequence[int], switch: SignalLike) -> list[int]:
    """The switch values that select a signal, as the 64-bit patterns of the switch's raw value
    (sign-extended when signed). A value the switch cannot hold never selects and is left out."""
    bits = min(max(switch.length, 1), 64)  # a switch of another length fails its own layout
    if switch.is_signed and switch.float_type is None:
        low, high = -(1 << (bits - 1)), 1 << (bits - 1)
    else:
        low, high = 0, 1 << bits
    patterns = []
    for value in values:
        if not -(1 << 63) <= value <= _WORD:
            raise DecodeError(f"{where}: multiplexer value {_shown(value)} does not fit in 64 bits")
        if low <= value < high:
            patterns.append(value & _WORD)
    return patterns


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
    return _masked(engine(message).decode_rows(matrix, None, scaling))


def decode_frames(
    messages: Sequence[MessageLike],
    frame_ids: object,
    payloads: object,
    *,
    scaling: bool = True,
    is_extended_frame: object = None,
) -> FrameColumns:
    """A mixed log: message name -> (rows, columns) for every message that has frames in it.

    `frame_ids` holds N frame ids (without the extended-frame flag), `payloads` is an N x 8 or
    N x 64 uint8 array, zero-padded; bytes a message has beyond the row read as 0. With
    `is_extended_frame` (N flags), a frame matches only messages of its own frame format. A
    frame whose id matches no message goes to the J1939 message (`protocol` "j1939") of its
    parameter group. Where two messages share an id or a group, the first of them in `messages`
    gets its frames.
    """
    ids = _frame_ids(frame_ids)
    matrix = payload_rows(payloads)
    if matrix.shape[0] != ids.shape[0]:
        raise ValueError(f"{ids.shape[0]} frame ids but {matrix.shape[0]} payload rows")
    unknown, groups = group_frames(messages, ids, is_extended_frame=is_extended_frame)
    log = FrameColumns(unknown)
    for message, rows in groups:
        log[message.name] = DecodedFrames(rows, _masked(engine(message).decode_rows(matrix, rows, scaling)))
    return log


class FrameGroup(NamedTuple):
    """One message's frames in a log: the message and the frames' row indices (log order)."""

    message: MessageLike
    rows: npt.NDArray[np.int64]


def group_frames(
    messages: Sequence[MessageLike], frame_ids: object, *, is_extended_frame: object = None
) -> tuple[int, list[FrameGroup]]:
    """The matching of decode_frames without the decoding: the count of frames no message
    takes, and the rows of each message that has frames, in the order of `messages`."""
    from busdb import _codec

    ids = _frame_ids(frame_ids)
    formats = None if is_extended_frame is None else _frame_formats(is_extended_frame, ids.shape[0])
    keys = [
        _codec.MessageKey(
            frame_id=m.frame_id if m.frame_id in _INT64 else -1,
            is_extended_frame=bool(m.is_extended_frame),
            j1939=m.protocol == "j1939",
        )
        for m in messages
    ]
    groups = _codec.group_frames(keys, ids, formats)
    found = []
    first = 0
    for message, count in zip(messages, groups.counts):
        if count:
            found.append(FrameGroup(message, groups.order[first : first + count]))
        first += count
    return groups.unknown, found


def _frame_ids(frame_ids: object) -> npt.NDArray[np.int64] | npt.NDArray[np.uint32]:
    """The ids as the engine takes them: int64, or uint32 as the log readers give them."""
    import numpy as np

    ids = np.asarray(frame_ids)
    if ids.ndim != 1 or ids.dtype.kind not in "iu":
        raise TypeError(f"frame ids must be a 1-D integer array, not {ids.ndim}-D {ids.dtype}")
    if ids.dtype == np.uint32:
        return np.ascontiguousarray(ids)
    return np.ascontiguousarray(ids, dtype=np.int64)


def _frame_formats(flags: object, count: int) -> npt.NDArray[np.bool_]:
    import numpy as np

    formats = np.asarray(flags)
    if formats.ndim != 1 or formats.dtype.kind not in "biu":
        raise TypeError(f"is_extended_frame must be a 1-D bool array, not {formats.ndim}-D {formats.dtype}")
    if formats.shape[0] != count:
        raise ValueError(f"{count} frame ids but {formats.shape[0]} is_extended_frame flags")
    return np.ascontiguousarray(formats if formats.dtype == np.bool_ else formats != 0)


def payload_rows(payloads: object) -> npt.NDArray[np.uint8]:
    """The payloads as the engine reads them: a 2-D uint8 array whose rows are contiguous bytes
    (copied only where they are not); TypeError for anything else."""
    import numpy as np

    if not isinstance(payloads, np.ndarray):
        raise TypeError(f"payloads must be a 2-D uint8 array, not {type(payloads).__name__}")
    if payloads.dtype != np.uint8 or payloads.ndim != 2:
        raise TypeError(f"payloads must be a 2-D uint8 array, not {payloads.ndim}-D {payloads.dtype}")
    rows, width = payloads.shape
    # The engine reads rows of contiguous bytes, in ascending order (strides of no rows do not matter).
    if rows and ((width > 1 and payloads.strides[1] != 1) or (rows > 1 and payloads.strides[0] < width)):
        return np.ascontiguousarray(payloads)
    return payloads


def _payload_matrix(payloads: object, message: MessageLike) -> npt.NDArray[np.uint8]:
    import numpy as np

    length = message.length
    if isinstance(payloads, np.ndarray) and payloads.ndim == 2:
        matrix = payload_rows(payloads)
    else:
        if isinstance(payloads, np.ndarray) and (payloads.dtype != np.uint8 or payloads.ndim != 1):
            raise TypeError(f"payloads must be a 2-D uint8 array or bytes-like, not {payloads.ndim}-D {payloads.dtype}")
        if not isinstance(payloads, Buffer):
            raise TypeError(f"payloads must be a 2-D uint8 array or bytes-like, not {type(payloads).__name__}")
        flat = _byte_view(payloads, "payloads")
        if length <= 0 or flat.nbytes % length:
            raise DecodeError(
                f"message '{message.name}' is {length} bytes long; {flat.nbytes} bytes are not a whole number of frames"
            )
        matrix = np.frombuffer(flat, dtype=np.uint8).reshape(-1, length)
    if matrix.shape[1] < length:
        raise DecodeError(
            f"message '{message.name}' is {length} bytes long, the payload rows only {matrix.shape[1]} bytes"
        )
    return matrix


def _masked(columns: _codec.Columns) -> dict[str, npt.NDArray[Any]]:
    import numpy as np

    values = columns.values
    for name, mask in columns.masks.items():
        values[name] = np.ma.MaskedArray(values[name], mask=mask)
    return values


def _byte_view(data: Buffer, what: str) -> memoryview:
    """The bytes of a bytes-like object of single bytes, as a flat view, or a TypeError: the raw
    bytes of wider items (int16, float, bool arrays, a numpy scalar) are no frame."""
    try:
        view = memoryview(data)
    except (TypeError, ValueError, BufferError) as error:
        raise TypeError(f"{what} must be a bytes-like object, not {type(data).__name__}") from error
    if view.itemsize != 1 or view.format.lstrip("@=<>!") not in ("B", "b", "c"):
        raise TypeError(f"{what} must be bytes-like of single bytes, not items of format {view.format!r}")
    if not view.c_contiguous:
        view = memoryview(view.tobytes())
    return view.cast("B")


def _shown(value: object) -> str:
    """repr() of a value for an error message; an int beyond Python's digit limit by its size."""
    if isinstance(value, int) and value.bit_length() > 256:
        return f"an integer of {value.bit_length()} bits"
    return repr(value)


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
    payload = _byte_view(data, "data")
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


def _lin_raw(where: str, signal: FrameSignalLike, value: object, scaling: bool, strict: bool) -> int:
    """The raw value of a signal, not yet fitted to its bits."""
    if _is_byte_array(signal):
        data = _lin_bytes(where, value)
        if strict and len(data) != (signal.size + 7) // 8:
            raise EncodeError(f"{where}: {len(data)} bytes given for {signal.size} bits")
        return int.from_bytes(data, "little")
    encoding = signal.encoding
    if isinstance(value, str):
        for logical in encoding.logical_values if encoding else ():
            if logical.text == value:
                return logical.value
        raise EncodeError(f"{where}: {value!r} is not one of its logical values")
    number = _lin_number(where, value)
    if not scaling or encoding is None or not encoding.physical_ranges:
        return number if isinstance(number, int) else round(number)
    for physical in encoding.physical_ranges:
        raw = _physical_raw(number, physical)
        if isinstance(raw, int) and physical.minimum <= raw <= physical.maximum:
            return raw
    if isinstance(number, int) and any(logical.value == number for logical in encoding.logical_values):
        return number
    if strict:
        raise EncodeError(f"{where}: {_shown(value)} lies in none of its physical ranges")
    # The caller clips the raw value to the bits: an infinite one clips to an end.
    first = encoding.physical_ranges[0]
    raw = _physical_raw(number, first)
    if isinstance(raw, int):
        return raw
    if math.isnan(raw):
        return first.minimum
    return -1 if raw < 0 else 1 << _MAX_LIN_BITS


def _lin_number(where: str, value: object) -> int | float:
    """An int or a finite float given for a scalar signal, or an EncodeError."""
    error: Exception | None = None
    number: int | float | None = None
    try:
        if isinstance(value, float):
            number = value
        elif isinstance(value, SupportsIndex):
            number = operator.index(value)
        elif isinstance(value, SupportsFloat):
            number = float(value)
    except (TypeError, ValueError, ArithmeticError) as failed:
        error = failed
    if number is None:
        raise EncodeError(f"{where}: {_shown(value)} is not a number or a logical value") from error
    if isinstance(number, float) and not math.isfinite(number):
        raise EncodeError(f"{where}: {value!r} is not a finite number")
    return number


def _physical_raw(number: int | float, physical: PhysicalRangeLike) -> int | float:
    """The raw value of a physical value in a range's scaling: an int, or an infinity (an int
    beyond a float's range) or NaN (scale 0, away from its offset) where there is none."""
    if physical.scale == 0:
        return physical.minimum if number == physical.offset else math.nan
    try:
        x = float(number)
    except OverflowError:
        x = math.inf if number > 0 else -math.inf
    raw = (x - physical.offset) / physical.scale
    return round(raw) if math.isfinite(raw) else raw


def _lin_bytes(where: str, value: object) -> bytes:
    """The bytes of a byte-array signal: bytes-like (of single bytes) or a sequence of byte values."""
    try:
        if isinstance(value, Buffer):
            return _byte_view(value, "a byte array").tobytes()
        if isinstance(value, (list, tuple)):
            return bytes(value)
    except (TypeError, ValueError) as error:
        raise EncodeError(f"{where}: {_shown(value)} is not bytes ({error})") from error
    raise EncodeError(f"{where}: {_shown(value)} is not bytes")


def encode_lin(
    frame: LinFrameLike, values: Mapping[str, object], *, scaling: bool = True, strict: bool = True
) -> bytes:
    """The LIN frame (bytes of the frame's length) that carries these values.

    Every signal must be given: a logical value's text, a physical value (with scaling) or a raw
    int, bytes for a byte array. strict checks that each raw value fits its bits (and lies in a
    physical range); otherwise it is clipped to what the bits hold.
    """
    if not isinstance(values, Mapping):
        raise TypeError(f"values must be a mapping of signal names to values, not {type(values).__name__}")
    _check_lin_layout(frame, EncodeError)
    word = 0
    for signal in frame.signals:
        where = f"frame '{frame.name}', signal '{signal.name}'"
        if signal.name not in values:
            raise EncodeError(f"{where}: no value given")
        value = values[signal.name]
        raw = _lin_raw(where, signal, value, scaling, strict)
        largest = (1 << signal.size) - 1
        if not 0 <= raw <= largest:
            if strict:
                raise EncodeError(f"{where}: {_shown(value)} does not fit in {signal.size} bits")
            raw = min(max(raw, 0), largest)
        word |= raw << signal.offset
    length = frame.length
    return (word & ((1 << (8 * length)) - 1)).to_bytes(length, "little")
