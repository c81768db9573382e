"""Writing DBC files: exact round trips of real and hand-made files (every attribute busdb
exposes, no diagnostic, the same text written again, cantools reading our text as busdb read the
file), the canonical form, and dump_file."""

import io
import math
import random
from pathlib import Path
from typing import Any

import pytest

import busdb
from busdb._dbc_io import write

from .samples import CORPUS, REPOSITORY, VEHICLE_DBC, WORLD_DBC
from .test_busdb_multiplexing import CASES, SIGNALS, UNREAD_BY_CANTOOLS, mutated

FIXTURES = [VEHICLE_DBC, REPOSITORY / "dbc" / "tests" / "data" / "vehicle.dbc", REPOSITORY / "busdb" / "tests" / "data" / "codec.dbc"]
CORPUS_FILES = sorted(CORPUS.glob("**/*.dbc")) if CORPUS.is_dir() else []

# Statements of every kind busdb reads, with what a file may hold beside the usual: duplicates,
# escapes, long names, statements naming what does not exist, extended multiplexing, the
# pseudo-message of independent signals.
EDGES = r"""VERSION "v \"1\" \\ x"
NS_ :
BS_: 500 : 12,34
BU_: A B A Long_Node_Name_That_Is_Cut_At_32_
VAL_TABLE_ T 1 "one" -1 "minus \"q\"" 2.5 "half" ;
BO_ 100 M: 8 A
 SG_ S M : 0|8@1+ (1,0) [0|0] "°C \"x\"" B,Vector__XXX
 SG_ S m1 : 8|8@0- (0.1,-1e-05) [-1.5|1e+20] "" Vector__XXX
 SG_ T m2M : 16|8@2+ (1,0) [0|0] "" B
 SG_ U m3 : 24|8@1+ (1,0) [0|0] "" B
 SG_ F : 32|32@1+ (1,0) [0|0] "" B
BO_ 100 Dup: 8 B
 SG_ X : 0|8@1+ (1,0) [0|0] "" A
BO_ 2147483649 Ext: 64 Vector__XXX
BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX
 SG_ Lonely : 0|8@1+ (1,0) [0|0] "" Vector__XXX
BO_TX_BU_ 100 : B,A,B;
BO_TX_BU_ 100 : C;
EV_ E: 1 [0|1.5] "u" 0.5 7 DUMMY_NODE_VECTOR2 A,B;
EV_ F2: 2 [0|0] "" 0 8 DUMMY_NODE_VECTOR8000 Vector__XXX;
CM_ "net\r\nwork";
CM_ BU_ A "node";
CM_ BO_ 100 "first";
CM_ BO_ 100 "second";
CM_ SG_ 100 S "sig \\n \"";
CM_ BO_ 999 "dangling";
CM_ EV_ E "env";
BA_DEF_ BO_ "Cycle" INT 0 100;
BA_DEF_ BO_ "Cycle" INT 0 5;
BA_DEF_ SG_ "E" ENUM "a","b","c";
BA_DEF_ "Net" STRING;
BA_DEF_ EV_ "EvA" FLOAT -1 1;
BA_DEF_ BU_ "SystemNodeLongSymbol" STRING;
BA_DEF_REL_ BU_SG_REL_ "R" INT 0 9;
BA_DEF_REL_ BU_BO_REL_ "RB" HEX 0 255;
BA_DEF_REL_ BU_EV_REL_ "RE" ENUM "x","y";
BA_DEF_DEF_ "Cycle" 7;
BA_DEF_DEF_ "E" "b";
BA_DEF_DEF_REL_ "R" 3;
BA_ "Net" "hello";
BA_ "Cycle" BO_ 100 1e1;
BA_ "Cycle" BO_ 100 20;
BA_ "Undefined" BO_ 100 5;
BA_ "E" SG_ 100 S 2;
BA_ "E" SG_ 100 U "c";
BA_ "E" SG_ 100 T 9;
BA_ "EvA" EV_ E 0.25;
BA_ "SystemNodeLongSymbol" BU_ Long_Node_Name_That_Is_Cut_At_32_ "Long Node Name That Is Cut At 32 characters";
BA_REL_ "R" BU_SG_REL_ A SG_ 100 S 4;
BA_REL_ "RB" BU_BO_REL_ B 100 17;
BA_REL_ "RE" BU_EV_REL_ A EV_ E 1;
BA_REL_ "R" BU_SG_REL_ A SG_ 555 S 4;
VAL_ 100 S 0 "zero" 1 "one" ;
VAL_ 100 U ;
VAL_ E 0 "off" ;
SIG_GROUP_ 100 G 3 : S U;
SIG_VALTYPE_ 100 F : 1;
SIG_VALTYPE_ 100 S : 3;
SG_MUL_VAL_ 100 U T 3-3, 5-7;
SG_MUL_VAL_ 100 T S 1-1;
"""


