"""Facts of the DBC format that the model (busdb.dbc) and its checks (busdb.dbc_checks) both use."""

from __future__ import annotations

from typing import TYPE_CHECKING, Final

if TYPE_CHECKING:
    import tamsil

__all__ = ["EXTENDED_FRAME_FLAG", "OBJECT_KINDS", "PLACEHOLDER_NODE", "SignalKey", "object_kind", "signal_key"]

PLACEHOLDER_NODE: Final = "Vector__XXX"
"""The node name a DBC file writes where a message has no sender or a signal no
receiver; busdb leaves it out of `senders` and `receivers`."""

EXTENDED_FRAME_FLAG: Final = 0x80000000
"""Bit 31 of an identifier as written in a DBC file: the message is an extended (29-bit) frame."""

SignalKey = tuple[int, str]
"""A signal as the file refers to it: the message id as written and the signal's name in SG_."""


def signal_key(table: tamsil.ValueTable) -> SignalKey | None:
    """The signal whose VAL_ statement a value table holds, or None for a VAL_TABLE_ or the VAL_
    of an environment variable: the reader names a signal's table "<message id> <signal>"."""
    head, blank, tail = table.name.partition(" ")
    return (int(head), tail) if blank and head.isdigit() else None


OBJECT_KINDS: Final = (
    "node",
    "message",
    "signal",
    "environment_variable",
    "node_signal",
    "node_environment_variable",
    "node_message",
    "network",
)
"""The kinds of object an attribute is defined for, in the order of the
readers' ObjectType numbers (BU_, BO_, SG_, EV_, BU_SG_REL_, BU_EV_REL_,
BU_BO_REL_, none); Comment.Type numbers its kinds alike."""


def object_kind(number: int) -> str:
    """The kind named by a reader's ObjectType number."""
    return OBJECT_KINDS[number] if 0 <= number < len(OBJECT_KINDS) else "network"
