"""Checks: one small file per kind of problem, and clean files that give none."""

import pytest

import busdb
from busdb.bits import big_endian_bits, little_endian_bits

from .samples import BODY_NODE_NCF, VEHICLE_DBC, WORLD_DBC, WORLD_NCF

# Each text adds to a clean database and gives exactly the problems listed.
HEAD = """BU_: A B
BO_ 100 M: 8 A
 SG_ S : 0|8@1+ (1,0) [0|255] "" B
BA_DEF_ BO_ "Cycle" INT 0 1000;
BA_DEF_ BO_ "Kind" ENUM "X","Y";
BA_DEF_DEF_ "Cycle" 100;
BA_DEF_DEF_ "Kind" "X";
"""

# A message with a switch (W) and a signal (P) for SG_MUL_VAL_ statements; Q is no switch.
MUX = """BO_ 1 N: 8 A
 SG_ W M : 0|8@1+ (1,0) [0|0] "" B
 SG_ Q : 8|8@1+ (1,0) [0|0] "" B
 SG_ P m1 : 16|8@1+ (1,0) [0|0] "" B
"""

DBC_CASES = [
    ("signal-overlap", "BO_ 1 N: 2 A\n SG_ P : 0|12@1+ (1,0) [0|0] \"\" B\n SG_ Q : 15|8@0+ (1,0) [0|0] \"\" B",
     "signals 'P' and 'Q' of message 'N' share bit 8"),
    ("signal-outside-message", "BO_ 1 N: 1 A\n SG_ P : 7|9@0+ (1,0) [0|0] \"\" B",
     "signal 'P' (7|9) does not fit in the 1 bytes of message 'N'"),
    ("invalid-signal", "BO_ 1 N: 8 A\n SG_ P : 0|16@1+ (1,0) [0|0] \"\" B\nSIG_VALTYPE_ 1 P : 1;",
     "signal 'P' of message 'N' is a single float of 16 bits, not 32"),
    ("duplicate-frame-id", "BO_ 100 N: 8 A", "messages 'M' and 'N' have the frame id 0x64"),
    ("duplicate-name", "BO_ 1 M: 8 A", "two messages are named 'M'"),
    ("duplicate-name", "BO_ 1 N: 8 A\n SG_ P : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ P : 8|8@1+ (1,0) [0|0] \"\" B",
     "message 'N' has two signals named 'P'"),
    ("frame-id-too-large", "BO_ 2048 N: 8 A", "message 'N' has the frame id 0x800, more than a standard frame's 11 bits"),
    ("frame-id-too-large", "BO_ 3758096384 N: 8 A",
     "message 'N' has the frame id 0x60000000, more than an extended frame's 29 bits"),
    ("unknown-message", 'CM_ BO_ 7 "x";', "CM_ BO_ refers to message 7, which does not exist"),
    ("unknown-message", "BO_TX_BU_ 7 : A;", "BO_TX_BU_ refers to message 7, which does not exist"),
    ("unknown-message", 'BA_ "Cycle" BO_ 7 10;', "BA_ 'Cycle' refers to message 7, which does not exist"),
    ("unknown-signal", 'VAL_ 100 T 0 "off" ;', "VAL_ refers to signal 'T' of message 'M', which does not exist"),
    ("unknown-signal", 'CM_ SG_ 100 T "x";', "CM_ SG_ refers to signal 'T' of message 'M', which does not exist"),
    ("unknown-signal", "SIG_VALTYPE_ 100 T : 1;",
     "SIG_VALTYPE_ refers to signal 'T' of message 'M', which does not exist"),
    ("unknown-signal", "SIG_GROUP_ 100 G 1 : S T;",
     "SIG_GROUP_ G refers to signal 'T' of message 'M', which does not exist"),
    ("unknown-node", "BO_ 1 N: 8 C\n SG_ P : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX",
     "message 'N' names the node 'C', which BU_ does not list"),
    ("unknown-node", "BO_ 1 N: 8 Vector__XXX\n SG_ P : 0|8@1+ (1,0) [0|0] \"\" A,D",
     "signal 'P' of message 'N' names the node 'D', which BU_ does not list"),
    ("unknown-node", "BO_TX_BU_ 100 : A,E;", "BO_TX_BU_ of message 'M' names the node 'E', which BU_ does not list"),
    ("undefined-attribute", 'BA_ "Period" BO_ 100 10;', "BA_ 'Period' sets an attribute not defined for messages"),
    ("undefined-attribute", 'BA_ "Cycle" BU_ A 10;',
     "BA_ 'Cycle' sets an attribute not defined for nodes; it is defined for messages"),
    ("invalid-attribute-value", 'BA_ "Cycle" BO_ 100 5000;', "BA_ 'Cycle': 5000 is outside 0..1000"),
    ("invalid-attribute-value", 'BA_ "Cycle" BO_ 100 "fast";', "BA_ 'Cycle': 'fast' is not an integer"),
    ("invalid-attribute-value", 'BA_ "Kind" BO_ 100 2;', "BA_ 'Kind': '2' is not one of ['X', 'Y']"),
    ("invalid-attribute-value", 'BA_DEF_ BU_ "Level" FLOAT 0 1;\nBA_DEF_DEF_ "Level" 2;',
     "BA_DEF_DEF_ 'Level': 2.0 is outside 0.0..1.0"),
    ("invalid-signal", "BO_ 1 N: 8 A\n SG_ P : 0|32@1+ (1,0) [0|0] \"\" B\nSIG_VALTYPE_ 1 P : 2;",
     "signal 'P' of message 'N' is a double float of 32 bits, not 64"),
    ("invalid-message-length", "BO_ 1 N: 2017 A", "message 'N' is 2017 bytes long, not 0 to 64"),
    ("invalid-message-length", "BO_ 1 N: -1 A", "message 'N' is -1 bytes long, not 0 to 64"),
    ("zero-scale", "BO_ 1 N: 8 A\n SG_ P : 0|8@1+ (0,5) [0|0] \"\" B",
     "signal 'P' of message 'N' has the scale 0: no physical value encodes to it"),
    ("invalid-multiplexing", "BO_ 1 N: 8 A\n SG_ W M : 0|8@1+ (1,0) [0|0] \"\" B\n"
     " SG_ P m99999999999999999999 : 8|8@1+ (1,0) [0|0] \"\" B",
     "signal 'P' of message 'N' is selected by the multiplexer value 99999999999999999999, which does not fit in"
     " 64 bits"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P W 5-3;", "SG_MUL_VAL_ of signal 'P' of message 'N': the range 5-3"
     " ends before it starts"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P W 99999999999999999999-99999999999999999999;",
     "SG_MUL_VAL_ of signal 'P' of message 'N': the range 99999999999999999999-99999999999999999999 does not fit"
     " in 64 bits"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P W 0-70000;",
     "SG_MUL_VAL_ of signal 'P' of message 'N' selects more values than busdb keeps (the first 65536)"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P Q 1-1;",
     "SG_MUL_VAL_ of signal 'P' of message 'N' names 'Q', which is not a multiplexer (M)"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P W 1-1;\nSG_MUL_VAL_ 1 P W 2-2;",
     "SG_MUL_VAL_ of signal 'P' of message 'N' is the second for it; the last one holds"),
    ("invalid-multiplexing", MUX + "SG_MUL_VAL_ 1 P W 3;", "SG_MUL_VAL_: expected a range such as 8-8, found '3'"),
    ("unknown-message", MUX + "SG_MUL_VAL_ 7 P W 1-1;", "SG_MUL_VAL_ refers to message 7, which does not exist"),
    ("unknown-signal", MUX + "SG_MUL_VAL_ 1 T W 1-1;",
     "SG_MUL_VAL_ refers to signal 'T' of message 'N', which does not exist"),
    ("unknown-signal", MUX + "SG_MUL_VAL_ 1 P X 1-1;",
     "SG_MUL_VAL_ refers to signal 'X' of message 'N', which does not exist"),
    ("number-out-of-range", "BO_ 4294967552 N: 8 A",
     "BO_: the frame id 4294967552 does not fit in 32 bits; the reader reads it as 256"),
    ("number-out-of-range", "BO_ 1 N: 4294967304 A",
     "BO_: the length 4294967304 does not fit in 32 bits; the reader reads it as 8"),
    ("number-out-of-range", "BO_ 1 N: 8 A\n SG_ P : 4294967296|8@1+ (1,0) [0|0] \"\" B",
     "SG_: the start bit 4294967296 does not fit in 32 bits; the reader reads it as 0"),
    ("number-out-of-range", "SIG_GROUP_ 100 G -2147483649 : S;",
     "SIG_GROUP_: the group's number -2147483649 does not fit in 32 bits; the reader reads it as 2147483647"),
    ("number-out-of-range", 'CM_ SG_ 4294967396 S "x";',
     "CM_: the message id 4294967396 does not fit in 32 bits; the reader reads it as 100"),
    ("number-out-of-range", 'VAL_ -4294967196 S 0 "x" ;',
     "VAL_: the message id -4294967196 does not fit in 32 bits; the reader reads it as 100"),
    ("number-out-of-range", 'BA_ "Cycle" BO_ /* the id */ -4294967196 10;',
     "BA_: the message id -4294967196 does not fit in 32 bits; the reader reads it as 100"),
]


