"""The one-line texts of the records: __repr__ and __str__."""

import pytest

from tamsil import (
    AttributeDefinition,
    AttributeValue,
    Comment,
    DbcFile,
    DbcParser,
    EnvironmentVariable,
    Message,
    MessageTransmitter,
    Signal,
    SignalExtendedValueType,
    SignalGroup,
    ValueDescription,
    ValueTable,
)

DEFAULT_TEXTS = [
    (ValueDescription, "ValueDescription(value=0, description='')"),
    (ValueTable, "ValueTable(name='', descriptions=[])"),
    (
        Signal,
        "Signal(name='', multiplexer_indicator='', start_bit=0, size=0, byte_order=0, sign='+', factor=1, "
        "offset=0, minimum=0, maximum=0, unit='', receivers=[])",
    ),
    (Message, "Message(id=0, name='', size=0, transmitter='', signals=[])"),
    (Comment, "Comment(type=<Type.Generic: 4>, id=0, name='', comment='')"),
    (
        AttributeDefinition,
        "AttributeDefinition(object_type=<ObjectType.None: 7>, name='', value_type='', enum_values=[], "
        "min=0, max=0, default_value='')",
    ),
    (
        AttributeValue,
        "AttributeValue(name='', object_type=<ObjectType.None: 7>, object_name='', message_id=0, "
        "second_object_name='', value='')",
    ),
    (
        EnvironmentVariable,
        "EnvironmentVariable(name='', type=0, min=0, max=0, unit='', initial_value=0, id=0, access_nodes=[])",
    ),
    (SignalGroup, "SignalGroup(message_id=0, name='', value=0, signals=[])"),
    (SignalExtendedValueType, "SignalExtendedValueType(message_id=0, signal_name='', value_type=0)"),
    (MessageTransmitter, "MessageTransmitter(message_id=0, transmitters=[])"),
    (DbcFile, "DbcFile(filename='', version='', nodes=[], messages_count=0)"),
]


@pytest.mark.parametrize("cls, text", DEFAULT_TEXTS, ids=[cls.__name__ for cls, _ in DEFAULT_TEXTS])
def test_default_record_text(cls, text):
    record = cls()
    assert repr(record) == text
    assert str(record) == text


SPEED = (
    "Signal(name='Speed', multiplexer_indicator='', start_bit=0, size=16, byte_order=1, sign='+', factor=0.01, "
    "offset=0, minimum=0, maximum=655.35, unit='km/h', receivers=['ABS', 'ECU2'])"
)
TEMP = (
    "Signal(name='Temp', multiplexer_indicator='m1', start_bit=16, size=8, byte_order=1, sign='-', factor=1, "
    "offset=-40, minimum=-40, maximum=215, unit='degC', receivers=['ECU2'])"
)

# One record of each class from the sample file, with its text.
SAMPLE_TEXTS = [
    (lambda f: f, "DbcFile(filename='sample.dbc', version='1.0', nodes=['ECU1', 'ECU2'], messages_count=1)"),
    (lambda f: f.value_tables[0].descriptions[1], "ValueDescription(value=1, description='R')"),
    (
        lambda f: f.value_tables[0],
        "ValueTable(name='Gear', descriptions=[ValueDescription(value=0, description='P'), "
        "ValueDescription(value=1, description='R')])",
    ),
    (lambda f: f.messages[0].signals[0], SPEED),
    (lambda f: f.messages[0], f"Message(id=100, name='Engine', size=8, transmitter='ECU1', signals=[{SPEED}, {TEMP}])"),
    (lambda f: f.comments[0], "Comment(type=<Type.Signal: 2>, id=100, name='Speed', comment='it's fast')"),
    (
        lambda f: f.attribute_definitions[0],
        "AttributeDefinition(object_type=<ObjectType.Message: 1>, name='Period', value_type='INT', enum_values=[], "
        "min=0, max=65535, default_value='100')",
    ),
    (
        lambda f: f.attribute_definitions[1],
        "AttributeDefinition(object_type=<ObjectType.Signal: 2>, name='Kind', value_type='ENUM', "
        "enum_values=['A', 'B'], min=0, max=0, default_value='')",
    ),
    (
        lambda f: f.attribute_values[0],
        "AttributeValue(name='Period', object_type=<ObjectType.Message: 1>, object_name='', message_id=100, "
        "second_object_name='', value='50')",
    ),
    (
        lambda f: f.environment_variables[0],
        "EnvironmentVariable(name='Var1', type=0, min=0, max=100, unit='km/h', initial_value=20, id=7, "
        "access_nodes=['ECU1', 'ECU2'])",
    ),
    (lambda f: f.signal_groups[0], "SignalGroup(message_id=100, name='Grp', value=1, signals=['Speed', 'Temp'])"),
    (
        lambda f: f.signal_extended_value_types[0],
        "SignalExtendedValueType(message_id=100, signal_name='Speed', value_type=1)",
    ),
    (lambda f: f.message_transmitters[0], "MessageTransmitter(message_id=100, transmitters=['ECU1', 'ECU2'])"),
]
SAMPLE_IDS = [
    "DbcFile",
    "ValueDescription",
    "ValueTable",
    "Signal",
    "Message",
    "Comment",
    "AttributeDefinition",
    "AttributeDefinition-enum",
    "AttributeValue",
    "EnvironmentVariable",
    "SignalGroup",
    "SignalExtendedValueType",
    "MessageTransmitter",
]


