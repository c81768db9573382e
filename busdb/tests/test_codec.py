"""The frame codec on small hand-derived fixtures: bits, scaling, choices, multiplexing, errors,
arrays and logs."""

import array
import decimal
import math
import pickle
import re
import struct
import subprocess
import sys
from pathlib import Path
from typing import Any

import numpy as np
import pytest

import busdb

DATA = Path(__file__).parent / "data"


@pytest.fixture(scope="module")
def db() -> busdb.Database:
    loaded = busdb.load_file(DATA / "codec.dbc")
    assert isinstance(loaded, busdb.Database)
    return loaded


def dbc(signals: str, length: int = 8) -> busdb.Message:
    text = f'VERSION ""\nBU_: A\nBO_ 100 M: {length} A\n{signals}\n'
    return busdb.load_string(text, format="dbc").message("M")


# Signal line, payload, raw value, each worked out by hand from the byte order's definition.
BITS = [
    (" SG_ S : 4|8@1+ (1,0) [0|0] \"\" A", "f00a", 0xAF),  # low nibble of byte 1, high of byte 0
    (" SG_ S : 0|4@1- (1,0) [0|0] \"\" A", "0e", -2),
    (" SG_ S : 3|8@0+ (1,0) [0|0] \"\" A", "0ab0", 0xAB),  # byte 0 bits 3..0, then byte 1 bits 7..4
    (" SG_ S : 7|16@0+ (1,0) [0|0] \"\" A", "1234", 0x1234),
    (" SG_ S : 7|8@0- (1,0) [0|0] \"\" A", "80", -128),
    (" SG_ S : 4|64@1+ (1,0) [0|0] \"\" A", "1032547698badcfe0f", 0xFFEDCBA987654321),
    (" SG_ S : 3|64@0+ (1,0) [0|0] \"\" A", "0123456789abcdeff0", 0x123456789ABCDEFF),
]


@pytest.mark.parametrize(("line", "payload", "raw"), BITS)
def test_bits_by_byte_order(line: str, payload: str, raw: int) -> None:
    data = bytes.fromhex(payload)
    message = dbc(line, len(data))
    assert message.decode(data) == {"S": raw}
    assert message.encode({"S": raw}) == data


def test_scaling_gives_ints_for_integral_scales_and_floats_otherwise(db: busdb.Database) -> None:
    data = bytes.fromhex("5a 1f 01 2c 10 03 3a 00".replace(" ", ""))
    values = db.decode_message("Mixed", data, decode_choices=False)
    # Temperature: 0x1f5 = 501 * 0.1 - 40; Torque: 0x100 = 256 * 2 - 100 (an int); Ratio: 7 * 0.5 + 0.25.
    assert values == {
        "Counter": 10,
        "Temperature": pytest.approx(10.1),
        "Speed": pytest.approx(3.0),
        "Torque": 412,
        "Gear": 3,
        "Flags": 2,
        "Ratio": 3.75,
    }
    assert type(values["Torque"]) is int and type(values["Temperature"]) is float
    assert db.decode_message(256, data)["Flags"] == "right"
    assert db.decode_message(256, data)["Gear"] == "D"
    assert db.decode_message(256, data, scaling=False, decode_choices=False)["Torque"] == 256
    assert db.encode_message("Mixed", db.decode_message("Mixed", data)) == data


def test_floats(db: busdb.Database) -> None:
    data = struct.pack("<f", 1.5) + struct.pack("<d", 2.25) + struct.pack(">f", -3.0)
    assert db.decode_message("Floats", data) == {"Single": 1.5, "Double": 5.5, "BigSingle": -3.0}
    assert db.encode_message("Floats", {"Single": 1.5, "Double": 5.5, "BigSingle": -3.0}) == data
    assert db.decode_message("Floats", data, scaling=False)["Double"] == 2.25