@pytest.mark.parametrize(("kind", "text", "message"), DBC_CASES, ids=[f"{k}:{m}" for k, _, m in DBC_CASES])
def test_each_dbc_check(kind: str, text: str, message: str) -> None:
    db = busdb.load_string(HEAD + text + "\n", format="dbc")
    assert db.diagnostics == []
    assert [(p.kind, p.message) for p in db.check()] == [(kind, message)]


# Text after HEAD (7 lines), the kind of its one problem, and the line and column of the statement
# behind it.
POSITIONS = [
    ("BO_ 1 N: 1 A\n SG_ P : 7|9@0+ (1,0) [0|0] \"\" B", "signal-outside-message", 9, 2),
    ("BO_ 100 N: 8 A", "duplicate-frame-id", 8, 1),
    ("BU_: C A", "duplicate-name", 8, 1),
    ('  CM_ BO_ 7 "x";', "unknown-message", 8, 3),
    ('BA_ "Cycle" BO_ 100 5000;', "invalid-attribute-value", 8, 1),
    ('BA_DEF_ BU_ "Level" FLOAT 0 1;\n\nBA_DEF_DEF_ "Level" 2;', "invalid-attribute-value", 10, 1),
    ('VAL_TABLE_ T 1 "a" ;\nVAL_ 100 T 0 "off" ;', "unknown-signal", 9, 1),
    ("BO_ 1 N: 8 A\n SG_ P : 0|16@1+ (1,0) [0|0] \"\" B\nSIG_VALTYPE_ 1 P : 1;", "invalid-signal", 10, 1),
    (MUX + "SG_MUL_VAL_ 1 P W 5-3;", "invalid-multiplexing", 12, 1),
    ('CM_ "multi\nline"; BO_TX_BU_ 7 : A;', "unknown-message", 9, 8),
    ("BO_ 1 N: 8 A\n SG_ P : 4294967296|8@1+ (1,0) [0|0] \"\" B", "number-out-of-range", 9, 2),
]


