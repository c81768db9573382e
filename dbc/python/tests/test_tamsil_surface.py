"""The Python surface of tamsil: classes, constructors, attributes and lists."""

import gc
import pathlib
import weakref

import pytest

import tamsil
from tamsil import (
    AttributeDefinition,
    AttributeValue,
    Comment,
    DbcFile,
    DbcParser,
    Diagnostic,
    EnvironmentVariable,
    Message,
    MessageTransmitter,
    Signal,
    SignalExtendedValueType,
    SignalGroup,
    ValueDescription,
    ValueTable,
)

# Every record class with its attributes in declaration order.
ATTRIBUTES = {
    Diagnostic: ("severity", "file", "line", "column", "message"),
    ValueDescription: ("value", "description"),
    ValueTable: ("name", "descriptions"),
    Signal: (
        "name",
        "multiplexer_indicator",
        "start_bit",
        "size",
        "byte_order",
        "sign",
        "factor",
        "offset",
        "minimum",
        "maximum",
        "unit",
        "receivers",
    ),
    Message: ("id", "name", "size", "transmitter", "signals"),
    Comment: ("type", "id", "name", "comment"),
    AttributeDefinition: ("object_type", "name", "value_type", "enum_values", "min", "max", "default_value"),
    AttributeValue: ("name", "object_type", "object_name", "message_id", "second_object_name", "value"),
    EnvironmentVariable: ("name", "type", "min", "max", "unit", "initial_value", "id", "access_nodes"),
    SignalGroup: ("message_id", "name", "value", "signals"),
    SignalExtendedValueType: ("message_id", "signal_name", "value_type"),
    MessageTransmitter: ("message_id", "transmitters"),
    DbcFile: (
        "filename",
        "version",
        "new_symbols",
        "nodes",
        "value_tables",
        "messages",
        "comments",
        "attribute_definitions",
        "attribute_values",
        "environment_variables",
        "signal_groups",
        "signal_extended_value_types",
        "message_transmitters",
    ),
}

# The enumeration nested in a class, and the members it exports onto it.
OBJECT_TYPES = ("Node", "Message", "Signal", "EnvVar", "NodeSignalRel", "NodeEvRel", "NodeBoRel", "None")
NESTED = {
    Diagnostic: ("Severity", ("Error", "Warning", "Info")),
    Comment: ("Type", ("Node", "Message", "Signal", "EnvVar", "Generic")),
    AttributeDefinition: ("ObjectType", OBJECT_TYPES),
    AttributeValue: ("ObjectType", OBJECT_TYPES),
}

RECORDS = [cls for cls in ATTRIBUTES if cls is not Diagnostic]

NONE_DEF = getattr(AttributeDefinition.ObjectType, "None")
NONE_VAL = getattr(AttributeValue.ObjectType, "None")

DEFAULTS = {
    ValueDescription: {"value": 0.0, "description": ""},
    ValueTable: {"name": "", "descriptions": []},
    Signal: {
        "name": "",
        "multiplexer_indicator": "",
        "start_bit": 0,
        "size": 0,
        "byte_order": 0,
        "sign": "+",
        "factor": 1.0,
        "offset": 0.0,
        "minimum": 0.0,
        "maximum": 0.0,
        "unit": "",
        "receivers": [],
    },
    Message: {"id": 0, "name": "", "size": 0, "transmitter": "", "signals": []},
    Comment: {"type": Comment.Type.Generic, "id": 0, "name": "", "comment": ""},
    AttributeDefinition: {
        "object_type": NONE_DEF,
        "name": "",
        "value_type": "",
        "enum_values": [],
        "min": 0.0,
        "max": 0.0,
        "default_value": "",
    },
    AttributeValue: {
        "name": "",
        "object_type": NONE_VAL,
        "object_name": "",
        "message_id": 0,
        "second_object_name": "",
        "value": "",
    },
    EnvironmentVariable: {
        "name": "",
        "type": 0,
        "min": 0.0,
        "max": 0.0,
        "unit": "",
        "initial_value": 0.0,
        "id": 0,
        "access_nodes": [],
    },
    SignalGroup: {"message_id": 0, "name": "", "value": 0, "signals": []},
    SignalExtendedValueType: {"message_id": 0, "signal_name": "", "value_type": 0},
    MessageTransmitter: {"message_id": 0, "transmitters": []},
    DbcFile: {name: "" if name in ("filename", "version") else [] for name in ATTRIBUTES[DbcFile]},
}