def test_multiplexing_decodes_the_selected_signals_and_never_raises_for_others(db: busdb.Database) -> None:
    assert db.decode_message("Muxed", bytes.fromhex("0104000a00000009")) == {
        "Mode": "second",
        "Plain": 9,
        "A1": 0x0400 + 10,
        "C1": 10,
    }
    assert db.decode_message("Muxed", bytes.fromhex("0700000000000009")) == {"Mode": 7, "Plain": 9}
    frame = db.encode_message("Muxed", {"Mode": "third", "Plain": 1, "D2": 0x010203040506})
    assert frame == bytes.fromhex("0206050403020101")
    assert db.encode_message("Muxed", {"Mode": 9, "Plain": 1}) == bytes.fromhex("0900000000000001")
    with pytest.raises(busdb.EncodeError, match="message 'Muxed', signal 'B0': no value given"):
        db.encode_message("Muxed", {"Mode": 0, "Plain": 1, "A0": 1})


def test_short_data_raises_naming_the_message_and_both_lengths(db: busdb.Database) -> None:
    with pytest.raises(busdb.DecodeError, match="message 'Mixed' is 8 bytes long, got 3 bytes"):
        db.decode_message("Mixed", b"abc")
    assert db.decode_message("Mixed", bytes(12)) == db.decode_message("Mixed", bytes(8))  # extra bytes ignored
    assert db.decode_message("Mixed", bytearray(8)) == db.decode_message("Mixed", memoryview(bytes(8)))


ENCODE_ERRORS: list[tuple[dict[str, Any], str]] = [
    ({"Ratio": 5000}, "signal 'Ratio': 5000 does not fit in 13 unsigned bits"),
    ({"Temperature": 170}, "signal 'Temperature': 170 is above the maximum 164.7"),
    ({"Torque": -5000}, "signal 'Torque': -5000 is below the minimum -4196.0"),
    ({"Flags": "blinking"}, "signal 'Flags': 'blinking' is not one of its choices"),
    ({"Gear": b"1"}, "signal 'Gear': b'1' is not a number or a choice name"),
    ({"Ratio": float("nan")}, "signal 'Ratio': nan is not a number"),
]


@pytest.mark.parametrize(("change", "message"), ENCODE_ERRORS)
def test_strict_encode_names_the_signal_and_the_value(
    db: busdb.Database, change: dict[str, Any], message: str
) -> None:
    values: dict[str, Any] = {"Counter": 1, "Temperature": 0, "Speed": 0, "Torque": 0, "Gear": 0, "Flags": 0, "Ratio": 1}
    with pytest.raises(busdb.EncodeError, match=f"message 'Mixed', {message}"):
        db.encode_message("Mixed", values | change)


BIG = 10**400  # beyond a double
# name -> (signal lines, message length)
MESSAGES = {
    "scaled": (' SG_ U : 0|8@1+ (0.5,0) [0|0] "" A\n SG_ R : 8|4@1+ (1,0) [0|15] "" A', 2),
    "scale 0": (' SG_ Z : 0|8@1+ (0,5) [0|0] "" A', 1),
    "float scale 0": (' SG_ ZF : 0|32@1- (0,5) [0|0] "" A\nSIG_VALTYPE_ 100 ZF : 1;', 4),
    "floats": (
        ' SG_ D : 0|64@1- (1,0) [0|0] "" A\n SG_ F : 64|32@1- (1,0) [0|0] "" A\n'
        "SIG_VALTYPE_ 100 D : 2;\nSIG_VALTYPE_ 100 F : 1;",
        12,
    ),
}


def floats(double: float, single: float) -> bytes:
    return struct.pack("<d", double) + struct.pack("<f", single)