@pytest.mark.parametrize(("text", "kind", "line", "column"), POSITIONS, ids=[k for _, k, _, _ in POSITIONS])
def test_problems_point_at_their_statement(text: str, kind: str, line: int, column: int) -> None:
    db = busdb.load_string(HEAD + text + "\n", format="dbc")
    assert [(p.kind, p.line, p.column) for p in db.check()] == [(kind, line, column)]


@pytest.mark.parametrize(
    ("data", "encoding", "column"),
    [
        ("CM_ \"Größe\"; CM_ BO_ 7 \"x\";".encode("cp1252"), None, 14),  # the file's bytes, not the reader's
        ("CM_ \"Größe\"; CM_ BO_ 7 \"x\";".encode("utf-8"), None, 16),
        (b"\xef\xbb\xbfCM_ BO_ 7 \"x\";", None, 4),  # after the byte order mark
        ("CM_ \"ö\"; CM_ BO_ 7 \"x\";\r\n".encode("utf-16"), "utf-16", 21),
    ],
)
def test_columns_of_problems_count_the_files_bytes(data: bytes, encoding: str | None, column: int) -> None:
    db = busdb.load_string(data, format="dbc", encoding=encoding)
    assert [(p.kind, p.line, p.column) for p in db.check()] == [("unknown-message", 1, column)]