def unterminated_diagnostic():
    """A Diagnostic without depending on any grammar rule: the lexer reports it."""
    parser = DbcParser("t.dbc", '"x')
    parser.parse()
    return parser.get_diagnostics()[-1]


# --- module ---------------------------------------------------------------


def test_module_docstring_and_classes_in_registration_order():
    assert tamsil.__doc__ == "C++ DBC Parser extension for Python"
    public = [name for name in vars(tamsil) if not name.startswith("_")]
    assert public == [cls.__name__ for cls in ATTRIBUTES] + ["DbcParser"]


def test_enumerations_live_only_inside_their_records():
    for name in ("Severity", "Type", "ObjectType", "Error", "Generic", "NodeBoRel"):
        assert not hasattr(tamsil, name)


def test_module_refuses_subinterpreters():
    from concurrent import interpreters

    interp = interpreters.create()
    try:
        with pytest.raises(interpreters.ExecutionFailed, match="ImportError"):
            interp.exec("import tamsil")
    finally:
        interp.close()


# --- classes and attributes -----------------------------------------------


@pytest.mark.parametrize("cls", ATTRIBUTES, ids=lambda cls: cls.__name__)
def test_class_has_exactly_its_attributes_in_order(cls):
    enum_name, members = NESTED.get(cls, (None, ()))
    public = [name for name in vars(cls) if not name.startswith("_")]
    expected = set(ATTRIBUTES[cls]) | set(members) | ({enum_name} if enum_name else set())
    assert set(public) == expected
    assert [name for name in public if name in ATTRIBUTES[cls]] == list(ATTRIBUTES[cls])


def test_dbc_file_hides_bit_timing(parse):
    dbc, _ = parse("BS_: 500000 : 1, 2")
    for name in ("baudrate", "btr1", "btr2"):
        assert not hasattr(dbc, name)


def test_parser_class_has_only_its_three_methods_and_no_text_of_its_own():
    assert sorted(name for name in vars(DbcParser) if not name.startswith("_")) == [
        "get_diagnostics",
        "parse",
        "set_trace",
    ]
    assert "__repr__" not in vars(DbcParser) and "__str__" not in vars(DbcParser)
    assert repr(DbcParser()).startswith("<tamsil.DbcParser object at ")


@pytest.mark.parametrize("cls", RECORDS, ids=lambda cls: cls.__name__)
def test_default_constructor_gives_the_defaults(cls):
    record = cls()
    for name, expected in DEFAULTS[cls].items():
        value = getattr(record, name)
        assert type(value) is type(expected), name
        assert value == expected, name


def test_diagnostic_has_no_constructor():
    with pytest.raises(TypeError):
        Diagnostic()


@pytest.mark.parametrize("cls", ATTRIBUTES, ids=lambda cls: cls.__name__)
def test_attributes_are_read_only(cls):
    record = unterminated_diagnostic() if cls is Diagnostic else cls()
    for name in ATTRIBUTES[cls]:
        before = getattr(record, name)
        with pytest.raises(AttributeError):
            setattr(record, name, before)
    with pytest.raises(AttributeError):
        record.extra = 1