# Numbers of every kind against signals of every kind: (message, values, strict, frame or error).
ENCODED_NUMBERS: list[tuple[str, dict[str, Any], bool, bytes | str]] = [
    ("scaled", {"U": 2, "R": 2**1024}, True, "signal 'R': an integer of 1025 bits is above the maximum 15.0"),
    ("scaled", {"U": 2, "R": -(2**1024)}, True, "signal 'R': an integer of 1025 bits is below the minimum 0.0"),
    ("scaled", {"U": BIG, "R": 0}, True, "signal 'U': an integer of 1329 bits does not fit in 8 unsigned bits"),
    ("scaled", {"U": BIG, "R": BIG}, False, bytes([0xFF, 0x0F])),
    ("scaled", {"U": -BIG, "R": -BIG}, False, bytes(2)),
    ("scaled", {"U": 2**64, "R": 2**64}, False, bytes([0xFF, 0x0F])),
    ("scaled", {"U": decimal.Decimal("2.5"), "R": np.int64(3)}, True, bytes([5, 3])),
    ("scaled", {"U": np.float32(1.5), "R": True}, True, bytes([3, 1])),
    # Scale 0: every raw value gives the offset, so no physical value tells the raw one.
    ("scale 0", {"Z": 5}, False, "signal 'Z': a signal with scale 0 cannot be encoded from a physical value"),
    ("float scale 0", {"ZF": 5.0}, True, "signal 'ZF': a signal with scale 0 cannot be encoded from a physical"),
    ("floats", {"D": BIG, "F": 0}, True, "signal 'D': an integer of 1329 bits does not fit in a double-precision float"),
    ("floats", {"D": -BIG, "F": 2**200}, False, floats(-sys.float_info.max, 3.4028234663852886e38)),
    ("floats", {"D": 0, "F": 1e39}, True, "signal 'F': 1e+39 does not fit in a single-precision float"),
    ("floats", {"D": math.inf, "F": -math.inf}, True, floats(math.inf, -math.inf)),
    ("floats", {"D": 2**64, "F": 1.5}, True, floats(2.0**64, 1.5)),
    ("scaled", {"U": 1j, "R": 0}, True, "signal 'U': 1j is not a number or a choice name"),
    ("scaled", {"U": np.array([5]), "R": 0}, True, "signal 'U': array([5]) is not a number or a choice name"),
    ("scaled", {"U": None, "R": 0}, False, "signal 'U': None is not a number or a choice name"),
    ("floats", {"D": [1.0], "F": 0}, True, "signal 'D': [1.0] is not a number or a choice name"),
]


@pytest.mark.parametrize(("message", "values", "strict", "expected"), ENCODED_NUMBERS)
def test_encode_takes_numbers_of_any_size_and_names_the_signal_for_others(
    message: str, values: dict[str, Any], strict: bool, expected: bytes | str
) -> None:
    encoder = dbc(*MESSAGES[message])
    if isinstance(expected, bytes):
        assert encoder.encode(values, strict=strict) == expected
        return
    with pytest.raises(busdb.EncodeError, match=re.escape(f"message 'M', {expected}")):
        encoder.encode(values, strict=strict)


def test_scale_0_decodes_and_encodes_raw_values_and_choices() -> None:
    message = dbc(
        ' SG_ Z : 0|8@1+ (0,5) [0|0] "" A\n SG_ ZF : 8|32@1- (0,5) [0|0] "" A\n'
        'SIG_VALTYPE_ 100 ZF : 1;\nVAL_ 100 Z 9 "five";',
        5,
    )
    data = bytes([9]) + struct.pack("<f", 2.5)
    assert message.decode(data) == {"Z": "five", "ZF": 5.0}
    assert message.decode(data, decode_choices=False) == {"Z": 5, "ZF": 5.0}
    assert message.encode({"Z": 9, "ZF": 2.5}, scaling=False) == data
    assert message.encode({"Z": "five", "ZF": 2.5}, scaling=False) == data


# A value whose conversion empties the dict it came from, so that the dict's reference to it is
# gone; its repr (in the error message) then makes objects of its size, which would take its
# memory were it freed. The codec must own each value while it works on it: else the message
# shows "<reused>" or the child crashes.
CLEARING_VALUES = """
import busdb
db = busdb.load_string('''VERSION ""
BU_: A
BO_ 100 M: 16 A
 SG_ I : 0|32@1+ (1,0) [0|100] "" A
 SG_ S : 32|32@1+ (0.5,0) [0|100] "" A
 SG_ D : 64|64@1- (1,0) [0|100] "" A
SIG_VALTYPE_ 100 D : 2;
''', format="dbc")

class Tagged:
    def __init__(self, tag):
        self.tag = tag

class ClearsByFloat(Tagged):
    def __float__(self):
        values.clear()
        return 1e12
    def __repr__(self):
        reuse = [Tagged("reused") for _ in range(100)]
        return f"<{self.tag}>"

class ClearsByIndex(ClearsByFloat):
    def __index__(self):
        values.clear()
        return 10**12

for encode in (db.message("M").encode, lambda values: db.encode_message("M", values)):
    for name in "ISD":
        for kind in (ClearsByFloat, ClearsByIndex):
            values = {"I": 1, "S": 1, "D": 1, name: kind("value")}
            try:
                encode(values)
            except busdb.EncodeError as error:
                print(error)
"""


