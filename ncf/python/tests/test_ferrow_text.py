"""The one-line texts of the records: raw text between fixed quotes, ints,
reals as the C++ streams write them, and "Python form" fields as Python's
repr() of the attribute value."""

import pytest

import ferrow
from ncf_samples import RECORD_PATHS, SAMPLE, dig, file_text, node_text, parse


def signal(properties):
    return f"frames {{ publish F {{ length = 1; signals {{ S {{ {properties} }} }} }} }}"


def general(bitrate="19.2 kbps", supplier="0x7FFF", function="-2"):
    return (
        f'general {{ LIN_protocol_version = "2.1"; supplier = {supplier}; function = {function}; variant = 3;'
        f" bitrate = {bitrate}; }}"
    )


def encoding(value):
    return f"encoding {{ E {{ {value}; }} }}"


PHYSICAL = "encodings.0.values.0.physical_range"
LOGICAL = "encodings.0.values.0.logical_value"

# (sections of one node, path from the node, text). The text is Latin-1, as a
# file in that code page would be.
TEXTS = {
    "init-scalar": (
        {"frames": signal("size = 8; init_value = 3; offset = 0;")},
        "frames.0.signals.0.properties.init_value",
        "NcfInitValue(is_array=False, scalar=3, array_values=[])",
    ),
    "init-array": (
        {"frames": signal("size = 16; init_value = { 0, 255 }; offset = 0;")},
        "frames.0.signals.0.properties.init_value",
        "NcfInitValue(is_array=True, scalar=0, array_values=[0, 255])",
    ),
    "bitrate-automatic": (
        {"general": general("automatic min 1 kbps max 20 kbps")},
        "general.bitrate",
        "NcfBitrateDefinition(type='automatic', min_br=1.0, max_br=20.0, rates=[], fixed_rate=None)",
    ),
    "bitrate-select": (
        {"general": general("select { 9.6 kbps, 19.2 kbps }")},
        "general.bitrate",
        "NcfBitrateDefinition(type='select', min_br=None, max_br=None, rates=[9.6, 19.2], fixed_rate=None)",
    ),
    "bitrate-fixed": (
        {"general": general("20 kbps")},
        "general.bitrate",
        "NcfBitrateDefinition(type='fixed', min_br=None, max_br=None, rates=[], fixed_rate=20.0)",
    ),
    "general": (
        {"general": general()},
        "general",
        "NcfGeneralDef(protocol_version='2.1', supplier_id=32767, function_id=-2, variant_id=3)",
    ),
    "diagnostic-single-nad": (
        {"diagnostic": "diagnostic { NAD = 2; }"},
        "diagnostic",
        "NcfDiagnosticDef(nad_lhs=2, nad_rhs=None)",
    ),
    "diagnostic-nad-range": (
        {"diagnostic": "diagnostic { NAD = 5 to 10; }"},
        "diagnostic",
        "NcfDiagnosticDef(nad_lhs=5, nad_rhs=10)",
    ),
    "signal-properties": (
        {"frames": signal("size = 8; offset = 0;")},
        "frames.0.signals.0.properties",
        "NcfSignalProperties(size=8, offset=0, encoding_name=None)",
    ),
    "signal-properties-encoding": (
        {"frames": signal("size = 8; offset = 0; Temp;")},
        "frames.0.signals.0.properties",
        "NcfSignalProperties(size=8, offset=0, encoding_name='Temp')",
    ),
    "signal": (
        {"frames": "frames { publish F { length = 1; signals { Speed { size = 8; offset = 0; } } } }"},
        "frames.0.signals.0",
        "NcfSignalDef(name='Speed', properties=NcfSignalProperties(size=8, offset=0, encoding_name=None))",
    ),
    "frame-properties": (
        {"frames": "frames { subscribe F { length = 2; min_period = 10 ms; } }"},
        "frames.0.properties",
        "NcfFrameProperties(length=2)",
    ),
    "frame": (
        {"frames": "frames { subscribe Cmd { length = 2; } }"},
        "frames.0",
        "NcfSingleFrame(kind='subscribe', name='Cmd')",
    ),
    "logical": (
        {"encoding": encoding('logical_value, 0, "off"')},
        LOGICAL,
        "NcfLogicalValue(signal_value=0, text_info='off')",
    ),
    "logical-no-text": (
        {"encoding": encoding("logical_value, -1")},
        LOGICAL,
        "NcfLogicalValue(signal_value=-1, text_info=None)",
    ),
    "logical-quote": (
        {"encoding": encoding('logical_value, 1, "it\'s"')},
        LOGICAL,
        "NcfLogicalValue(signal_value=1, text_info=\"it's\")",
    ),
    "logical-backslash": (
        {"encoding": encoding(r'logical_value, 1, "C:\temp"')},
        LOGICAL,
        r"NcfLogicalValue(signal_value=1, text_info='C:\\temp')",
    ),
    "logical-latin1": (
        {"encoding": encoding('logical_value, 1, "\xb0C"')},
        LOGICAL,
        "NcfLogicalValue(signal_value=1, text_info='\xb0C')",
    ),
    "physical": (
        {"encoding": encoding('physical_value, 0, 254, 0.5, 0, "km/h"')},
        PHYSICAL,
        "NcfPhysicalRange(min_value=0, max_value=254, scale=0.5, offset_val=0)",
    ),
    "physical-reals": (
        {"encoding": encoding("physical_value, -5, 5, 1.0, -40.0")},
        PHYSICAL,
        "NcfPhysicalRange(min_value=-5, max_value=5, scale=1, offset_val=-40)",
    ),
    "physical-exponents": (
        {"encoding": encoding("physical_value, 0, 1, 0.00001, 1234567")},
        PHYSICAL,
        "NcfPhysicalRange(min_value=0, max_value=1, scale=1e-05, offset_val=1.23457e+06)",
    ),
    "physical-six-digits": (
        {"encoding": encoding("physical_value, 0, 1, 0.0001, 100000")},
        PHYSICAL,
        "NcfPhysicalRange(min_value=0, max_value=1, scale=0.0001, offset_val=100000)",
    ),
    "encoding-value": ({"encoding": encoding("bcd_value")}, "encodings.0.values.0", "NcfEncodingValue(type='bcd')"),
    "encoding-entry": ({"encoding": encoding("ascii_value")}, "encodings.0", "NcfEncodingEntry(name='E')"),
    "status": (
        {"status": "status_management { response_error = Err; fault_state_signals = A, B; }"},
        "status",
        "NcfStatusManagement(response_error='Err')",
    ),
    "node": ({"name": "Door"}, "", "NcfNodeDef(name='Door')"),
    "node-quote": ({"name": '"O\'Brien"'}, "", "NcfNodeDef(name='O'Brien')"),
    "node-latin1": ({"name": '"\xe9"'}, "", "NcfNodeDef(name='\xe9')"),
}


