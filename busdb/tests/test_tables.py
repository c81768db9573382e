"""Whole logs into tables: decode_log against cantools as the oracle, column types, nulls, chunks,
pandas and Parquet, safe file names, and the optional extras."""

import math
import random
import subprocess
import sys
from pathlib import Path
from typing import Any

import numpy as np
import pytest

import busdb
from busdb._file_names import escaped, file_names

from .samples import CORPUS, VEHICLE_DBC, unmarked_switch_signals

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pd = pytest.importorskip("pandas")
cantools = pytest.importorskip("cantools")

CODEC_DBC = Path(__file__).parent / "data" / "codec.dbc"
PAYLOADS = 4
DRAWS = 200  # a multiplexed message takes payloads until enough select a branch
OPTIONS = [(False, True), (True, True), (False, False), (True, False)]  # (decode_choices, scaling)


def load(path: Path) -> busdb.Database:
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    return db


def decodable(db: busdb.Database) -> list[busdb.Message]:
    """Messages with an id of their own that the codec can lay out."""
    ids = [m.frame_id for m in db.messages]
    found = []
    for message in db.messages:
        if ids.count(message.frame_id) != 1 or message.length > 64:
            continue
        try:
            message.decode(bytes(message.length))
        except busdb.DecodeError:
            continue
        found.append(message)
    return found


def random_log(db: busdb.Database, reference: Any, seed: str) -> list[tuple[busdb.Message, bytes]]:
    """Frames of every message, a few that cantools decodes and, for a multiplexed message, one
    whose switch selects nothing, in a shuffled order."""
    rng = random.Random(seed)
    frames = []
    for message in decodable(db):
        ref_message = reference.get_message_by_name(message.name)
        accepted = rejected = 0
        for _ in range(DRAWS):
            data = bytes(rng.randrange(256) for _ in range(message.length))
            try:
                ref_message.decode(data)
            except cantools.database.DecodeError:
                if rejected:
                    continue
                rejected += 1
            else:
                accepted += 1
            frames.append((message, data))
            if accepted == PAYLOADS:
                break
    rng.shuffle(frames)
    return frames


def as_frames(log: list[tuple[busdb.Message, bytes]]) -> busdb.Frames:
    return busdb.Frames(
        frame_id=[m.frame_id for m, _ in log],
        is_extended_frame=[m.is_extended_frame for m, _ in log],
        data=[data for _, data in log],
        timestamp=np.arange(len(log)) * 0.001,
        channel=[index % 3 for index in range(len(log))],
    )


def expected_row(message: busdb.Message, ref_message: Any, data: bytes, choices: bool, scaling: bool) -> dict[str, Any]:
    """Signal -> cantools' value, None where it gives none; a value with a name as busdb's name
    for it (the two read undecodable texts differently), one without as its number in text."""
    try:
        values = ref_message.decode(data, decode_choices=choices, scaling=scaling)
    except cantools.database.DecodeError:
        # A switch value that selects nothing: cantools refuses the frame, busdb decodes the
        # signals every frame has (compared with busdb's own decoding of one frame).
        values = message.decode(data, decode_choices=choices, scaling=scaling)
        values = {s.name: values[s.name] for s in message.signals if s.multiplexer_ids is None}
    unmarked = unmarked_switch_signals(message)
    if unmarked:  # cantools does not decode them: busdb's decoding of the frame stands in
        own = message.decode(data, decode_choices=choices, scaling=scaling)
        values = {name: value for name, value in values.items() if name not in unmarked}
        values |= {name: value for name, value in own.items() if name in unmarked}
    row: dict[str, Any] = {}
    for signal in message.signals:
        value = values.get(signal.name)
        if choices and signal.choices and value is not None:
            value = signal.choices[value.value] if hasattr(value, "value") else str(value)
        row[signal.name] = value
    return row


def same(expected: Any, got: Any) -> bool:
    if isinstance(expected, float) and math.isnan(expected):
        return isinstance(got, float) and math.isnan(got)
    return bool(expected == got) and (expected is None) == (got is None)


