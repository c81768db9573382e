"""The checks of a node capability file: what a LIN tool would refuse and the reader accepts."""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import replace
from typing import TYPE_CHECKING, Final

from ._statements import Token, located_tokens
from .bits import Occupancy, little_endian_bits
from .diagnostics import Problem

if TYPE_CHECKING:
    from .ncf import Frame, FrameSignal, Node, NodeCapabilityFile

__all__ = ["check_file", "KINDS"]

KINDS: Final = (
    "undefined-encoding",
    "signal-outside-frame",
    "signal-overlap",
    "invalid-frame-length",
    "invalid-signal-size",
    "invalid-init-value",
    "duplicate-name",
    "unknown-signal",
)
"""Every kind of problem check_file() reports."""

MAX_FRAME_LENGTH: Final = 8
"""A LIN frame carries 1 to 8 bytes."""
MAX_SCALAR_SIZE: Final = 16
"""A scalar LIN signal has 1 to 16 bits; a byte array whole bytes, up to 8."""


def check_file(ncf: NodeCapabilityFile) -> list[Problem]:
    """Every problem of the file, node by node, in file order, each with the line and column of
    the node, frame, signal, encoding or status management behind it."""
    places = _Places(ncf._source.text)
    problems: list[Problem] = []
    seen: set[str] = set()
    nodes = _paired(places.nodes, len(ncf.nodes))
    for number, (node, at) in enumerate(zip(ncf.nodes, nodes)):
        if node.name in seen:
            problems.append(Problem("duplicate-name", f"two nodes are named {node.name!r}", node, *at))
        seen.add(node.name)
        problems += _node(node, places.within(number) if at != _NOWHERE else _Places.NONE)
    column = ncf._source.column
    return [_placed(problem, column) for problem in problems]


_Place = tuple[int | None, int | None]
"""Line and column as the reader counts them, or (None, None)."""
_NOWHERE: Final[_Place] = (None, None)


def _paired(places: list[_Place], count: int) -> list[_Place]:
    return places if len(places) == count else [_NOWHERE] * count


def _placed(problem: Problem, column: Callable[[int, int], int]) -> Problem:
    """The problem with the column counted in the file's own bytes."""
    if problem.line is None or problem.column is None:
        return problem
    return replace(problem, column=column(problem.line, problem.column))


def _node(node: Node, places: _NodePlaces) -> list[Problem]:
    problems: list[Problem] = []
    names: set[str] = set()
    entries = node.record.encodings
    for entry, at in zip(entries, _paired(places.encodings, len(entries))):
        if entry.name in names:
            message = f"node {node.name!r} has two encodings named {entry.name!r}"
            problems.append(Problem("duplicate-name", message, node, *at))
        names.add(entry.name)
    names.clear()
    signals: set[str] = set()
    frames = _paired(places.frames, len(node.frames))
    for number, (frame, at) in enumerate(zip(node.frames, frames)):
        if frame.name in names:
            message = f"node {node.name!r} has two frames named {frame.name!r}"
            problems.append(Problem("duplicate-name", message, frame, *at))
        names.add(frame.name)
        signal_places = places.signals[number] if at != _NOWHERE else []
        problems += _frame(node, frame, at, _paired(signal_places, len(frame.signals)))
        signals.update(signal.name for signal in frame.signals)
    status = node.status_management
    for name in [status.response_error, *status.fault_state_signals]:
        if name not in signals:
            message = f"the status management of node {node.name!r} names the signal {name!r}, which no frame carries"
            problems.append(Problem("unknown-signal", message, node, *places.status))
    return problems


def _frame(node: Node, frame: Frame, at: _Place, signal_places: list[_Place]) -> list[Problem]:
    problems: list[Problem] = []
    where = f"frame {frame.name!r} of node {node.name!r}"
    if not 1 <= frame.length <= MAX_FRAME_LENGTH:
        message = f"{where} has {frame.length} bytes, not 1 to {MAX_FRAME_LENGTH}"
        problems.append(Problem("invalid-frame-length", message, frame, *at))
    frame_bytes = max(frame.length, 0)
    placed: Occupancy[FrameSignal] = Occupancy()
    names: set[str] = set()
    for signal, signal_at in zip(frame.signals, signal_places):
        what = f"signal {signal.name!r} of {where}"
        if signal.name in names:
            problems.append(Problem("duplicate-name", f"{where} has two signals named {signal.name!r}", signal, *signal_at))
        names.add(signal.name)
        if signal.encoding_name is not None and signal.encoding is None:
            message = f"{what} uses the encoding {signal.encoding_name!r}, which node {node.name!r} does not define"
            problems.append(Problem("undefined-encoding", message, signal, *signal_at))
        problems += [Problem(kind, message, signal, *signal_at) for kind, message in _size(signal, what)]
        mask, inside = little_endian_bits(signal.offset, signal.size, frame_bytes)
        if not inside:
            message = f"{what} (offset {signal.offset}, {signal.size} bits) does not fit in its {frame.length} bytes"
            problems.append(Problem("signal-outside-frame", message, signal, *signal_at))
        found = placed.holder(mask)
        if found is not None:
            other, bit = found
            message = f"signals {other.name!r} and {signal.name!r} of {where} share bit {bit}"
            problems.append(Problem("signal-overlap", message, signal, *signal_at))
        placed.add(mask, signal)
    return problems