def exposed(db: busdb.Database) -> dict[tuple[object, ...], Any]:
    """Every attribute busdb exposes of a database and its objects, by where it is."""
    found: dict[tuple[object, ...], Any] = {}
    for name in ("version", "comment", "new_symbols", "bit_timing", "value_tables", "attributes", "relation_attributes"):
        found[(name,)] = getattr(db, name)
    for name, definition in db.attribute_definitions.items():
        found[("definition", name)] = (definition._fields(), definition.default)
    for node in db.nodes:
        found[("node", node.name)] = (node.short_name, node.comment, node.attributes)
    for variable in db.environment_variables:
        found[("variable", variable.name)] = (variable._fields(), variable.short_name, variable.attributes)
    for number, message in enumerate(db.messages):
        found[("message", number)] = {field: getattr(message, field) for field in MESSAGE_FIELDS}
        for place, signal in enumerate(message.signals):
            found[("signal", number, place)] = {field: getattr(signal, field) for field in SIGNAL_FIELDS}
    return found


MESSAGE_FIELDS = ("name", "short_name", "frame_id", "is_extended_frame", "length", "senders", "comment", "attributes",
                  "cycle_time", "send_type", "protocol", "is_fd", "signal_groups", "is_multiplexed")  # fmt: skip
SIGNAL_FIELDS = ("name", "short_name", "start", "length", "byte_order", "is_signed", "is_float", "float_type", "scale",
                 "offset", "minimum", "maximum", "unit", "receivers", "choices", "comment", "attributes", "raw_initial",
                 "initial", "is_multiplexer", "multiplexer_ids", "multiplexer_signal")  # fmt: skip


def assert_round_trip(db: busdb.Database) -> str:
    """The text of a database reads as the same database, without a diagnostic, and writes as the
    same text; the writer gives it alike from the reader's records and from the objects."""
    text = db.to_dbc()
    back = busdb.load_string(text, format="dbc")
    assert back.diagnostics == []
    mine, theirs = exposed(db), exposed(back)
    different = [(key, mine.get(key), theirs.get(key)) for key in mine.keys() | theirs.keys() if mine.get(key) != theirs.get(key)]
    assert different == []
    assert back == db
    assert back.to_dbc() == text
    assert write(db._content) == text  # the objects' way (building, editing) writes the records' text
    return text


@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: str(p.relative_to(REPOSITORY)))
def test_fixtures_round_trip(path: Path) -> None:
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database) and db.diagnostics == []
    assert_round_trip(db)


@pytest.mark.parametrize(("text", "encoding"), [(WORLD_DBC, "utf-8"), (WORLD_DBC, "cp1252"), (EDGES, "utf-8")],
                         ids=["long names", "Windows-1252", "every statement, with what files hold beside"])  # fmt: skip
def test_hand_made_files_round_trip(text: str, encoding: str) -> None:
    db = busdb.load_string(text.encode(encoding), format="dbc")
    assert db.diagnostics == [] and db.encoding == encoding
    assert_round_trip(db)


@pytest.mark.skipif(not CORPUS_FILES, reason="../shared/corpus/opendbc is absent")
@pytest.mark.parametrize("path", CORPUS_FILES, ids=lambda p: str(p.relative_to(CORPUS)))
def test_real_files_round_trip(path: Path) -> None:
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    if db.diagnostics:
        pytest.skip("the file has diagnostics: what the reader skipped is not in the database")
    assert_round_trip(db)


def test_mutated_files_write_and_read_back() -> None:
    # Whatever a text reads as, its database is written and reads back as itself.
    rng = random.Random(11)
    files = [*FIXTURES, *CORPUS_FILES[::15]]
    texts = [path.read_bytes() for path in files] + [EDGES.encode()]
    for _ in range(120):
        db = busdb.load_string(mutated(rng.choice(texts), rng), format="dbc")
        assert_round_trip(db)