def test_records_cannot_be_pickled(run_python):
    # In a fresh interpreter: a pickling attempt leaves __slotnames__ cached on the class.
    script = f"""
import pickle, tamsil
parser = tamsil.DbcParser("t.dbc", '"x')
parser.parse()
records = parser.get_diagnostics()[-1:] + [getattr(tamsil, name)() for name in {[cls.__name__ for cls in RECORDS]!r}]
for record in records:
    try:
        pickle.dumps(record)
    except TypeError:
        print(type(record).__name__)
"""
    result = run_python(script)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == [cls.__name__ for cls in ATTRIBUTES]


def test_numbers_cross_unchanged(parse):
    dbc, _ = parse("BO_ 4294967295 M: -1 A\n SG_ S : -3|8@0- (1,0) [0|1] \"\" B\n")
    message = dbc.messages[0]
    assert (message.id, message.size) == (4294967295, -1)
    signal = message.signals[0]
    assert (signal.start_bit, signal.byte_order, signal.sign) == (-3, 0, "-")


# --- DbcParser ------------------------------------------------------------

# An unterminated string: the lexer's report shows that the content was read.
CONTENT = '"x'


@pytest.mark.parametrize(
    "args, kwargs, filename",
    [
        ((), {"content": CONTENT}, ""),
        (("net.dbc", CONTENT), {}, "net.dbc"),
        ((), {"filename": "net.dbc", "content": CONTENT}, "net.dbc"),
        (("net.dbc",), {"content": CONTENT}, "net.dbc"),
        ((b"net.dbc", CONTENT.encode()), {}, "net.dbc"),
        ((bytearray(b"net.dbc"), bytearray(CONTENT.encode())), {}, "net.dbc"),
        (("n\u00e4t.dbc", CONTENT), {}, "n\u00e4t.dbc"),
    ],
    ids=["content-only", "positional", "keywords", "mixed", "bytes", "bytearray", "non-ascii-name"],
)
def test_constructor_forms(args, kwargs, filename):
    # The content is parsed and the file, which does not exist, is never opened.
    parser = DbcParser(*args, **kwargs)
    dbc = parser.parse()
    last = parser.get_diagnostics()[-1]
    assert (dbc.filename, last.file, last.message) == (filename, filename, "Unterminated string literal")


def test_no_arguments_parse_empty_text():
    parser = DbcParser()
    dbc = parser.parse()
    assert repr(dbc) == "DbcFile(filename='', version='', nodes=[], messages_count=0)"
    assert all(getattr(dbc, name) == [] for name in ATTRIBUTES[DbcFile][2:])
    assert parser.get_diagnostics() == []


def test_reads_the_named_file_as_bytes(tmp_path):
    path = tmp_path / "net.dbc"
    path.write_bytes(b'BU_: A\r\n "\xe4')
    parser = DbcParser(str(path))
    dbc = parser.parse()
    last = parser.get_diagnostics()[-1]
    assert (dbc.filename, last.line, last.column, last.message) == (str(path), 2, 2, "Unterminated string literal")


def test_missing_file_raises_runtime_error_with_the_name_unchanged(tmp_path):
    name = str(tmp_path / "gr\u00f6\u00dfe" / ".." / "missing.dbc")
    with pytest.raises(RuntimeError) as error:
        DbcParser(name)
    assert str(error.value) == "Cannot open file " + name


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((pathlib.Path("net.dbc"),), {}),
        ((1,), {}),
        (("net.dbc", 1), {}),
        ((), {"content": None}),
        ((), {"file": "net.dbc"}),
        (("a", "b", "c"), {}),
    ],
    ids=["path", "int-filename", "int-content", "none-content", "unknown-keyword", "three-arguments"],
)
def test_constructor_refuses_wrong_arguments(args, kwargs):
    with pytest.raises(TypeError):
        DbcParser(*args, **kwargs)


@pytest.mark.parametrize("keyword", ["enabled", "arg0", "trace"])
def test_set_trace_takes_its_flag_by_position_only(keyword):
    parser = DbcParser()
    with pytest.raises(TypeError):
        parser.set_trace(**{keyword: True})
    assert parser.set_trace(True) is None


