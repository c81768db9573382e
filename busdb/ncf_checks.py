"""The checks of a node capability file: what a LIN tool would refuse and the reader accepts."""

from __future__ import annotations

from typing import TYPE_CHECKING, Final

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
    """Every problem of the file, node by node, in file order."""
    problems: list[Problem] = []
    seen: set[str] = set()
    for node in ncf.nodes:
        if node.name in seen:
            problems.append(Problem("duplicate-name", f"two nodes are named {node.name!r}", node))
        seen.add(node.name)
        problems += _node(node)
    return problems


def _node(node: Node) -> list[Problem]:
    problems: list[Problem] = []
    names: set[str] = set()
    for entry in node.record.encodings:
        if entry.name in names:
            problems.append(Problem("duplicate-name", f"node {node.name!r} has two encodings named {entry.name!r}", node))
        names.add(entry.name)
    names.clear()
    signals: set[str] = set()
    for frame in node.frames:
        if frame.name in names:
            problems.append(Problem("duplicate-name", f"node {node.name!r} has two frames named {frame.name!r}", frame))
        names.add(frame.name)
        problems += _frame(node, frame)
        signals.update(signal.name for signal in frame.signals)
    status = node.status_management
    for name in [status.response_error, *status.fault_state_signals]:
        if name not in signals:
            problems.append(
                Problem(
                    "unknown-signal",
                    f"the status management of node {node.name!r} names the signal {name!r}, which no frame carries",
                    node,
                )
            )
    return problems


def _frame(node: Node, frame: Frame) -> list[Problem]:
    problems: list[Problem] = []
    where = f"frame {frame.name!r} of node {node.name!r}"
    if not 1 <= frame.length <= MAX_FRAME_LENGTH:
        problems.append(
            Problem("invalid-frame-length", f"{where} has {frame.length} bytes, not 1 to {MAX_FRAME_LENGTH}", frame)
        )
    frame_bytes = max(frame.length, 0)
    placed: Occupancy[FrameSignal] = Occupancy()
    names: set[str] = set()
    for signal in frame.signals:
        what = f"signal {signal.name!r} of {where}"
        if signal.name in names:
            problems.append(Problem("duplicate-name", f"{where} has two signals named {signal.name!r}", signal))
        names.add(signal.name)
        if signal.encoding_name is not None and signal.encoding is None:
            problems.append(
                Problem(
                    "undefined-encoding",
                    f"{what} uses the encoding {signal.encoding_name!r}, which node {node.name!r} does not define",
                    signal,
                )
            )
        problems += _size(signal, what)
        mask, inside = little_endian_bits(signal.offset, signal.size, frame_bytes)
        if not inside:
            problems.append(
                Problem(
                    "signal-outside-frame",
                    f"{what} (offset {signal.offset}, {signal.size} bits) does not fit in its {frame.length} bytes",
                    signal,
                )
            )
        found = placed.holder(mask)
        if found is not None:
            other, bit = found
            problems.append(
                Problem("signal-overlap", f"signals {other.name!r} and {signal.name!r} of {where} share bit {bit}", signal)
            )
        placed.add(mask, signal)
    return problems


def _size(signal: FrameSignal, what: str) -> list[Problem]:
    """A scalar signal has 1 to 16 bits and an initial value that fits them; a
    byte array whole bytes, up to 8, with one initial value per byte."""
    size = signal.size
    initial = signal.init_value
    if isinstance(initial, list):
        if size % 8 or not 8 <= size <= 8 * MAX_FRAME_LENGTH:
            return [Problem("invalid-signal-size", f"{what} is a byte array of {size} bits, not 1 to 8 bytes", signal)]
        if len(initial) != size // 8 or any(not 0 <= byte <= 0xFF for byte in initial):
            return [
                Problem(
                    "invalid-init-value", f"{what} has the initial value {initial}, not {size // 8} byte values", signal
                )
            ]
        return []
    if not 1 <= size <= MAX_SCALAR_SIZE:
        return [Problem("invalid-signal-size", f"{what} has {size} bits, not 1 to {MAX_SCALAR_SIZE}", signal)]
    if not 0 <= initial < 1 << size:
        return [Problem("invalid-init-value", f"{what} has the initial value {initial}, which does not fit in {size} bits", signal)]
    return []
