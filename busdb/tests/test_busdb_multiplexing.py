"""Extended multiplexing (SG_MUL_VAL_): the switch values and switch of each signal, decoding and
encoding by them, against cantools where it reads the same; and the index of statements it rests
on, against the reader's own trace of the statements it parses."""

import random
import re
from pathlib import Path
from typing import Any

import pytest
import tamsil

import busdb
from busdb._statements import StatementIndex, skip_positions

from .samples import CORPUS, VEHICLE_DBC

cantools = pytest.importorskip("cantools")

SIGNALS = """VERSION ""
BU_: A B
BO_ 100 M: 8 A
 SG_ W M : 0|8@1+ (1,0) [0|0] "" B
 SG_ V m1M : 8|8@1+ (1,0) [0|0] "" B
 SG_ X M : 16|4@1+ (1,0) [0|0] "" B
 SG_ S m3 : 24|8@1+ (1,0) [0|0] "" B
 SG_ T m2 : 32|8@1+ (1,0) [0|0] "" B
 SG_ Plain : 56|8@1+ (1,0) [0|0] "" B
"""

# SG_MUL_VAL_ statements after SIGNALS, and the (multiplexer_ids, multiplexer_signal) of S.
CASES = [
    ("several ranges", "SG_MUL_VAL_ 100 S W 3-3, 5-7, 9-9;", [3, 5, 6, 7, 9], "W"),
    ("a range of many values", "SG_MUL_VAL_ 100 S W 0-299;", list(range(300)), "W"),
    ("cascaded", "SG_MUL_VAL_ 100 V W 1-1;\nSG_MUL_VAL_ 100 S V 3-4;", [3, 4], "V"),
    ("another switch", "SG_MUL_VAL_ 100 S X 1-2;", [1, 2], "X"),
    ("the last statement holds", "SG_MUL_VAL_ 100 S W 1-1;\nSG_MUL_VAL_ 100 S X 4-4;", [4], "X"),
    ("in any order", "SG_MUL_VAL_ 100 S W 7-7, 2-3;", [2, 3, 7], "W"),
]
# Written as the reader cuts numbers, which cantools does not read.
UNREAD_BY_CANTOOLS = [("written apart", "SG_MUL_VAL_ 100 S W 8 - 10 , 12-12 ;", [8, 9, 10, 12], "W")]


@pytest.mark.parametrize(
    ("extra", "ids", "switch"), [c[1:] for c in CASES + UNREAD_BY_CANTOOLS], ids=[c[0] for c in CASES + UNREAD_BY_CANTOOLS]
)
def test_signals_are_selected_as_sg_mul_val_says(extra: str, ids: list[int], switch: str) -> None:
    text = SIGNALS + extra + "\n"
    message = busdb.load_string(text, format="dbc").message("M")
    signal = message.signal("S")
    assert (signal.multiplexer_ids, signal.multiplexer_signal) == (ids, switch)
    # T has no statement: its mark's value and the message's (first) switch, as without any.
    assert (message.signal("T").multiplexer_ids, message.signal("T").multiplexer_signal) == ([2], "W")
    if extra in (c[1] for c in UNREAD_BY_CANTOOLS):
        return
    theirs = cantools.database.load_string(text, database_format="dbc", strict=False).get_message_by_name("M")
    their_signal = theirs.get_signal_by_name("S")
    assert (sorted(their_signal.multiplexer_ids), their_signal.multiplexer_signal) == (ids, switch)


@pytest.mark.parametrize(
    ("extra", "ids", "switch"),
    [
        ("SG_MUL_VAL_ 100 S Nope 1-1;", [1], "Nope"),  # decoding the message then fails, naming Nope
        ("SG_MUL_VAL_ 100 S W 5-3;", [], "W"),  # selected by no value
        ("SG_MUL_VAL_ 100 S W 0-100000;", list(range(65536)), "W"),  # at most 65536 values
        ("SG_MUL_VAL_ 100 S W 3;", [], "W"),  # no range read
        ("SG_MUL_VAL_ 100 S;", [3], "W"),  # no switch: as without the statement
        ("SG_MUL_VAL_ 101 S W 1-1;", [3], "W"),  # another message
    ],
    ids=["unknown switch", "backwards", "too many values", "no range", "incomplete", "other message"],
)
def test_malformed_statements_never_raise(extra: str, ids: list[int], switch: str) -> None:
    db = busdb.load_string(SIGNALS + extra + "\n", format="dbc")
    signal = db.message("M").signal("S")
    assert (signal.multiplexer_ids, signal.multiplexer_signal) == (ids, switch)
    assert db.check()  # each is a problem