def check_file(path: Path) -> int:
    try:
        reference = cantools.database.load_file(str(path), strict=False)
    except Exception:
        return 0  # files cantools cannot read have no oracle
    db = load(path)
    log = random_log(db, reference, path.name)
    frames = as_frames(log)
    checked = 0
    for choices, scaling in OPTIONS:
        decoded = db.decode_log(frames, decode_choices=choices, scaling=scaling)
        assert decoded.unknown_frames == 0
        for message in {m.name: m for m, _ in log}.values():
            ref_message = reference.get_message_by_name(message.name)
            sent = [(index, data) for index, (m, data) in enumerate(log) if m is message]
            table = decoded[message.name]
            assert table.column("timestamp").to_pylist() == [index * 0.001 for index, _ in sent]
            assert table.column("channel").to_pylist() == [index % 3 for index, _ in sent]
            for (_, data), got in zip(sent, table.to_pylist(), strict=True):
                expected = expected_row(message, ref_message, data, choices, scaling)
                for name, value in expected.items():
                    assert same(value, got[name]), (path.name, message.name, name, data.hex(), choices, scaling)
                checked += 1
    return checked


def test_bundled_file_decodes_as_cantools() -> None:
    # The codec's test file: floats, 64-bit signals, CAN FD, multiplexing, an extended id.
    assert check_file(CODEC_DBC) > 0


def test_real_files_decode_as_cantools() -> None:
    files = sorted((CORPUS / "dbc").glob("*.dbc")) if CORPUS.is_dir() else []
    if not files:
        pytest.skip("../shared/corpus/opendbc is absent")
    assert sum(check_file(path) for path in files) > 1000


TYPES_DBC = """VERSION ""
BU_: E
BO_ 1 Types: 8 E
 SG_ Plain : 0|8@1+ (1,0) [0|0] "" E
 SG_ Scaled : 8|8@1- (2,-100) [0|0] "" E
 SG_ Fraction : 16|8@1+ (0.5,0) [0|0] "" E
 SG_ IntegralFloat : 24|8@1+ (1.0,3.0) [0|0] "" E
 SG_ Named : 32|8@1+ (1,0) [0|0] "" E
 SG_ Single : 40|32@1- (1,0) [0|0] "" E
BO_ 2 Wide: 8 E
 SG_ Unsigned64 : 0|64@1+ (1,0) [0|0] "" E
BO_ 3 Signed64: 8 E
 SG_ Doubled : 0|64@1- (2,0) [0|0] "" E
BO_ 4 Codes: 8 E
 SG_ Code : 0|16@1+ (1,0) [0|0] "" E
 SG_ Step : 16|2@1- (0.5,1) [0|0] "" E
VAL_ 1 Named 0 "off" 1 "on" 2 "on";
VAL_ 4 Code 65535 "Invalid";
VAL_ 4 Step 0 "Middle";
SIG_VALTYPE_ 1 Single : 1;
"""