ORACLE_FILES = [VEHICLE_DBC, *CORPUS_FILES]


@pytest.mark.parametrize("path", ORACLE_FILES, ids=lambda p: p.name)
def test_cantools_reads_our_text_as_busdb_read_the_file(path: Path) -> None:
    cantools = pytest.importorskip("cantools")
    from .test_busdb_oracle import flatten, same

    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    if db.diagnostics:
        pytest.skip("the file has diagnostics")
    try:
        original = cantools.database.load_file(path, encoding=db.encoding, strict=False, sort_signals=None)
    except Exception as refused:  # noqa: BLE001 - syntax cantools does not take, ids above 11 bits
        pytest.skip(f"cantools refuses the file: {str(refused)[:120]}")
    theirs = cantools.database.load_string(db.to_dbc(), database_format="dbc", strict=False, sort_signals=None)
    mine, ours_read, theirs_read = flatten(db), flatten(original), flatten(theirs)
    # Where cantools reads the file otherwise than busdb (the oracle tests list where), it may
    # read our text either way; everything else it reads as busdb does.
    known = {key for key in mine if not same(mine[key], ours_read.get(key))}
    different = {key for key in mine.keys() | theirs_read.keys() if not same(mine.get(key), theirs_read.get(key))}
    assert sorted(different - known) == []


MULTIPLEXING = [*CASES, *UNREAD_BY_CANTOOLS] + [
    ("a signal without a statement beside", "SG_MUL_VAL_ 100 S W 3-4;", [3, 4], "W"),
    ("a switch not marked M", "SG_MUL_VAL_ 100 S Plain 1-2;", [1, 2], "Plain"),
    ("no switch value at all", "SG_MUL_VAL_ 100 S W 5-3;", [], "W"),
    ("an unknown switch", "SG_MUL_VAL_ 100 S Nope 1-1;", [1], "Nope"),
]


@pytest.mark.parametrize(("extra", "ids", "switch"), [case[1:] for case in MULTIPLEXING], ids=[c[0] for c in MULTIPLEXING])
def test_extended_multiplexing_round_trips(extra: str, ids: list[int], switch: str) -> None:
    db = busdb.load_string(SIGNALS + extra + "\n", format="dbc")
    text = assert_round_trip(db)
    signal = busdb.load_string(text, format="dbc").message("M").signal("S")
    assert (signal.multiplexer_ids, signal.multiplexer_signal) == (ids, switch)
    cantools = pytest.importorskip("cantools")
    theirs = cantools.database.load_string(text, database_format="dbc", strict=False).get_message_by_name("M")
    # Every multiplexed signal of a message that needs statements has one: cantools reads them
    # all as busdb does, but for a switch the file does not mark M and a range selecting nothing.
    for ours in db.message("M"):
        their = theirs.get_signal_by_name(ours.name)
        if ours.multiplexer_ids and ours.multiplexer_signal in ("W", "V", "X"):
            assert (sorted(their.multiplexer_ids), their.multiplexer_signal) == (ours.multiplexer_ids, ours.multiplexer_signal)


def test_the_canonical_form() -> None:
    db = busdb.load_string(EDGES, format="dbc")
    text = db.to_dbc()
    keywords = [line.split()[0] for line in text.splitlines() if line and not line.startswith(("\t", " "))]
    order = list(dict.fromkeys(keywords))
    assert order == ["VERSION", "NS_", "BS_:", "BU_:", "VAL_TABLE_", "BO_", "BO_TX_BU_", "EV_", "CM_", "BA_DEF_",
                     "BA_DEF_REL_", "BA_DEF_DEF_", "BA_DEF_DEF_REL_", "BA_", "BA_REL_", "VAL_", "SIG_GROUP_",
                     "SIG_VALTYPE_", "SG_MUL_VAL_"]  # fmt: skip
    lines = set(text.splitlines())
    for line in [
        'VERSION "v \\"1\\" \\\\ x"',
        "BS_: 500 : 12,34",
        "BU_: A B Long_Node_Name_That_Is_Cut_At_32_",  # each node once
        'VAL_TABLE_ T 1 "one" -1 "minus \\"q\\"" ;',  # no raw value 2.5
        ' SG_ S m1 : 8|8@0- (0.1,-1e-05) [-1.5|1e+20] "" Vector__XXX',  # shortest exact numbers
        ' SG_ T m1M : 16|8@1+ (1,0) [0|0] "" B',  # the mark of its SG_MUL_VAL_; byte order 2 reads as 1
        "BO_TX_BU_ 100 : A,B,C;",
        "EV_ E: 1 [0|1.5] \"u\" 0.5 7 DUMMY_NODE_VECTOR2 A,B;",
        'CM_ BO_ 100 "second";',  # the comment that holds
        'BA_ "Cycle" BO_ 100 20;',  # the value that holds, as the definition types it
        'BA_ "Undefined" BO_ 100 "5";',  # no definition: a text
        'BA_ "E" SG_ 100 U 2;',  # an ENUM label by its index
        'BA_REL_ "RB" BU_BO_REL_ B 100 17;',
        "SG_MUL_VAL_ 100 U T 3-3, 5-7;",
    ]:
        assert line in lines
    assert "dangling" not in text and "555" not in text and "SIG_VALTYPE_ 100 S" not in text