def frames(count: int, length: int, seed: int) -> list[bytes]:
    rng = random.Random(seed)
    return [bytes(rng.randrange(8) if i < 3 else rng.randrange(256) for i in range(length)) for _ in range(count)]


@pytest.mark.parametrize("extra", [c[1] for c in CASES], ids=[c[0] for c in CASES])
def test_frames_decode_and_encode_as_cantools(extra: str) -> None:
    # Every multiplexed signal has its statement here, so cantools selects them as busdb does.
    text = SIGNALS + "SG_MUL_VAL_ 100 T W 2-2;\nSG_MUL_VAL_ 100 V W 1-1;\n" + extra + "\n"
    message = busdb.load_string(text, format="dbc").message("M")
    theirs = cantools.database.load_string(text, database_format="dbc", strict=False).get_message_by_name("M")
    compared = 0
    for data in frames(1000, 8, 1):
        try:
            expected = theirs.decode(data)
        except cantools.database.DecodeError:
            continue  # a switch value that selects nothing: cantools refuses the frame
        assert message.decode(data) == expected, data.hex()
        assert message.encode(expected) == theirs.encode(expected)
        compared += 1
    assert compared > 20


def test_the_arrays_select_as_single_frames() -> None:
    np = pytest.importorskip("numpy")
    text = SIGNALS + "SG_MUL_VAL_ 100 V W 1-1;\nSG_MUL_VAL_ 100 S V 3-4;\nSG_MUL_VAL_ 100 T X 1-2, 5-5;\n"
    message = busdb.load_string(text, format="dbc").message("M")
    data = frames(300, 8, 2)
    columns = message.decode_array(np.frombuffer(b"".join(data), np.uint8).reshape(-1, 8))
    for row, frame in enumerate(data):
        decoded = message.decode(frame)
        for name, column in columns.items():
            value = column[row]
            assert (name in decoded) == (value == value), (name, frame.hex())  # NaN where not selected
            assert name not in decoded or decoded[name] == value


# The statement index against the reader: the positions of the statements the reader parses, from
# its trace, over real files, the bundled one, and mutated copies of them.
ENTER = re.compile(r"ENTER \w+ at (\d+):(\d+)")
MUTATIONS = [b'"', b";", b"SG_ ", b"BO_ ", b"CM_ ", b"//", b"/*", b"\n", b'BA_REL_ "x" BU_SG_REL_ n ', b"NS_ : ",
             b"x", b"-", b"1e5", b"\r", b"SG_MUL_VAL_ 1 a b 1-1, 2-2;"]  # fmt: skip


def reader_statements(data: bytes, capfd: pytest.CaptureFixture[str]) -> tuple[set[tuple[int, int]], list[Any]]:
    parser = tamsil.DbcParser("x.dbc", data)
    parser.set_trace(True)
    parser.parse()
    trace = capfd.readouterr().out
    found = []
    for diagnostic in parser.get_diagnostics():
        try:
            message = diagnostic.message
        except UnicodeDecodeError as error:
            message = bytes(error.object).decode("utf-8", "replace")
        found.append((diagnostic.line, diagnostic.column, message))
    return {(int(m.group(1)), int(m.group(2))) for m in ENTER.finditer(trace)}, found


def mutated(data: bytes, rng: random.Random) -> bytes:
    changed = bytearray(data)
    for _ in range(rng.randrange(1, 20)):
        at = rng.randrange(len(changed))
        action = rng.randrange(3)
        if action == 0:
            del changed[at : at + rng.randrange(1, 30)]
        elif action == 1:
            changed[at:at] = rng.choice(MUTATIONS)
        else:
            changed[at] = rng.randrange(256)
    return bytes(changed)


def test_the_index_finds_the_statements_the_reader_parses(capfd: pytest.CaptureFixture[str]) -> None:
    files = [VEHICLE_DBC, *sorted(CORPUS.glob("**/*.dbc"))[::10]] if CORPUS.is_dir() else [VEHICLE_DBC]
    rng = random.Random(7)
    texts = [path.read_bytes() for path in files]
    texts += [mutated(rng.choice(texts), rng) for _ in range(60)]
    for data in texts:
        parsed, diagnostics = reader_statements(data, capfd)
        index = StatementIndex(data, skip_positions(diagnostics))
        assert {(s.line, s.column) for s in index.statements if s.read} == parsed


def test_vehicle_file_needs_no_index_without_sg_mul_val(tmp_path: Path) -> None:
    path = tmp_path / "plain.dbc"
    path.write_bytes(VEHICLE_DBC.read_bytes().replace(b"SG_MUL_VAL_ 1024", b"CM_ BO_ 1024 \"\";//"))
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    db.message("DashboardInfo").signals
    assert "_statements" not in vars(db)
