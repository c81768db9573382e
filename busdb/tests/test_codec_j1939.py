"""J1939: frame ids and parameter groups (busdb.j1939, cantools.j1939 as the oracle), and how
decode_frames gives a log's frames to messages by id, frame format and parameter group."""

import random
import re
from typing import Any

import numpy as np
import pytest

import busdb
from busdb import codec, j1939

from .stand_ins import StandInMessage

# Hand-derived: (frame id, its fields, its parameter group).
FRAME_IDS = [
    (0x18FEF100, j1939.FrameId(6, 0, 0, 0xFE, 0xF1, 0x00), 0xFEF1),  # PDU2: the PDU specific is part of the group
    (0x0CF00417, j1939.FrameId(3, 0, 0, 0xF0, 0x04, 0x17), 0xF004),  # PF 240, the first PDU2 format
    (0x18EA55FE, j1939.FrameId(6, 0, 0, 0xEA, 0x55, 0xFE), 0xEA00),  # PDU1: destination 0x55 is not
    (0x1BEA55FE, j1939.FrameId(6, 1, 1, 0xEA, 0x55, 0xFE), 0x3EA00),  # reserved and data page are
    (0x1FFFFFFF, j1939.FrameId(7, 1, 1, 0xFF, 0xFF, 0xFF), 0x3FFFF),
    (0, j1939.FrameId(0, 0, 0, 0, 0, 0), 0),
]


@pytest.mark.parametrize(("frame_id", "fields", "group"), FRAME_IDS, ids=[f"{c[0]:#x}" for c in FRAME_IDS])
def test_frame_ids_unpack_pack_and_give_their_group(frame_id: int, fields: j1939.FrameId, group: int) -> None:
    assert j1939.frame_id_unpack(frame_id) == fields
    assert j1939.frame_id_pack(*fields) == frame_id
    assert j1939.pgn(frame_id) == group
    assert j1939.pgn(np.int64(frame_id)) == group


@pytest.mark.parametrize(
    ("call", "text"),
    [
        ("frame_id_unpack(0x20000000)", "a J1939 frame id must be 0..0x1fffffff, not 0x20000000"),
        ("pgn(-1)", "a J1939 frame id must be 0..0x1fffffff, not -0x1"),
        ("frame_id_pack(8, 0, 0, 0, 0, 0)", "priority must be 0..7, not 8"),
        ("frame_id_pack(0, 2, 0, 0, 0, 0)", "reserved must be 0..1, not 2"),
        ("frame_id_pack(0, 0, 0, 256, 0, 0)", "pdu format must be 0..255, not 256"),
        ("frame_id_pack(0, 0, 0, 0, 0, -1)", "source address must be 0..255, not -1"),
    ],
)
def test_values_out_of_range_raise(call: str, text: str) -> None:
    with pytest.raises(ValueError, match=re.escape(text)):
        eval(f"j1939.{call}", {"j1939": j1939})


def test_frame_ids_as_cantools_gives_them() -> None:
    reference = pytest.importorskip("cantools.j1939")
    rng = random.Random(39)
    for frame_id in [c[0] for c in FRAME_IDS] + [rng.randrange(1 << 29) for _ in range(2000)]:
        fields = j1939.frame_id_unpack(frame_id)
        assert tuple(fields) == tuple(reference.frame_id_unpack(frame_id))
        assert fields._fields == reference.frame_id_unpack(frame_id)._fields
        assert j1939.frame_id_pack(*fields) == reference.frame_id_pack(*fields)
        assert j1939.pgn(frame_id) == reference.pgn_from_frame_id(frame_id)


# ---------------------------------------------------------------------------
# Logs, with stand-in messages


MESSAGES = [
    StandInMessage("EEC1", 0x0CF00400),
    StandInMessage("TPCM", 0x18ECFF00),  # PDU1 (PF 0xEC): to any destination
    StandInMessage("Plain", 0x18FEF100, protocol=None),
    StandInMessage("SameGroup", 0x0CF00417),  # EEC1's group, later in the file
    StandInMessage("Std", 0x100, is_extended_frame=False, protocol=None),
    StandInMessage("StdTwin", 0x100, protocol=None),  # an extended frame of the same id
]

