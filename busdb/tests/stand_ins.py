"""Objects with exactly what the codec reads of messages and signals (codec.MessageLike,
codec.SignalLike), for tests of what the model does not give yet or cannot give (hostile
numbers)."""

from collections.abc import Mapping, Sequence
from dataclasses import dataclass, field

from busdb import codec


@dataclass
class StandInSignal:
    name: str
    start: int = 0
    length: int = 8
    byte_order: str = "little_endian"
    is_signed: bool = False
    float_type: codec.FloatType | None = None
    scale: float = 1.0
    offset: float = 0.0
    minimum: float | None = None
    maximum: float | None = None
    choices: Mapping[int, str] | None = None
    multiplexer_ids: Sequence[int] | None = None
    multiplexer_signal: str | None = None


@dataclass
class StandInMessage:
    name: str
    frame_id: int
    is_extended_frame: bool = True
    protocol: str | None = "j1939"
    length: int = 8
    signals: Sequence[StandInSignal] = field(default_factory=lambda: [StandInSignal("Byte0")])