def test_encode_owns_each_value_while_converting_it() -> None:
    result = subprocess.run(
        [sys.executable, "-c", CLEARING_VALUES], capture_output=True, text=True, timeout=120, check=False
    )
    expected = [f"message 'M', signal '{name}': <value> is above the maximum 100.0" for name in "IISSDD"] * 2
    assert (result.returncode, result.stdout.splitlines()) == (0, expected), result.stderr


# Arguments of the wrong shape or type: (call on the Mixed message, error, text).
BAD_CALLS: list[tuple[str, type[Exception], str]] = [
    ("decode(np.zeros(8, np.int16))", TypeError, "data must be bytes-like of single bytes, not items of format 'h'"),
    ("decode(np.zeros(8, np.float64))", TypeError, "data must be bytes-like of single bytes, not items of format 'd'"),
    ("decode(np.ones(8, np.bool_))", TypeError, "data must be bytes-like of single bytes, not items of format '?'"),
    ("decode(np.zeros(8, object))", TypeError, "data must be bytes-like of single bytes, not items of format 'O'"),
    ("decode(np.uint64(5))", TypeError, "data must be bytes-like of single bytes"),
    ("decode('abcdefgh')", TypeError, "data must be a bytes-like object, not str"),
    ("decode(bytes(8), decode_choices=None)", TypeError, "decode_choices must be True or False, not NoneType"),
    ("decode(bytes(8), scaling='yes')", TypeError, "scaling must be True or False, not str"),
    ("encode(None)", TypeError, "values must be a mapping of signal names to values, not NoneType"),
    ("encode([('Counter', 1)])", TypeError, "values must be a mapping of signal names to values, not list"),
    ("encode({}, strict=1)", TypeError, "strict must be True or False, not int"),
    ("decode_array(array.array('h', bytes(16)))", TypeError, "payloads must be bytes-like of single bytes"),
    ("decode_array(np.zeros((2, 8)), scaling=None)", TypeError, "must be a 2-D uint8 array, not 2-D float64"),
    ("decode_array(np.zeros((2, 8), np.uint8), scaling=None)", TypeError, "scaling must be True or False"),
]


@pytest.mark.parametrize(("call", "error", "text"), BAD_CALLS, ids=[c[0] for c in BAD_CALLS])
def test_bad_arguments_raise_naming_what_was_expected(
    db: busdb.Database, call: str, error: type[Exception], text: str
) -> None:
    message = db.message("Mixed")
    with pytest.raises(error, match=re.escape(text)):
        eval(f"message.{call}", {"message": message, "np": np, "array": array})


SINGLE_BYTES = bytes(range(0, 16, 2))


@pytest.mark.parametrize(
    "data",
    [
        memoryview(bytes(range(16)))[::2],  # not contiguous
        np.frombuffer(SINGLE_BYTES, dtype=np.int8),  # signed bytes
        np.frombuffer(SINGLE_BYTES, dtype=np.uint8).reshape(2, 4),
        array.array("B", SINGLE_BYTES),
        bytearray(SINGLE_BYTES),
    ],
    ids=["strided", "int8", "2-D", "array", "bytearray"],
)
def test_decode_takes_any_single_bytes(db: busdb.Database, data: Any) -> None:
    message = db.message("Mixed")
    numpy_false: Any = np.bool_(False)  # flags take numpy's bools too
    assert message.decode(data, decode_choices=numpy_false) == message.decode(SINGLE_BYTES, decode_choices=False)


