"""Where a signal's bits lie in a frame, and which signals share a bit.

Bits are numbered as DBC and LIN files number them: bit n is bit n % 8 of
byte n // 8, counting from the least significant bit. A set of bits is an int
with those bits set.
"""

from __future__ import annotations

from typing import Final, Generic, TypeVar

MASKED_BYTES: Final = 64
"""Overlaps are looked for in the first 64 bytes of a frame, the most a CAN FD
frame carries. Whether a signal fits in its frame is known for any length; the
bounded sets keep the work per signal small whatever lengths a file declares."""

_Item = TypeVar("_Item")


def little_endian_bits(start: int, length: int, frame_bytes: int) -> tuple[int, bool]:
    """A little-endian (Intel) signal: its bits inside the frame (within its
    first MASKED_BYTES bytes), and whether all its bits lie inside the frame."""
    if start < 0 or length < 1:
        return 0, False
    inside = start + length <= 8 * frame_bytes
    end = min(start + length, 8 * min(frame_bytes, MASKED_BYTES))
    mask = ((1 << (end - start)) - 1) << start if end > start else 0
    return mask, inside


def big_endian_bits(start: int, length: int, frame_bytes: int) -> tuple[int, bool]:
    """A big-endian (Motorola) signal: its bits inside the frame (within its
    first MASKED_BYTES bytes), and whether all its bits lie inside the frame. `start` is the most
    significant bit; the signal runs down to bit 0 of that byte, then on from
    bit 7 of each following byte."""
    if start < 0 or length < 1:
        return 0, False
    first_byte, top = divmod(start, 8)
    head = min(length, top + 1)  # bits in the first byte, from `top` down
    full, tail = divmod(length - head, 8)  # whole bytes after it, then bits from bit 7 down
    last_byte = first_byte + full + (tail > 0)
    inside = last_byte < frame_bytes
    limit = 8 * min(frame_bytes, MASKED_BYTES)
    if 8 * first_byte >= limit:
        return 0, inside
    full = min(full, limit // 8)  # bytes past the limit are cut off below
    mask = ((1 << head) - 1) << (start + 1 - head)
    mask |= ((1 << 8 * full) - 1) << 8 * (first_byte + 1)
    mask |= ((1 << tail) - 1) << 8 * (first_byte + full + 2) - tail
    return mask & ((1 << limit) - 1), inside


def first_bit(mask: int) -> int:
    """The lowest bit number of a non-empty set."""
    return (mask & -mask).bit_length() - 1


class Occupancy(Generic[_Item]):
    """The bits that the signals added so far hold, to name the signal a new
    one shares a bit with. Only signals that took a bit nobody held before are
    kept, so a search looks at no more of them than the frame has bits."""

    __slots__ = ("held", "_holders")

    def __init__(self) -> None:
        self.held = 0
        self._holders: list[tuple[int, _Item]] = []

    def holder(self, mask: int) -> tuple[_Item, int] | None:
        """The first signal added that holds a bit of `mask`, and that bit."""
        shared = mask & self.held
        if not shared:
            return None
        bit = first_bit(shared)
        probe = 1 << bit
        # The first signal to hold a bit took it new, so it is among the holders.
        return next((item, bit) for bits, item in self._holders if bits & probe)

    def add(self, mask: int, item: _Item) -> None:
        if mask & ~self.held:
            self._holders.append((mask, item))
            self.held |= mask