@pytest.mark.parametrize("get, text", SAMPLE_TEXTS, ids=SAMPLE_IDS)
def test_parsed_record_text(sample, get, text):
    record = get(sample)
    assert repr(record) == text
    assert str(record) == text


def records_of(dbc):
    """Every record reachable from the file, the file included."""
    yield dbc
    for table in dbc.value_tables:
        yield table
        yield from table.descriptions
    for message in dbc.messages:
        yield message
        yield from message.signals
    for name in (
        "comments",
        "attribute_definitions",
        "attribute_values",
        "environment_variables",
        "signal_groups",
        "signal_extended_value_types",
        "message_transmitters",
    ):
        yield from getattr(dbc, name)


def test_str_equals_repr_for_every_parsed_record(sample):
    records = list(records_of(sample))
    assert len(records) == 15
    for record in records:
        assert str(record) == repr(record)


def test_diagnostic_text():
    parser = DbcParser("t.dbc", '"x')
    parser.parse()
    diagnostic = parser.get_diagnostics()[-1]
    text = (
        "Diagnostic(severity=<Severity.Error: 0>, file='t.dbc', line=1, column=1, "
        "message='Unterminated string literal')"
    )
    assert repr(diagnostic) == text
    assert str(diagnostic) == text


def test_diagnostic_text_keeps_quotes_in_the_message_raw(parse):
    _, diagnostics = parse("BU_ ;\n", "a'b.dbc")
    assert [repr(d) for d in diagnostics] == [
        "Diagnostic(severity=<Severity.Error: 0>, file='a'b.dbc', line=1, column=5, "
        "message='Expected ':' after BU_ (got ';')')"
    ]


@pytest.mark.parametrize(
    "literal, text",
    [
        ("1.0", "1"),
        ("0.5", "0.5"),
        ("0.1", "0.1"),
        ("-40.0", "-40"),
        ("655.35", "655.35"),
        ("0.001", "0.001"),
        ("0.0001", "0.0001"),
        ("0.00001", "1e-05"),
        ("0.000123456789", "0.000123457"),
        ("100000.0", "100000"),
        ("999999.4", "999999"),
        ("999999.5", "1e+06"),
        ("1000000.0", "1e+06"),
        ("1234567.0", "1.23457e+06"),
        ("123456.7", "123457"),
        ("1.5e300", "1.5e+300"),
        ("-2.5e-300", "-2.5e-300"),
        ("-0.0", "-0"),
        ("3", "3"),
    ],
)
def test_float_format(parse, literal, text):
    dbc, _ = parse(f'VAL_TABLE_ T {literal} "" ;')
    description = dbc.value_tables[0].descriptions[0]
    assert description.value == float(literal)
    assert repr(description) == f"ValueDescription(value={text}, description='')"


def test_strings_are_written_raw(parse):
    # Escapes stay as written, and quotes and line breaks are not escaped again.
    dbc, _ = parse(b'CM_ BU_ N "say \\"hi\\", it\'s\nnext\\\\";\nBU_: A\n')
    comment = r'say \"hi\", it' + "'s\n" + r"next\\"
    assert dbc.comments[0].comment == comment
    assert repr(dbc.comments[0]) == f"Comment(type=<Type.Node: 0>, id=0, name='N', comment='{comment}')"


def test_message_text_nests_every_signal_and_file_text_only_counts_messages(parse):
    dbc, _ = parse(
        b'VERSION "v"\nBU_: A\nBO_ 1 One: 1 A\n SG_ S : 0|1@1+ (1,0) [0|1] "" A\n SG_ T : 1|1@1+ (1,0) [0|1] "" A\n'
        b"BO_ 2 Two: 2 A\nBO_ 3 Three: 3 A\n"
    )
    assert repr(dbc) == "DbcFile(filename='test.dbc', version='v', nodes=['A'], messages_count=3)"
    assert repr(dbc.messages[2]) == "Message(id=3, name='Three', size=3, transmitter='A', signals=[])"
    signals = ", ".join(repr(signal) for signal in dbc.messages[0].signals)
    assert repr(dbc.messages[0]) == f"Message(id=1, name='One', size=1, transmitter='A', signals=[{signals}])"
    assert signals.count("Signal(") == 2