# (frame id, is it extended, the message it goes to without / with frame formats)
ROUTES: list[tuple[int, bool, str | None, str | None]] = [
    (0x0CF00400, True, "EEC1", "EEC1"),
    (0x18F00401, True, "EEC1", "EEC1"),  # another priority and source address
    (0x0CF00417, True, "SameGroup", "SameGroup"),  # an exact id wins over the group
    (0x18EC2A10, True, "TPCM", "TPCM"),  # another destination, another source
    (0x18FEF117, True, None, None),  # Plain is no J1939 message: exact ids only
    (0x0EF00400, True, None, None),  # data page 1: another group
    (0x100, False, "Std", "Std"),
    (0x100, True, "Std", "StdTwin"),
    (0x0CF00400, False, "EEC1", None),  # a standard frame is no J1939 frame
    (0x2CF00400, True, None, None),  # beyond 29 bits
    (-5, True, None, None),
]


@pytest.mark.parametrize("by_format", [False, True])
def test_frames_go_to_their_message_by_id_then_by_parameter_group(by_format: bool) -> None:
    ids = np.array([r[0] for r in ROUTES], dtype=np.int64)
    payloads = np.arange(len(ROUTES) * 8, dtype=np.uint8).reshape(-1, 8)
    formats = np.array([r[1] for r in ROUTES]) if by_format else None
    log = codec.decode_frames(MESSAGES, ids, payloads, is_extended_frame=formats)
    expected: dict[str, list[int]] = {}
    for row, route in enumerate(ROUTES):
        name = route[3] if by_format else route[2]
        if name is not None:
            expected.setdefault(name, []).append(row)
    assert {name: frames.rows.tolist() for name, frames in log.items()} == expected
    assert log.unknown_frames == len(ROUTES) - sum(map(len, expected.values()))
    for frames in log.values():
        assert frames.columns["Byte0"].tolist() == [8.0 * row for row in frames.rows]


@pytest.mark.parametrize(
    ("flags", "error", "text"),
    [
        (np.zeros(3, np.bool_), ValueError, "2 frame ids but 3 is_extended_frame flags"),
        (np.zeros((2, 1), np.bool_), TypeError, "is_extended_frame must be a 1-D bool array, not 2-D bool"),
        (np.zeros(2, np.float64), TypeError, "is_extended_frame must be a 1-D bool array, not 1-D float64"),
    ],
)
def test_frame_formats_of_another_shape_raise(flags: Any, error: type[Exception], text: str) -> None:
    with pytest.raises(error, match=re.escape(text)):
        codec.decode_frames(MESSAGES, [1, 2], np.zeros((2, 8), np.uint8), is_extended_frame=flags)


J1939_DBC = """VERSION ""
BU_: Engine
BO_ 2364540158 EEC1: 8 Engine
 SG_ EngineSpeed : 24|16@1+ (0.125,0) [0|8031.875] "rpm" Vector__XXX
BO_ 2348810494 TSC1: 8 Engine
 SG_ Mode : 0|2@1+ (1,0) [0|3] "" Vector__XXX
BO_ 256 Plain: 8 Engine
 SG_ Byte0 : 0|8@1+ (1,0) [0|0] "" Vector__XXX
BA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","ExtendedCAN","reserved","J1939PG";
BA_DEF_DEF_ "VFrameFormat" "StandardCAN";
BA_ "VFrameFormat" BO_ 2364540158 3;
BA_ "VFrameFormat" BO_ 2348810494 3;
"""


def test_a_j1939_database_takes_frames_of_every_source_address() -> None:
    db = busdb.load_string(J1939_DBC, format="dbc")
    assert [m.protocol for m in db.messages] == ["j1939", "j1939", None]
    # EEC1 from sources 0x00 and 0x17 at priorities 3 and 6; TSC1 (PDU1, group 0, written to
    # destination 0x00) sent to destination 0x21; a Plain frame; a frame of no message.
    ids = np.array([0x0CF00400, 0x18F00417, 0x0C0021FE, 0x100, 0x18FEF100])
    payloads = np.zeros((5, 8), np.uint8)
    payloads[:, 3] = [0x40, 0x80, 2, 7, 0]
    log = db.decode_frames(ids, payloads)
    assert log["EEC1"].rows.tolist() == [0, 1]
    assert log["EEC1"].columns["EngineSpeed"].tolist() == [8.0, 16.0]
    assert log["TSC1"].rows.tolist() == [2]
    assert log["Plain"].rows.tolist() == [3]
    assert log.unknown_frames == 1
    formats = db.decode_frames(ids, payloads, is_extended_frame=[True, True, True, False, True])
    assert {name: frames.rows.tolist() for name, frames in formats.items()} == {"EEC1": [0, 1], "TSC1": [2], "Plain": [3]}