def test_problems_in_and_after_stretches_the_reader_skipped() -> None:
    # The reader skips from "junk" to the next BO_: the SG_ lines in between are no signals, and
    # the SG_MUL_VAL_ there (which it would pass over too) is still read.
    text = HEAD + """BO_ 1 N: 8 A
 SG_ W M : 0|8@1+ (1,0) [0|0] "" B
junk
 SG_ Lost : 8|8@1+ (1,0) [0|0] "" B
SG_MUL_VAL_ 1 Lost W 1-1;
BO_ 2 O: 1 A
 SG_ R : 0|9@1+ (1,0) [0|0] "" B
"""
    db = busdb.load_string(text, format="dbc")
    assert [d.message for d in db.diagnostics] == ["Unexpected token at top-level: junk"]
    assert [(p.kind, p.line, p.column) for p in db.check()] == [
        ("signal-outside-message", 14, 2),
        ("unknown-signal", 12, 1),
    ]


def test_ncf_problems_point_at_their_block() -> None:
    text = NCF_HEAD % {"length": "9", "signals": "A { size = 4 ; init_value = 0 ; offset = 6 ; }", "response_error": "X"}
    found = [(p.kind, p.line, p.column) for p in busdb.load_string(text, format="ncf").check()]
    assert found == [
        ("invalid-frame-length", 7, 5),
        ("duplicate-name", 11, 1),
        ("signal-overlap", 11, 1),
        ("unknown-signal", 16, 3),
    ]


def test_problems_name_their_object() -> None:
    db = busdb.load_string(HEAD + "BO_ 1 N: 1 A\n SG_ P : 0|9@1+ (1,0) [0|0] \"\" B\n", format="dbc")
    [problem] = db.check()
    assert problem.subject is db.message("N").signal("P")
    assert str(problem) == "[signal-outside-message] signal 'P' (0|9) does not fit in the 1 bytes of message 'N'"


def test_signals_of_different_multiplexer_values_do_not_overlap() -> None:
    text = HEAD + """BO_ 1 N: 2 A
 SG_ Switch M : 0|4@1+ (1,0) [0|0] "" B
 SG_ P m0 : 4|8@1+ (1,0) [0|0] "" B
 SG_ Q m1 : 4|12@1+ (1,0) [0|0] "" B
 SG_ R m1 : 8|4@1+ (1,0) [0|0] "" B
"""
    problems = busdb.load_string(text, format="dbc").check()
    assert [p.message for p in problems] == ["signals 'Q' and 'R' of message 'N' share bit 8"]


@pytest.mark.parametrize("path", [VEHICLE_DBC, BODY_NODE_NCF])
def test_correct_files_give_no_problem(path: object) -> None:
    assert busdb.load_file(path).check() == []  # type: ignore[arg-type]


def test_correct_texts_give_no_problem() -> None:
    assert busdb.load_string(HEAD, format="dbc").check() == []
    assert busdb.load_string(WORLD_DBC, format="dbc").check() == []
    assert busdb.load_string(WORLD_NCF, format="ncf").check() == []


NCF_HEAD = """node_capability_file ;
LIN_language_version = "2.1" ;
node N {
  general { LIN_protocol_version = "2.1" ; supplier = 1 ; function = 2 ; variant = 3 ; bitrate = 19.2 kbps ; }
  diagnostic { NAD = 1 ; }
  frames {
    publish F {
      length = %(length)s ;
      signals {
        A { size = 8 ; init_value = 0 ; offset = 0 ; E ; }
%(signals)s
      }
    }
  }
  encoding { E { logical_value, 0, "off" ; } }
  status_management { response_error = %(response_error)s ; }
}
"""

