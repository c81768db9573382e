"""Bytes that are not UTF-8 parse fine and fail only the reads that decode them."""

import pytest

from tamsil import Comment, DbcParser

# (content, record, attribute holding the bad bytes, attributes that still read,
#  records whose text contains the bad record's text)
CASES = [
    (
        b'CM_ BO_ 100 "Gr\xe4d";',
        lambda f: f.comments[0],
        "comment",
        {"id": 100, "type": Comment.Type.Message, "name": ""},
        [],
    ),
    (
        b'BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] "\xb0C" B\n',
        lambda f: f.messages[0].signals[0],
        "unit",
        {"name": "S", "size": 8, "receivers": ["B"]},
        [lambda f: f.messages[0]],
    ),
    (
        b'VAL_TABLE_ T 1 "\xe4" ;',
        lambda f: f.value_tables[0].descriptions[0],
        "description",
        {"value": 1.0},
        [lambda f: f.value_tables[0]],
    ),
    (
        b'BA_DEF_ "A" ENUM "ok","\xe4";',
        lambda f: f.attribute_definitions[0],
        "enum_values",
        {"name": "A", "value_type": "ENUM"},
        [],
    ),
    (
        b'BA_ "A" EV_ V "\xff";',
        lambda f: f.attribute_values[0],
        "value",
        {"name": "A", "object_name": "V"},
        [],
    ),
    (
        b'VERSION "\xe4"\nBU_: A\n',
        lambda f: f,
        "version",
        {"filename": "test.dbc", "nodes": ["A"]},
        [],
    ),
]
IDS = ["comment", "signal-unit", "description", "enum-values", "attribute-value", "version"]


@pytest.mark.parametrize("content, get, bad, readable, containers", CASES, ids=IDS)
def test_only_reads_of_the_bad_bytes_fail(parse, content, get, bad, readable, containers):
    dbc, diagnostics = parse(content)
    assert diagnostics == []
    record = get(dbc)
    for read in (lambda: getattr(record, bad), lambda: repr(record), lambda: str(record)):
        with pytest.raises(UnicodeDecodeError):
            read()
    for name, value in readable.items():
        assert getattr(record, name) == value
    for container in containers:
        with pytest.raises(UnicodeDecodeError):
            repr(container(dbc))
    if record is not dbc:
        # The file's text shows only its name, version, nodes and message count.
        assert repr(dbc).startswith("DbcFile(filename='test.dbc'")


def test_file_name_that_is_not_utf8():
    parser = DbcParser(b"\xe4.dbc", '"x')
    dbc = parser.parse()
    diagnostic = parser.get_diagnostics()[-1]
    for read in (lambda: dbc.filename, lambda: repr(dbc), lambda: diagnostic.file, lambda: str(diagnostic)):
        with pytest.raises(UnicodeDecodeError):
            read()
    assert (dbc.version, dbc.messages) == ("", [])
    assert (diagnostic.line, diagnostic.column, diagnostic.message) == (1, 1, "Unterminated string literal")