def test_a_long_name_is_written_short_with_its_attribute() -> None:
    db = busdb.load_string(WORLD_DBC, format="dbc")
    text = db.to_dbc()
    assert "BO_ 2147483905 Motordaten_Mit_Einem_Sehr_Langen: 8 Steuergeraet_Mit_Sehr_Langem_Nam" in text
    assert 'BA_ "SystemMessageLongSymbol" BO_ 2147483905 "Motordaten_Mit_Einem_Sehr_Langen_Namen";' in text


@pytest.mark.parametrize(
    ("encoding", "expected"),
    [(None, "cp1252"), ("utf-8", "utf-8"), ("utf-16", "utf-16")],
)
def test_dump_file_writes_the_encoding_read_or_named(tmp_path: Path, encoding: str | None, expected: str) -> None:
    db = busdb.load_string(WORLD_DBC.encode("cp1252"), format="dbc")
    path = tmp_path / "out.dbc"
    busdb.dump_file(db, path, encoding=encoding)
    assert path.read_bytes() == db.to_dbc().encode(expected)
    stream = io.BytesIO()
    busdb.dump_file(db, stream, encoding=encoding)
    assert stream.getvalue() == path.read_bytes()


def test_dump_file_writes_nothing_it_cannot_encode(tmp_path: Path) -> None:
    db = busdb.Database(comment="€ and 中")
    path = tmp_path / "out.dbc"
    path.write_bytes(b"before")
    with pytest.raises(UnicodeEncodeError):
        busdb.dump_file(db, path, encoding="cp1252")
    assert path.read_bytes() == b"before" and [p.name for p in tmp_path.iterdir()] == ["out.dbc"]
    busdb.dump_file(db, path)  # a database built in Python: UTF-8
    assert busdb.load_file(path).comment == "€ and 中"  # type: ignore[union-attr]


@pytest.mark.parametrize(
    ("call", "error"),
    [
        (lambda path: busdb.dump_file("text", path), TypeError),  # type: ignore[arg-type]
        (lambda path: busdb.dump_file(busdb.Database(), 5), TypeError),  # type: ignore[arg-type]
        (lambda path: busdb.dump_file(busdb.Database(), path, encoding="rot13"), LookupError),
        (lambda path: busdb.dump_file(busdb.Database(), path / "missing" / "x.dbc"), FileNotFoundError),
    ],
)
def test_dump_file_refuses_what_it_cannot_write(tmp_path: Path, call: Any, error: type[Exception]) -> None:
    with pytest.raises(error):
        call(tmp_path)


@pytest.mark.parametrize("value", [0.1, 1 / 3, 1e-300, 123456789.0, 2.0**60, -0.0, 5e15, 1.7976931348623157e308])
def test_numbers_read_back_exactly(value: float) -> None:
    signal = busdb.Signal(name="S", start=0, length=8, scale=value, offset=value, minimum=value, maximum=1.0)
    db = busdb.Database(messages=[busdb.Message(frame_id=1, name="M", signals=[signal])])
    read = db.message("M").signal("S")
    assert (read.scale, read.offset, read.minimum) == (value, value, value)
    assert math.copysign(1, read.scale) == 1  # -0.0 is written 0