def test_loose_encode_clips_to_what_the_bits_hold() -> None:
    message = dbc(' SG_ U : 0|4@1+ (1,0) [0|9] "" A\n SG_ S : 8|4@1- (1,0) [0|0] "" A')
    assert message.encode({"U": 99, "S": -99}, strict=False) == bytes.fromhex("0f08000000000000")
    assert message.encode({"U": -1, "S": 99}, strict=False) == bytes.fromhex("0007000000000000")
    assert message.encode({"U": 12, "S": 0}, strict=False)[0] == 12  # the maximum is not checked
    assert message.encode({"U": np.int64(3), "S": 2.5}) == bytes.fromhex("0302000000000000")  # 2.5 rounds to even


def test_signals_reaching_outside_the_message_read_zero_and_write_nothing() -> None:
    message = dbc(' SG_ In : 0|8@1+ (1,0) [0|0] "" A\n SG_ Out : 12|8@1+ (1,0) [0|0] "" A\n'
                  ' SG_ Gone : 40|8@1+ (1,0) [0|0] "" A', length=2)
    assert message.decode(b"\x01\xf2\xff\xff") == {"In": 1, "Out": 0x0F, "Gone": 0}
    assert message.encode({"In": 1, "Out": 0xFF, "Gone": 5}) == b"\x01\xf0"


@pytest.mark.parametrize(
    ("line", "length", "fault"),
    [
        (' SG_ S : 0|65@1+ (1,0) [0|0] "" A', 8, "message 'M', signal 'S': length 65 is not between 1 and 64 bits"),
        (' SG_ S : 0|8@1+ (1,0) [0|0] "" A', 65, "message 'M': a length of 65 bytes is not between 0 and 64"),
        (' SG_ S : 0|8@1+ (1,0) [0|0] "" A', -1, "message 'M': a length of -1 bytes is not between 0 and 64"),
        (
            ' SG_ X M : 0|8@1+ (1,0) [0|0] "" A\n SG_ S m99999999999999999999 : 8|8@1+ (1,0) [0|0] "" A',
            8,
            "message 'M', signal 'S': multiplexer value 99999999999999999999 does not fit in 64 bits",
        ),
        # The value type says the float kind, whatever the length.
        (
            ' SG_ S : 0|16@1+ (1,0) [0|0] "" A\nSIG_VALTYPE_ 100 S : 1;',
            8,
            "message 'M', signal 'S': a single-precision float needs 32 bits, not 16",
        ),
        (
            ' SG_ S : 0|32@1+ (1,0) [0|0] "" A\nSIG_VALTYPE_ 100 S : 2;',
            8,
            "message 'M', signal 'S': a double-precision float needs 64 bits, not 32",
        ),
    ],
)
def test_layouts_that_cannot_be_decoded_raise(line: str, length: int, fault: str) -> None:
    message = dbc(line, length)
    with pytest.raises(busdb.DecodeError, match=re.escape(fault)):
        message.decode(bytes(max(length, 0)))
    with pytest.raises(busdb.EncodeError, match=re.escape(fault)):
        message.encode({"S": 0, "X": 0})
    with pytest.raises(busdb.DecodeError, match=re.escape(fault)):
        message.decode_array(np.zeros((1, max(length, 1)), np.uint8))


def test_multiplexer_values_beyond_int64_select_on_an_unsigned_64_bit_switch() -> None:
    message = dbc(
        ' SG_ X M : 0|64@1+ (1,0) [0|0] "" A\n SG_ S m18446744073709551615 : 64|8@1+ (1,0) [0|0] "" A\n'
        ' SG_ T m9223372036854775808 : 64|8@1+ (1,0) [0|0] "" A',
        length=9,
    )
    assert message.decode(bytes([0xFF] * 8) + b"\x07") == {"X": 2**64 - 1, "S": 7}
    assert message.decode(bytes(7) + b"\x80\x07") == {"X": 2**63, "T": 7}
    assert message.encode({"X": 2**63, "T": 7}) == bytes(7) + b"\x80\x07"


# ---------------------------------------------------------------------------
# Arrays and logs


def random_rows(n: int, width: int, seed: int = 1) -> np.ndarray[Any, np.dtype[np.uint8]]:
    return np.random.default_rng(seed).integers(0, 256, (n, width), dtype=np.uint8)