@pytest.mark.parametrize(
    ("message", "signal", "choices", "scaling", "expected"),
    [
        ("Types", "Plain", False, True, "int64"),
        ("Types", "Scaled", False, True, "int64"),
        ("Types", "Fraction", False, True, "double"),
        ("Types", "Fraction", False, False, "int64"),
        ("Types", "IntegralFloat", False, True, "int64"),
        ("Types", "Named", False, True, "int64"),
        ("Types", "Named", True, True, "dictionary<values=string, indices=int32, ordered=0>"),
        ("Types", "Single", False, True, "double"),
        ("Wide", "Unsigned64", False, True, "uint64"),  # its values pass int64's range
        ("Signed64", "Doubled", False, True, "double"),  # its values pass 64 bits
        ("Signed64", "Doubled", False, False, "int64"),
    ],
)
def test_column_types(message: str, signal: str, choices: bool, scaling: bool, expected: str) -> None:
    db = busdb.load_string(TYPES_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    schema = busdb.tables.schema(db.message(message), decode_choices=choices, scaling=scaling)
    assert str(schema.field(signal).type) == expected
    frames = busdb.Frames(frame_id=[db.message(message).frame_id], data=[bytes(range(1, 9))])
    table = db.decode_log(frames, decode_choices=choices, scaling=scaling)[db.message(message).name]
    assert table.schema == schema
    assert table.column_names[:2] == ["timestamp", "channel"]


@pytest.mark.parametrize(
    ("message", "signal", "raws", "texts", "dictionary"),
    [
        # 8 bits: the texts of all values, each once, the names first.
        ("Types", "Named", (2, 0, 7, 1), ["on", "off", "7", "on"], ["off", "on", *map(str, range(3, 256))]),
        ("Codes", "Step", (1, 0, -2, -1), ["1.5", "Middle", "0.0", "0.5"], ["Middle", "0.0", "0.5", "1.5"]),
        # 16 bits: the names, then the texts each chunk meets (in raw order).
        ("Codes", "Code", (65535, 7, 0, 7), ["Invalid", "7", "0", "7"], ["Invalid", "0", "7"]),
    ],
)
def test_choices_are_names_or_values_as_text(
    message: str, signal: str, raws: tuple[int, ...], texts: list[str], dictionary: list[str]
) -> None:
    db = busdb.load_string(TYPES_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    zeros = {s.name: 0 for s in db.message(message).signals}
    frames = busdb.Frames(
        frame_id=[db.message(message).frame_id] * len(raws),
        data=[db.message(message).encode(zeros | {signal: raw}, scaling=False) for raw in raws],
    )
    column = db.decode_log(frames, decode_choices=True)[message].column(signal).combine_chunks()
    assert column.to_pylist() == texts
    assert column.dictionary.to_pylist() == dictionary


def test_logs_meeting_different_values_give_pandas_the_same_columns() -> None:
    db = busdb.load_string(TYPES_DBC, format="dbc")
    assert isinstance(db, busdb.Database)

    def log(values: list[int], chunk: int) -> Any:
        frames = busdb.Frames(frame_id=[4] * len(values), data=[bytes([v, v, v, 0, 0, 0, 0, 0]) for v in values])
        chunks = (frames[start : start + chunk] for start in range(0, len(values), chunk))
        return db.decode_log(chunks, decode_choices=True).to_pandas()["Codes"]

    one, other = log([0], 1), log(list(range(200)), 7)
    assert str(one["Code"].dtype) == "string" and one["Code"].tolist() == ["0"]  # too many values to list
    assert list(one["Step"].cat.categories) == ["Middle", "0.0", "0.5", "1.5"]
    joined = pd.concat([one, other])
    assert dict(joined.dtypes) == dict(one.dtypes) == dict(other.dtypes)
    empty = busdb.tables.table_to_pandas(busdb.tables.empty_table(db.message(4), decode_choices=True))
    assert dict(empty.dtypes) == dict(one.dtypes)


MUX_DBC = """VERSION ""
BU_: E
BO_ 5 Muxed: 8 E
 SG_ Mode M : 0|8@1+ (1,0) [0|0] "" E
 SG_ Value m0 : 8|16@1+ (1,0) [0|0] "" E
 SG_ Level m1 : 8|32@1- (1,0) [0|0] "" E
 SG_ Rest : 40|8@1+ (1,0) [0|0] "" E
SIG_VALTYPE_ 5 Level : 1;
"""


def test_unselected_signals_are_null_and_nan_is_a_value() -> None:
    db = busdb.load_string(MUX_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    nan = np.float32("nan").tobytes()
    payloads = [bytes([0, 7, 0]) + bytes(5), bytes([1]) + nan + bytes(3), bytes([9]) + bytes(7)]
    table = db.decode_log(busdb.Frames(frame_id=[5, 5, 5], data=payloads))["Muxed"]
    assert table.column("Value").to_pylist() == [7, None, None]
    level = table.column("Level")
    assert level.null_count == 2 and level.is_valid().to_pylist() == [False, True, False]
    assert math.isnan(level[1].as_py())
    frame = table.to_pandas(types_mapper=None)
    assert frame["Rest"].tolist() == [0, 0, 0]
    pandas_table = busdb.tables.table_to_pandas(table)
    assert str(pandas_table["Value"].dtype) == "Int64" and pandas_table["Value"].isna().tolist() == [False, True, True]


@pytest.mark.parametrize("length", range(9))
def test_short_frames_lose_the_signals_they_do_not_carry_as_in_cantools(length: int) -> None:
    db = load(CODEC_DBC)
    reference = cantools.database.load_file(str(CODEC_DBC))
    rng = random.Random(length)
    for name in ("Mixed", "Muxed"):
        payload = bytes([rng.choice((0, 1, 2))] + [rng.randrange(256) for _ in range(7)])[:length]
        frames = busdb.Frames(frame_id=[db.message(name).frame_id], data=[payload])
        got = db.decode_log(frames)[name].to_pylist()[0]
        try:
            expected = reference.get_message_by_name(name).decode(payload, decode_choices=False, allow_truncated=True)
        except cantools.database.DecodeError:
            continue  # a switch that selects nothing
        for signal in db.message(name).signals:
            assert same(expected.get(signal.name), got[signal.name]), (name, signal.name, payload.hex())


@pytest.mark.parametrize(
    ("pending_bytes", "row_group_rows", "row_groups"),
    [(busdb.tables.PENDING_BYTES, busdb.tables.ROW_GROUP_ROWS, 1), (1, busdb.tables.ROW_GROUP_ROWS, 3), (1 << 30, 400, 2)],
)
def test_chunks_become_table_chunks_and_parquet_row_groups(
    tmp_path: Path, monkeypatch: pytest.MonkeyPatch, pending_bytes: int, row_group_rows: int, row_groups: int
) -> None:
    # A message's chunks (about 250 rows each here) are gathered into a row group until it has
    # row_group_rows rows or the batches waiting for all messages reach pending_bytes.
    monkeypatch.setattr(busdb.tables, "PENDING_BYTES", pending_bytes)
    monkeypatch.setattr(busdb.tables, "ROW_GROUP_ROWS", row_group_rows)
    db = load(VEHICLE_DBC)
    rng = np.random.default_rng(7)
    count = 3000
    frames = busdb.Frames(
        frame_id=rng.choice([0x100, 0x200, 0x300, 0x400], count),
        data=rng.integers(0, 256, (count, 8), dtype=np.uint8),
        timestamp=np.arange(count) / 1000,
    )
    whole = db.decode_log(frames, decode_choices=True)
    chunked = db.decode_log((frames[start : start + 1000] for start in range(0, count, 1000)), decode_choices=True)
    assert list(whole) == list(chunked) == ["EngineData", "WheelSpeeds", "BrakeStatus", "DashboardInfo"]
    for name in whole:
        assert chunked[name].schema == whole[name].schema
        expected = busdb.tables.table_to_pandas(whole[name])
        pd.testing.assert_frame_equal(busdb.tables.table_to_pandas(chunked[name]), expected, check_categorical=False)
        assert chunked[name].column("timestamp").num_chunks == 3
    written = chunked.write_parquet(tmp_path / "out")
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == sorted(f"{name}.parquet" for name in whole)
    for name, path in written.items():
        assert pq.ParquetFile(path).metadata.num_row_groups == row_groups
        back = busdb.tables.table_to_pandas(pq.read_table(path))
        pd.testing.assert_frame_equal(back, busdb.tables.table_to_pandas(whole[name]), check_categorical=False)


def test_log_files_are_read_ahead_chunk_by_chunk(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    import threading

    from .log_files import random_frames, write_log

    log = write_log(tmp_path / "drive.blf", random_frames(1000, [0x100, 0x400], seed=5))
    monkeypatch.setattr(busdb.tables, "CHUNK_FRAMES", 300)
    ahead = list(busdb.tables.log_chunks(log))
    plain = list(busdb.tables.log_chunks(log, read_ahead=False))
    assert [len(chunk) for chunk in ahead] == [len(chunk) for chunk in plain] == [300, 300, 300, 100]
    assert all((a.data == p.data).all() and (a.timestamp == p.timestamp).all() for a, p in zip(ahead, plain))
    db = load(VEHICLE_DBC)
    assert db.decode_log(log)["EngineData"].equals(busdb.tables.decode_log(db, log, read_ahead=False)["EngineData"])
    # Leaving after the first chunk ends the reading thread and closes the file.
    chunks = busdb.tables.log_chunks(log)
    next(chunks)
    chunks.close()
    assert not any(thread.name.startswith("busdb-read-ahead") for thread in threading.enumerate())


def test_remote_error_and_unknown_frames() -> None:
    db = load(VEHICLE_DBC)
    frames = busdb.Frames(
        frame_id=[0x100, 0x100, 0x100, 0x123, 0x200],
        is_remote_frame=[False, True, False, False, False],
        is_error_frame=[False, False, True, False, False],
        timestamp=[0.0, 0.1, 0.2, 0.3, 0.4],
    )
    log = db.decode_log(frames)
    assert log.unknown_frames == 1 and log.frames == 5
    assert log["EngineData"].column("timestamp").to_pylist() == [0.0]
    assert log["WheelSpeeds"].column("timestamp").to_pylist() == [0.4]
    assert repr(log) == "<DecodedLog: 2 messages, 2 decoded frames, 1 unknown>"


@pytest.mark.parametrize(
    ("column", "out", "error"),
    [
        ({"signal": 9, "kind": "raw"}, None, IndexError),
        ({"signal": 0, "kind": "bits"}, None, ValueError),
        ({"signal": 0, "kind": "code"}, None, ValueError),  # no codes
        ({"signal": 0, "kind": "code", "codes": np.zeros(255, np.int32)}, None, ValueError),  # one short
        ({"signal": 0, "kind": "code", "codes": np.zeros(256, np.int32), "low": -128}, None, ValueError),
        ({"signal": 5, "kind": "code", "codes": np.zeros(0, np.int32)}, None, ValueError),  # a float signal
        ({"signal": 0, "kind": "raw"}, np.zeros(8, np.uint8), ValueError),  # too small
        ({"signal": 0, "kind": "raw"}, np.zeros(4096, np.int64), TypeError),
    ],
)
def test_the_table_decoder_refuses_what_does_not_fit(column: dict[str, Any], out: Any, error: type) -> None:
    from busdb import _codec, codec

    db = busdb.load_string(TYPES_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    engine = codec.engine(db.message("Types"))
    payloads = np.zeros((10, 8), np.uint8)
    with pytest.raises(error):
        engine.decode_table(payloads, None, None, [_codec.TableColumn(**column)], [], out)


def test_messages_the_codec_cannot_lay_out_are_named_not_decoded() -> None:
    text = TYPES_DBC + 'BO_ 9 Broken: 8 E\n SG_ Empty : 0|0@1- (1,0) [0|0] "" E\nVAL_ 9 Empty 0 "zero";\n'
    db = busdb.load_string(text, format="dbc")
    assert isinstance(db, busdb.Database)
    log = db.decode_log(busdb.Frames(frame_id=[9, 1], data=[bytes(8)] * 2), decode_choices=True)
    assert list(log) == ["Types"] and log.unknown_frames == 1
    assert "length 0" in log.undecodable["Broken"]
    with pytest.raises(busdb.DecodeError, match="length 0"):
        busdb.tables.schema(db.message("Broken"), decode_choices=True)


def test_frames_match_by_frame_format_and_j1939_group() -> None:
    from .test_codec_j1939 import J1939_DBC

    db = busdb.load_string(J1939_DBC, format="dbc")
    # EEC1 from another source address; an extended frame of no parameter group the database
    # has; Plain (a standard frame); an extended frame of Plain's id, which is TSC1's group 0
    # (PDU1, to destination 0x01) and not Plain.
    frames = busdb.Frames(
        frame_id=[0x0CF00417, 0x18FEF100, 0x100, 0x100],
        is_extended_frame=[True, True, False, True],
        timestamp=[0.0, 0.1, 0.2, 0.3],
    )
    log = db.decode_log(frames)
    assert log["EEC1"].column("timestamp").to_pylist() == [0.0]
    assert log["Plain"].column("timestamp").to_pylist() == [0.2]
    assert log["TSC1"].column("timestamp").to_pylist() == [0.3]
    assert log.unknown_frames == 1


def test_a_source_of_other_things_is_a_type_error() -> None:
    with pytest.raises(TypeError, match="chunks of int"):
        load(VEHICLE_DBC).decode_log([1, 2])  # type: ignore[list-item]


@pytest.mark.parametrize(
    ("name", "expected"),
    [
        ("EngineData", "EngineData"),
        ("../x", "%2E%2E%2Fx"),
        ("a/b\\c", "a%2Fb%5Cc"),
        ("nul\x00byte", "nul%00byte"),
        ("CON", "%43ON"),
        ("com1", "%63om1"),
        ("CONSOLE", "CONSOLE"),
        ("", "%"),
        ("Größe", "Gr%C3%B6%C3%9Fe"),
        ("100%", "100%25"),
        ("trailing. ", "trailing%2E%20"),
    ],
)
def test_escaped_names(name: str, expected: str) -> None:
    assert escaped(name) == expected


def test_file_names_are_distinct_short_and_plain() -> None:
    long = "x" * 150 + "/" * 60
    names = ["Engine", "ENGINE", "engine", long, long + "y", "Engine~2"]
    chosen = file_names(names, ".parquet")
    assert chosen["Engine"] == "Engine.parquet"
    assert chosen["ENGINE"] == "ENGINE~2.parquet" and chosen["engine"] == "engine~3.parquet"
    assert len({name.casefold() for name in chosen.values()}) == len(names)
    assert all(len(name.encode()) <= 255 and "/" not in name for name in chosen.values())
    assert chosen[long] != chosen[long + "y"]


HOSTILE_DBC = """VERSION ""
BU_: E
BO_ 1 M1: 8 E
 SG_ S : 0|8@1+ (1,0) [0|0] "" E
BO_ 2 M2: 8 E
 SG_ S : 0|8@1+ (1,0) [0|0] "" E
BO_ 3 M3: 8 E
 SG_ S : 0|8@1+ (1,0) [0|0] "" E
BO_ 4 M4: 8 E
 SG_ S : 0|8@1+ (1,0) [0|0] "" E
BA_DEF_ BO_ "SystemMessageLongSymbol" STRING ;
BA_DEF_DEF_ "SystemMessageLongSymbol" "";
BA_ "SystemMessageLongSymbol" BO_ 1 "../../escaped";
BA_ "SystemMessageLongSymbol" BO_ 2 "/etc/passwd";
BA_ "SystemMessageLongSymbol" BO_ 3 "NUL";
BA_ "SystemMessageLongSymbol" BO_ 4 "nul";
"""


def test_hostile_message_names_stay_inside_the_output_folder(tmp_path: Path) -> None:
    db = busdb.load_string(HOSTILE_DBC, format="dbc")
    assert isinstance(db, busdb.Database)
    out = tmp_path / "deep" / "out"
    written = db.decode_log(busdb.Frames(frame_id=[1, 2, 3, 4])).write_parquet(out)
    assert set(written) == {"../../escaped", "/etc/passwd", "NUL", "nul"}
    assert sorted(p.name for p in out.iterdir()) == sorted(p.name for p in written.values())
    assert all(path.parent == out for path in written.values())
    assert sorted(p.name for p in tmp_path.rglob("*") if p.is_file()) == sorted(p.name for p in written.values())


def test_a_failed_write_leaves_no_file(tmp_path: Path) -> None:
    db = load(VEHICLE_DBC)
    log = db.decode_log(busdb.Frames(frame_id=[0x100]))
    with pytest.raises(RuntimeError), busdb.tables.ParquetFiles(tmp_path, {"EngineData": "E.parquet"}) as files:
        files.write("EngineData", log["EngineData"].to_batches()[0])
        raise RuntimeError("stop")
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize(("module", "call"), [("pyarrow", "decode_log"), ("pandas", "to_pandas")])
def test_a_missing_extra_is_named(module: str, call: str, monkeypatch: pytest.MonkeyPatch) -> None:
    db = load(VEHICLE_DBC)
    log = db.decode_log(busdb.Frames(frame_id=[0x100]))
    monkeypatch.setitem(sys.modules, module, None)
    with pytest.raises(ImportError, match=r"pip install 'tamsil-ferrow\[tables\]'"):
        if call == "decode_log":
            db.decode_log(busdb.Frames(frame_id=[0x100]))
        else:
            log.to_pandas()


def test_busdb_works_without_the_table_extras() -> None:
    code = f"""
import sys
sys.modules.update(pyarrow=None, pandas=None, dask=None, distributed=None)
import busdb
db = busdb.load_file({str(VEHICLE_DBC)!r})
db.check()
assert db.decode_message("EngineData", bytes(8))
try:
    db.decode_log(busdb.Frames(frame_id=[0x100]))
except ImportError as error:
    assert "tamsil-ferrow[tables]" in str(error) and "\\n" not in str(error)
else:
    raise AssertionError("decode_log without pyarrow")
"""
    subprocess.run([sys.executable, "-c", code], check=True)