@pytest.mark.parametrize(("sections", "path", "expected"), TEXTS.values(), ids=TEXTS.keys())
def test_record_text(sections, path, expected):
    file, diagnostics = parse(file_text(node_text(**sections)).encode("latin-1"))
    assert diagnostics == []
    assert repr(dig(file.nodes[0], path)) == expected


@pytest.mark.parametrize(
    ("content", "expected"),
    [
        (file_text(), "NcfFile(filename='a.ncf', language_version='2.1', nodes=[])"),
        (
            file_text(node_text("A"), node_text("B")),
            "NcfFile(filename='a.ncf', language_version='2.1', nodes=[NcfNodeDef(name='A'), NcfNodeDef(name='B')])",
        ),
    ],
    ids=["no-nodes", "two-nodes"],
)
def test_file_text(content, expected):
    assert repr(parse(content, "a.ncf")[0]) == expected


def test_file_text_keeps_a_quote_in_the_file_name_raw():
    assert repr(parse(file_text(), "it's.ncf")[0]).startswith("NcfFile(filename='it's.ncf', ")


def test_diagnostic_text():
    parser = ferrow.NcfParser("a.ncf", file_text() + ";")
    parser.parse()
    assert [repr(d) for d in parser.get_diagnostics()] == [
        "Diagnostic(severity=<Severity.Error: 0>, file='a.ncf', line=3, column=1,"
        " message='Unexpected token at top level: ';'')"
    ]


@pytest.mark.parametrize("path", RECORD_PATHS.values(), ids=RECORD_PATHS.keys())
def test_str_equals_repr(path):
    record = dig(parse(SAMPLE)[0], path)
    assert str(record) == repr(record)
    assert type(str(record)) is str


def test_diagnostic_str_equals_repr():
    parser = ferrow.NcfParser()
    parser.parse()
    assert [str(d) for d in parser.get_diagnostics()] == [repr(d) for d in parser.get_diagnostics()]