@pytest.mark.parametrize("name", ["Mixed", "Floats", "Muxed", "FdFrame", "Ext"])
def test_decode_array_row_i_is_decode_of_frame_i(db: busdb.Database, name: str) -> None:
    message = db.message(name)
    rows = random_rows(300, message.length)
    rows[::3, 0] = np.arange(100) % 3  # Muxed: select each branch
    scaled = message.decode_array(rows)
    raw = message.decode_array(rows, scaling=False)
    for i in range(len(rows)):
        expected = message.decode(rows[i].tobytes(), decode_choices=False)
        expected_raw = message.decode(rows[i].tobytes(), decode_choices=False, scaling=False)
        for signal in message.signals:
            if signal.name in expected:
                assert scaled[signal.name][i] == pytest.approx(expected[signal.name], nan_ok=True)
                assert raw[signal.name][i] == pytest.approx(expected_raw[signal.name], nan_ok=True)
            else:
                assert np.isnan(scaled[signal.name][i])
                column = raw[signal.name]
                assert isinstance(column, np.ma.MaskedArray) and np.ma.getmaskarray(column)[i] and column.data[i] == 0
    for signal in message.signals:
        assert scaled[signal.name].dtype == np.float64
        assert isinstance(raw[signal.name], np.ma.MaskedArray) == (signal.multiplexer_ids is not None)


def test_decode_array_dtypes_and_inputs(db: busdb.Database) -> None:
    floats = db.message("Floats").decode_array(random_rows(4, 16), scaling=False)
    assert [floats["Single"].dtype, floats["Double"].dtype] == [np.dtype(np.float32), np.dtype(np.float64)]
    mixed = db.message("Mixed")
    raw = mixed.decode_array(random_rows(4, 8), scaling=False)
    assert [raw["Counter"].dtype, raw["Temperature"].dtype] == [np.dtype(np.uint64), np.dtype(np.int64)]
    rows = random_rows(50, 12)
    expected = mixed.decode_array(np.ascontiguousarray(rows[::2, :8]))
    for given in (rows[::2, :8], rows[::2], np.asfortranarray(rows[::2, :8]), rows[::2, :8].tobytes()):
        got = mixed.decode_array(given)
        assert all(np.array_equal(got[k], expected[k]) for k in expected)
    assert all(len(c) == 0 for c in mixed.decode_array(b"").values())
    # A fresh empty array has strides of 0; zero rows decode to empty columns of every kind.
    for empty in (np.zeros((0, 8), np.uint8), np.zeros((0, 16), np.uint8)[:, ::2]):
        for scaling in (True, False):
            assert all(len(c) == 0 for c in mixed.decode_array(empty, scaling=scaling).values())
    empty_log = db.decode_frames(np.zeros(0, np.int64), np.zeros((0, 8), np.uint8))
    assert len(empty_log) == 0 and empty_log.unknown_frames == 0


@pytest.mark.parametrize(
    ("payloads", "error", "text"),
    [
        (np.zeros((4, 8), dtype=np.int16), TypeError, "must be a 2-D uint8 array, not 2-D int16"),
        (np.zeros((2, 2, 8), dtype=np.uint8), TypeError, "must be a 2-D uint8 array or bytes-like, not 3-D"),
        ([1, 2, 3], TypeError, "must be a 2-D uint8 array or bytes-like, not list"),
        (np.zeros((4, 7), dtype=np.uint8), busdb.DecodeError, "'Mixed' is 8 bytes long, the payload rows only 7"),
        (bytes(12), busdb.DecodeError, "12 bytes are not a whole number of frames"),
    ],
)
def test_decode_array_refuses_bad_input(db: busdb.Database, payloads: object, error: type, text: str) -> None:
    with pytest.raises(error, match=text):
        db.message("Mixed").decode_array(payloads)