def test_parse_result_outlives_the_parser():
    parser = DbcParser("a.dbc", "BU_: A B")
    dbc = parser.parse()
    del parser
    gc.collect()
    assert repr(dbc).startswith("DbcFile(filename='a.dbc'")


def test_second_parse_returns_only_the_file_name():
    parser = DbcParser("a.dbc", "BU_: A B")
    parser.parse()
    again = parser.parse()
    assert (again.filename, again.nodes) == ("a.dbc", [])


def test_diagnostics_are_empty_before_parse_even_after_a_lexer_report():
    parser = DbcParser("t.dbc", '"x')
    assert parser.get_diagnostics() == []
    parser.parse()
    last = parser.get_diagnostics()[-1]
    assert (last.severity, last.file, last.line, last.column, last.message) == (
        Diagnostic.Severity.Error,
        "t.dbc",
        1,
        1,
        "Unterminated string literal",
    )


def test_get_diagnostics_returns_a_new_list_of_copies():
    parser = DbcParser("t.dbc", 'VERSION 12 "x')
    parser.parse()
    first = parser.get_diagnostics()
    messages = [d.message for d in first]
    assert messages == [
        "Expected version string after VERSION",
        "Unexpected token at top-level: 12",
        "Unterminated string literal",
    ]
    assert parser.get_diagnostics() is not first
    first.clear()
    assert len(parser.get_diagnostics()) == 3
    # A later parse replaces the parser's list but not one already returned.
    kept = parser.get_diagnostics()
    parser.parse()
    assert [d.message for d in parser.get_diagnostics()] == ["Unterminated string literal"]
    assert [d.message for d in kept] == messages
    del parser
    gc.collect()
    assert kept[0].file == "t.dbc"


# --- lists ----------------------------------------------------------------

LIST_ATTRIBUTES = [
    (lambda dbc: dbc, "nodes"),
    (lambda dbc: dbc, "messages"),
    (lambda dbc: dbc, "value_tables"),
    (lambda dbc: dbc.messages[0], "signals"),
    (lambda dbc: dbc.messages[0].signals[0], "receivers"),
    (lambda dbc: dbc.value_tables[0], "descriptions"),
    (lambda dbc: dbc.attribute_definitions[1], "enum_values"),
    (lambda dbc: dbc.environment_variables[0], "access_nodes"),
    (lambda dbc: dbc.signal_groups[0], "signals"),
    (lambda dbc: dbc.message_transmitters[0], "transmitters"),
]


@pytest.mark.parametrize("owner, name", LIST_ATTRIBUTES, ids=[name for _, name in LIST_ATTRIBUTES])
def test_list_is_rebuilt_on_every_read(sample, owner, name):
    record = owner(sample)
    first = getattr(record, name)
    assert first, "the sample fills every list used here"
    assert getattr(record, name) is not first
    length = len(first)
    first.append("added")
    first.pop(0)
    assert len(getattr(record, name)) == length


def test_empty_list_of_a_default_record_is_rebuilt_too():
    dbc = DbcFile()
    dbc.messages.append(Message())
    dbc.nodes.append("x")
    assert (dbc.messages, dbc.nodes) == ([], [])


def test_record_elements_keep_their_parent_alive(parse):
    dbc, _ = parse(b'BO_ 1 M: 8 A\n SG_ S1 : 0|8@1+ (1,0) [0|1] "" B\n SG_ S2 : 8|8@1- (2,0) [0|9] "V" C,D\n')
    alive = weakref.ref(dbc)
    message = dbc.messages[0]
    del dbc
    gc.collect()
    assert alive() is not None
    signal = message.signals[1]
    del message
    gc.collect()
    # The signal refers into the message, which refers into the file.
    assert alive() is not None
    assert (signal.name, signal.sign, signal.factor, signal.unit, signal.receivers) == ("S2", "-", 2.0, "V", ["C", "D"])
    del signal
    gc.collect()
    assert alive() is None
