"""Where a signal's bits lie in a frame, as sets of bit numbers held in an int.

Bits are numbered as DBC and LIN files number them: bit n is bit n % 8 of
byte n // 8, counting from the least significant bit.
"""

from __future__ import annotations

from typing import Final

MAX_FRAME_BITS: Final = 8 * 4096
"""The largest frame the checks look into; a length beyond it cannot be a frame
and is checked only up to here, so that a nonsense length costs no memory."""


def little_endian_bits(start: int, length: int, frame_bits: int) -> tuple[int, bool]:
    """The bits of a little-endian (Intel) signal within the frame, as a mask,
    and whether all of them are inside it."""
    if start < 0 or length < 1:
        return 0, False
    inside = start + length <= frame_bits
    end = min(start + length, frame_bits)
    mask = ((1 << (end - start)) - 1) << start if end > start else 0
    return mask, inside


def big_endian_bits(start: int, length: int, frame_bits: int) -> tuple[int, bool]:
    """The bits of a big-endian (Motorola) signal within the frame, and whether
    all of them are inside it. `start` is the most significant bit; the signal
    runs down to bit 0 of that byte, then on from bit 7 of the next one."""
    if start < 0 or length < 1:
        return 0, False
    mask = 0
    # A signal longer than the frame cannot fit; its first frame_bits bits
    # are enough to find every bit it has inside.
    inside = length <= frame_bits
    position = start
    for _ in range(min(length, frame_bits)):
        if position >= frame_bits:
            return mask, False
        mask |= 1 << position
        position = position + 15 if position % 8 == 0 else position - 1
    return mask, inside


def first_bit(mask: int) -> int:
    """The lowest bit number of a non-empty mask."""
    return (mask & -mask).bit_length() - 1