def test_decode_frames_groups_a_mixed_log(db: busdb.Database) -> None:
    ids = np.array([256, 768, 5, 419361278, 256, 1024, 99999, 768])
    payloads = random_rows(len(ids), 64)
    payloads[:, 0] = [1, 0, 0, 0, 2, 0, 0, 1]
    log = db.decode_frames(ids, payloads)
    assert log.unknown_frames == 2
    assert list(log) == ["Mixed", "Muxed", "FdFrame", "Ext"]
    assert log["Mixed"].rows.tolist() == [0, 4]
    assert log["Muxed"].rows.tolist() == [1, 7]
    for name, (rows, columns) in log.items():
        message = db.message(name)
        for j, row in enumerate(rows):
            expected = message.decode(payloads[row, : message.length].tobytes(), decode_choices=False)
            for signal, column in columns.items():
                assert column[j] == pytest.approx(expected.get(signal, float("nan")), nan_ok=True)
    # Classic CAN rows: a 64-byte message reads its bytes beyond the row as zero.
    short = db.decode_frames(ids, np.ascontiguousarray(payloads[:, :8]))
    assert short["FdFrame"].columns["First"][0] == payloads[5, 0] and short["FdFrame"].columns["Far"][0] == 0


def test_decode_frames_refuses_bad_input(db: busdb.Database) -> None:
    with pytest.raises(TypeError, match="frame ids must be a 1-D integer array"):
        db.decode_frames(np.zeros(2), random_rows(2, 8))
    with pytest.raises(ValueError, match="3 frame ids but 2 payload rows"):
        db.decode_frames(np.zeros(3, dtype=np.int64), random_rows(2, 8))
    with pytest.raises(TypeError, match="must be a 2-D uint8 array"):
        db.decode_frames(np.zeros(2, dtype=np.int64), bytes(16))


def test_the_database_and_the_results_pickle(db: busdb.Database) -> None:
    ids = np.array([256, 768, 256])
    payloads = random_rows(3, 8)
    log = db.decode_frames(ids, payloads)
    again = pickle.loads(pickle.dumps(db)).decode_frames(ids, payloads)
    copied = pickle.loads(pickle.dumps(log))
    assert copied.unknown_frames == again.unknown_frames == log.unknown_frames
    for name in log:
        assert np.array_equal(again[name].rows, log[name].rows)
        for signal in log[name].columns:
            assert np.array_equal(again[name].columns[signal], log[name].columns[signal], equal_nan=True)
            assert np.array_equal(copied[name].columns[signal], log[name].columns[signal], equal_nan=True)


# ---------------------------------------------------------------------------
# LIN frames of NCF nodes

NCF = Path(__file__).parents[2] / "examples" / "data" / "body_node.ncf"


@pytest.fixture(scope="module")
def door() -> busdb.LinNode:
    ncf = busdb.load_file(NCF)
    assert isinstance(ncf, busdb.NodeCapabilityFile)
    return ncf.node("DoorModule")


def test_lin_decode_by_encoding(door: busdb.LinNode) -> None:
    # WindowPosition 0x64 = 100 in the physical range 0..200 (0.5 per bit); LockState 1,
    # DoorResponseError 0, MotorFault 1, SensorFault 0 in byte 1; SoftwareVersion bytes 2 and 3.
    frame = door.frame("DoorStatus")
    data = bytes([0x64, 0b0000_1001, 0x12, 0x34])
    assert frame.decode(data) == {
        "WindowPosition": 50.0,
        "LockState": "locked",
        "DoorResponseError": 0,
        "MotorFault": 1,
        "SensorFault": 0,
        "SoftwareVersion": b"\x12\x34",
    }
    assert frame.decode(data, decode_choices=False, scaling=False)["WindowPosition"] == 100
    assert frame.decode(data, decode_choices=False)["LockState"] == 1
    assert frame.decode(bytes([0xFE, 3, 0, 0]))["WindowPosition"] == "moving"
    assert frame.decode(bytes([0xFE, 3, 0, 0]))["LockState"] == 3  # a logical value without text
    assert frame.encode(frame.decode(data)) == data
    with pytest.raises(busdb.DecodeError, match="frame 'DoorStatus' is 4 bytes long, got 2 bytes"):
        frame.decode(b"\x00\x00")