NCF_CASES = [
    ("undefined-encoding", {"signals": "B { size = 8 ; init_value = 0 ; offset = 8 ; G ; }"},
     "signal 'B' of frame 'F' of node 'N' uses the encoding 'G', which node 'N' does not define"),
    ("signal-outside-frame", {"signals": "B { size = 8 ; init_value = 0 ; offset = 12 ; }"},
     "signal 'B' of frame 'F' of node 'N' (offset 12, 8 bits) does not fit in its 2 bytes"),
    ("signal-overlap", {"signals": "B { size = 4 ; init_value = 0 ; offset = 6 ; }"},
     "signals 'A' and 'B' of frame 'F' of node 'N' share bit 6"),
    ("invalid-frame-length", {"length": "9"}, "frame 'F' of node 'N' has 9 bytes, not 1 to 8"),
    ("invalid-signal-size", {"signals": "B { size = 17 ; init_value = 0 ; offset = 8 ; }", "length": "4"},
     "signal 'B' of frame 'F' of node 'N' has 17 bits, not 1 to 16"),
    ("invalid-init-value", {"signals": "B { size = 2 ; init_value = 4 ; offset = 8 ; }"},
     "signal 'B' of frame 'F' of node 'N' has the initial value 4, which does not fit in 2 bits"),
    ("invalid-init-value", {"signals": "B { size = 8 ; init_value = { 1, 2 } ; offset = 8 ; }"},
     "signal 'B' of frame 'F' of node 'N' has the initial value [1, 2], not 1 byte values"),
    ("duplicate-name", {"signals": "A { size = 8 ; init_value = 0 ; offset = 8 ; }"},
     "frame 'F' of node 'N' has two signals named 'A'"),
    ("unknown-signal", {"response_error": "Missing"},
     "the status management of node 'N' names the signal 'Missing', which no frame carries"),
]


@pytest.mark.parametrize(("kind", "parts", "message"), NCF_CASES, ids=[f"{k}:{m}" for k, _, m in NCF_CASES])
def test_each_ncf_check(kind: str, parts: dict[str, str], message: str) -> None:
    text = NCF_HEAD % ({"length": "2", "signals": "", "response_error": "A"} | parts)
    ncf = busdb.load_string(text, format="ncf")
    assert ncf.diagnostics == []
    assert [(p.kind, p.message) for p in ncf.check()] == [(kind, message)]


def test_clean_ncf_text_gives_no_problem() -> None:
    text = NCF_HEAD % {"length": "2", "signals": "", "response_error": "A"}
    assert busdb.load_string(text, format="ncf").check() == []


@pytest.mark.parametrize(
    ("order", "start", "length", "frame_bytes", "mask", "inside"),
    [
        ("big", 7, 16, 8, 0xFFFF, True),
        ("big", 0, 9, 2, 0xFF01, True),
        ("big", 4, 3, 1, 0x1C, True),
        ("big", 7, 9, 1, 0xFF, False),
        ("big", 23, 2**31, 4, 0xFFFF0000, False),  # any length costs the same
        ("little", 60, 8, 8, 0xF << 60, False),
        ("little", 3, 2, 1, 0x18, True),
        ("little", 0, 0, 8, 0, False),
    ],
)
def test_signal_bits(order: str, start: int, length: int, frame_bytes: int, mask: int, inside: bool) -> None:
    bits = big_endian_bits if order == "big" else little_endian_bits
    assert bits(start, length, frame_bytes) == (mask, inside)


@pytest.mark.parametrize(
    "text",
    [
        "CM_" + " " * 100_000 + "BO_",
        "BA_ " + '"x" ' * 20_000,
        "VAL_ /*" + "x" * 100_000,
        "x " * 50_000 + "\nSG_MUL_VAL_ 1 a b " + "1-1, " * 20_000,
        ("junk " + "SG_ " * 1000 + "\n") * 50,
        "BO_ 1 M: 8 A\n" + " SG_ S m1 : 0|8@1+ (1,0) [0|0] \"\" A\n" * 2000 + "SG_MUL_VAL_ 1 S S 0-4000000000;\n" * 50,
    ],
    ids=["blanks", "strings", "open comment", "many ranges", "skipped lines", "huge ranges"],
)
def test_hostile_texts_are_checked(text: str) -> None:
    db = busdb.load_string(text, format="dbc")
    assert isinstance(db.check(), list)
    for message in db.messages:
        assert all(len(signal.multiplexer_ids or ()) <= 65536 for signal in message.signals)