def _size(signal: FrameSignal, what: str) -> list[tuple[str, str]]:
    """A scalar signal has 1 to 16 bits and an initial value that fits them; a
    byte array whole bytes, up to 8, with one initial value per byte."""
    size = signal.size
    initial = signal.init_value
    if isinstance(initial, list):
        if size % 8 or not 8 <= size <= 8 * MAX_FRAME_LENGTH:
            return [("invalid-signal-size", f"{what} is a byte array of {size} bits, not 1 to 8 bytes")]
        if len(initial) != size // 8 or any(not 0 <= byte <= 0xFF for byte in initial):
            return [("invalid-init-value", f"{what} has the initial value {initial}, not {size // 8} byte values")]
        return []
    if not 1 <= size <= MAX_SCALAR_SIZE:
        return [("invalid-signal-size", f"{what} has {size} bits, not 1 to {MAX_SCALAR_SIZE}")]
    if not 0 <= initial < 1 << size:
        return [("invalid-init-value", f"{what} has the initial value {initial}, which does not fit in {size} bits")]
    return []


class _NodePlaces:
    """Where a node's frames, their signals, its encodings and its status management start."""

    def __init__(self) -> None:
        self.frames: list[_Place] = []
        self.signals: list[list[_Place]] = []
        self.encodings: list[_Place] = []
        self.status: _Place = _NOWHERE


class _Places:
    """Where the blocks of an NCF text start, found by its braces: `node NAME {`, in its
    `frames { publish NAME { ... signals { NAME { ... } } } }`, in its `encoding { NAME { ... } }`
    and its `status_management {`."""

    NONE: Final = _NodePlaces()

    def __init__(self, text: bytes) -> None:
        self.nodes: list[_Place] = []
        self._within: list[_NodePlaces] = []
        blocks: list[str] = []  # what each open brace opened
        recent: list[tuple[Token, int, int]] = []  # the last two tokens before the current one
        for token, line, column in located_tokens(text):
            if token == Token("other", b"{"):
                blocks.append(self._opened(blocks, recent))
            elif token == Token("other", b"}"):
                if blocks:
                    blocks.pop()
            recent = [*recent[-1:], (token, line, column)]

    def _opened(self, blocks: list[str], recent: list[tuple[Token, int, int]]) -> str:
        """The kind of block a brace opens, noting where it starts."""
        words = [token.text for token, _, _ in recent]
        place: _Place = (recent[-1][1], recent[-1][2]) if recent else _NOWHERE
        first: _Place = (recent[0][1], recent[0][2]) if recent else _NOWHERE
        inside = tuple(blocks)
        if inside == () and len(words) == 2 and words[0] == b"node":
            self.nodes.append(first)
            self._within.append(_NodePlaces())
            return "node"
        if not self._within:
            return "other"
        node = self._within[-1]
        if inside == ("node",) and words[-1:] in ([b"frames"], [b"encoding"], [b"status_management"]):
            if words[-1] == b"status_management":
                node.status = place
            return words[-1].decode()
        if inside == ("node", "frames") and len(words) == 2 and words[0] in (b"publish", b"subscribe"):
            node.frames.append(first)
            node.signals.append([])
            return "frame"
        if inside == ("node", "frames", "frame") and words[-1:] == [b"signals"]:
            return "signals"
        if inside == ("node", "frames", "frame", "signals") and node.signals:
            node.signals[-1].append(place)
        elif inside == ("node", "encoding"):
            node.encodings.append(place)
        return "other"

    def within(self, node: int) -> _NodePlaces:
        return self._within[node] if node < len(self._within) else _Places.NONE