def test_lin_encode_accepts_texts_physical_and_raw_values(door: busdb.LinNode) -> None:
    frame = door.frame("DoorCommand")
    assert frame.encode({"WindowTarget": 25.5, "LockRequest": "child lock"}) == bytes([51, 2])
    assert frame.encode({"WindowTarget": "unknown", "LockRequest": 1}) == bytes([255, 1])
    assert frame.encode({"WindowTarget": 254, "LockRequest": 0}, scaling=False) == bytes([254, 0])
    with pytest.raises(busdb.EncodeError, match="signal 'WindowTarget': 150 lies in none of its physical ranges"):
        frame.encode({"WindowTarget": 150, "LockRequest": 0})
    assert frame.encode({"WindowTarget": 150, "LockRequest": 9}, strict=False) == bytes([255, 3])
    with pytest.raises(busdb.EncodeError, match="signal 'LockRequest': no value given"):
        frame.encode({"WindowTarget": 1})
    label = door.frame("DoorLabel")
    assert label.decode(b"LEFTDOOR") == {"Label": b"LEFTDOOR"}
    assert label.encode({"Label": b"LEFTDOOR"}) == b"LEFTDOOR"


# LIN values of every kind: (frame, values, strict, frame bytes or error text).
LIN_VALUES: list[tuple[str, Any, bool, bytes | str]] = [
    ("DoorCommand", {"WindowTarget": BIG, "LockRequest": 0}, True, "signal 'WindowTarget': an integer of 1329 bits lies in"),
    ("DoorCommand", {"WindowTarget": BIG, "LockRequest": -BIG}, False, bytes([255, 0])),
    ("DoorCommand", {"WindowTarget": -BIG, "LockRequest": BIG}, False, bytes([0, 3])),
    ("DoorCommand", {"WindowTarget": 1e300, "LockRequest": 0}, False, bytes([255, 0])),
    ("DoorCommand", {"WindowTarget": np.array([5]), "LockRequest": 0}, True, "signal 'WindowTarget': array([5]) is not a"),
    ("DoorCommand", {"WindowTarget": 1j, "LockRequest": 0}, True, "signal 'WindowTarget': 1j is not a number or a logical"),
    ("DoorCommand", {"WindowTarget": np.float64(25.5), "LockRequest": np.int8(2)}, True, bytes([51, 2])),
    ("DoorLabel", {"Label": [300, 0, 0, 0, 0, 0, 0, 0]}, True, "signal 'Label': [300, 0, 0, 0, 0, 0, 0, 0] is not bytes"),
    ("DoorLabel", {"Label": np.zeros(4, np.int16)}, True, "signal 'Label': array([0, 0, 0, 0], dtype=int16) is not bytes"),
    ("DoorLabel", {"Label": "LEFTDOOR"}, True, "signal 'Label': 'LEFTDOOR' is not bytes"),
    ("DoorLabel", {"Label": np.frombuffer(b"LEFTDOOR", np.uint8)}, True, b"LEFTDOOR"),
    ("DoorLabel", {"Label": tuple(b"LEFTDOOR")}, True, b"LEFTDOOR"),
]


@pytest.mark.parametrize(("frame", "values", "strict", "expected"), LIN_VALUES)
def test_lin_encode_takes_numbers_of_any_size_and_names_the_signal_for_others(
    door: busdb.LinNode, frame: str, values: Any, strict: bool, expected: bytes | str
) -> None:
    encoder = door.frame(frame)
    if isinstance(expected, bytes):
        assert encoder.encode(values, strict=strict) == expected
        return
    with pytest.raises(busdb.EncodeError, match=re.escape(f"frame '{frame}', {expected}")):
        encoder.encode(values, strict=strict)


@pytest.mark.parametrize(
    ("call", "text"),
    [
        ("encode(None)", "values must be a mapping of signal names to values, not NoneType"),
        ("decode(np.zeros(4, np.int16))", "data must be bytes-like of single bytes, not items of format 'h'"),
        ("decode(7)", "data must be a bytes-like object, not int"),
    ],
)
def test_lin_bad_arguments_raise_naming_what_was_expected(door: busdb.LinNode, call: str, text: str) -> None:
    with pytest.raises(TypeError, match=re.escape(text)):
        eval(f"frame.{call}", {"frame": door.frame("DoorStatus"), "np": np})
