"""J1939 frame ids and parameter group numbers (PGN).

A 29-bit J1939 frame id holds, from the top: priority (3 bits), reserved (the extended data
page, 1 bit), data page (1 bit), PDU format (8 bits), PDU specific (8 bits) and source address
(8 bits). The parameter group is the id without priority and source address; for a PDU1 group
(PDU format below 240) the PDU specific is a destination address and is left out too.

    >>> from busdb import j1939
    >>> j1939.frame_id_unpack(0x18FEF100)
    FrameId(priority=6, reserved=0, data_page=0, pdu_format=254, pdu_specific=241, source_address=0)
    >>> hex(j1939.pgn(0x18EA55FE))     # PDU1: destination 0x55 left out
    '0xea00'

The names are those of cantools.j1939. Values out of their field's range raise ValueError.
"""

from __future__ import annotations

import operator
from typing import NamedTuple, SupportsIndex

__all__ = ["FrameId", "frame_id_pack", "frame_id_unpack", "pgn", "is_pdu1"]

MAX_FRAME_ID = 0x1FFFFFFF
"""The largest 29-bit frame id."""

PDU2_FORMAT = 240
"""The first PDU format of PDU2 (broadcast) groups; below it, PDU1 groups carry a destination."""


class FrameId(NamedTuple):
    """The fields of a J1939 frame id."""

    priority: int
    reserved: int
    data_page: int
    pdu_format: int
    pdu_specific: int
    source_address: int


# Bits of each field, in FrameId's order (from the most significant end).
_WIDTHS = FrameId(priority=3, reserved=1, data_page=1, pdu_format=8, pdu_specific=8, source_address=8)


def frame_id_unpack(frame_id: SupportsIndex) -> FrameId:
    """The fields of a 29-bit frame id. Raises ValueError for an id outside 0..0x1FFFFFFF."""
    rest = _frame_id(frame_id)
    fields = []
    for width in reversed(_WIDTHS):
        fields.append(rest & ((1 << width) - 1))
        rest >>= width
    return FrameId(*reversed(fields))


def frame_id_pack(
    priority: SupportsIndex,
    reserved: SupportsIndex,
    data_page: SupportsIndex,
    pdu_format: SupportsIndex,
    pdu_specific: SupportsIndex,
    source_address: SupportsIndex,
) -> int:
    """The 29-bit frame id of these fields. Raises ValueError for a field out of its range."""
    given = (priority, reserved, data_page, pdu_format, pdu_specific, source_address)
    frame_id = 0
    for name, value, width in zip(FrameId._fields, given, _WIDTHS):
        number = operator.index(value)
        if not 0 <= number < 1 << width:
            raise ValueError(f"{name.replace('_', ' ')} must be 0..{(1 << width) - 1}, not {number}")
        frame_id = (frame_id << width) | number
    return frame_id


def pgn(frame_id: SupportsIndex) -> int:
    """The parameter group number of a frame id: reserved, data page, PDU format and (for PDU2
    groups) PDU specific. Raises ValueError for an id outside 0..0x1FFFFFFF."""
    group = (_frame_id(frame_id) >> 8) & 0x3FFFF
    return group & 0x3FF00 if is_pdu1(group >> 8 & 0xFF) else group


def is_pdu1(pdu_format: int) -> bool:
    """Whether groups of this PDU format are PDU1 (addressed to a destination): formats below 240."""
    return pdu_format < PDU2_FORMAT


def _frame_id(frame_id: SupportsIndex) -> int:
    number = operator.index(frame_id)
    if not 0 <= number <= MAX_FRAME_ID:
        raise ValueError(f"a J1939 frame id must be 0..0x1fffffff, not {number:#x}")
    return number
