"""Reading records: converted values, None for absent clauses, read-only
attributes, fresh lists and nested objects that keep their file alive."""

import gc
import weakref

import pytest

import ferrow
from ncf_samples import FIELDS, RECORD_PATHS, SAMPLE, dig, file_text, node_text, parse, sample

# Values compare by repr, so 7 and 7.0, True and 1, "" and None stay apart.
VALUES = [
    ("filename", "sample.ncf"),
    ("language_version", "2.1"),
    ("nodes.0.name", "Door"),
    ("nodes.0.general.protocol_version", "2.1"),
    ("nodes.0.general.supplier_id", 32767),
    ("nodes.0.general.function_id", 2),
    ("nodes.0.general.variant_id", 3),
    ("nodes.0.general.bitrate.type", "select"),
    ("nodes.0.general.bitrate.rates", [9.6, 19.2]),
    ("nodes.0.general.sends_wake_up_signal", True),
    ("nodes.0.general.volt_from", 7.0),
    ("nodes.0.general.volt_to", 18.5),
    ("nodes.0.general.temp_from", -40.0),
    ("nodes.0.general.temp_to", 85.0),
    ("nodes.0.general.conformance", "LIN2.1"),
    ("nodes.0.diagnostic.nad_lhs", 1),
    ("nodes.0.diagnostic.nad_list", [2, 3]),
    ("nodes.0.diagnostic.diagnostic_class", 2),
    ("nodes.0.diagnostic.p2_min", 50.0),
    ("nodes.0.diagnostic.st_min", 0.0),
    ("nodes.0.diagnostic.n_as_timeout", 1000.0),
    ("nodes.0.diagnostic.n_cr_timeout", 12.5),
    ("nodes.0.diagnostic.support_sids", [176, 178]),
    ("nodes.0.diagnostic.max_message_length", 6),
    ("nodes.0.frames.0.kind", "publish"),
    ("nodes.0.frames.0.name", "Status"),
    ("nodes.0.frames.0.properties.length", 2),
    ("nodes.0.frames.0.properties.min_period", 10),
    ("nodes.0.frames.0.properties.max_period", 100),
    ("nodes.0.frames.0.properties.event_triggered_frame", "Event"),
    ("nodes.0.frames.0.signals.0.name", "Speed"),
    ("nodes.0.frames.0.signals.0.properties.size", 8),
    ("nodes.0.frames.0.signals.0.properties.offset", 0),
    ("nodes.0.frames.0.signals.0.properties.encoding_name", "SpeedEnc"),
    ("nodes.0.frames.0.signals.0.properties.init_value.is_array", False),
    ("nodes.0.frames.0.signals.0.properties.init_value.scalar", 3),
    ("nodes.0.frames.0.signals.1.properties.init_value.is_array", True),
    ("nodes.0.frames.0.signals.1.properties.init_value.array_values", [0, 255]),
    ("nodes.0.encodings.0.name", "SpeedEnc"),
    ("nodes.0.encodings.0.values.0.type", "logical"),
    ("nodes.0.encodings.0.values.0.logical_value.signal_value", 0),
    ("nodes.0.encodings.0.values.0.logical_value.text_info", "off"),
    ("nodes.0.encodings.0.values.2.type", "physical"),
    ("nodes.0.encodings.0.values.2.physical_range.min_value", 2),
    ("nodes.0.encodings.0.values.2.physical_range.max_value", 254),
    ("nodes.0.encodings.0.values.2.physical_range.scale", 0.5),
    ("nodes.0.encodings.0.values.2.physical_range.offset_val", -10.0),
    ("nodes.0.encodings.0.values.2.physical_range.text_info", "km/h"),
    ("nodes.0.status.response_error", "Speed"),
    ("nodes.0.status.fault_state_signals", ["Speed", "Raw"]),
    ("nodes.0.free_text", "door module"),
]

# Clauses the sample leaves out.
ABSENT = [
    ("nodes.1.general.bitrate.type", "automatic"),
    ("nodes.1.general.bitrate.min_br", None),
    ("nodes.1.general.bitrate.max_br", None),
    ("nodes.1.general.bitrate.rates", []),
    ("nodes.1.general.bitrate.fixed_rate", None),
    ("nodes.1.general.sends_wake_up_signal", None),
    ("nodes.1.general.volt_from", None),
    ("nodes.1.general.volt_to", None),
    ("nodes.1.general.temp_from", None),
    ("nodes.1.general.temp_to", None),
    ("nodes.1.general.conformance", None),
    ("nodes.1.diagnostic.nad_rhs", None),
    ("nodes.1.diagnostic.nad_list", []),
    ("nodes.1.diagnostic.diagnostic_class", None),
    ("nodes.1.diagnostic.p2_min", None),
    ("nodes.1.diagnostic.st_min", None),
    ("nodes.1.diagnostic.n_as_timeout", None),
    ("nodes.1.diagnostic.n_cr_timeout", None),
    ("nodes.1.diagnostic.support_sids", []),
    ("nodes.1.diagnostic.max_message_length", None),
    ("nodes.1.frames", []),
    ("nodes.1.encodings", []),
    ("nodes.1.status.fault_state_signals", []),
    ("nodes.1.free_text", None),
    ("nodes.0.frames.1.properties.min_period", None),
    ("nodes.0.frames.1.properties.max_period", None),
    ("nodes.0.frames.1.properties.event_triggered_frame", None),
    ("nodes.0.frames.1.signals", []),
    ("nodes.0.frames.0.signals.1.properties.encoding_name", None),
    ("nodes.0.frames.0.signals.1.properties.init_value.scalar", 0),
    ("nodes.0.frames.0.signals.0.properties.init_value.array_values", []),
    ("nodes.0.encodings.0.values.1.logical_value.text_info", None),
    ("nodes.0.encodings.0.values.0.physical_range", None),
    ("nodes.0.encodings.0.values.2.logical_value", None),
    ("nodes.0.encodings.0.values.3.type", "bcd"),
    ("nodes.0.encodings.0.values.3.logical_value", None),
    ("nodes.0.encodings.0.values.3.physical_range", None),
]


def test_sample_parses_cleanly():
    assert parse(SAMPLE)[1] == []


@pytest.mark.parametrize(("path", "expected"), VALUES + ABSENT, ids=[path for path, _ in VALUES + ABSENT])
def test_attribute_values(path, expected):
    assert repr(dig(sample(), path)) == repr(expected)


@pytest.mark.parametrize("path", RECORD_PATHS.values(), ids=RECORD_PATHS.keys())
def test_attributes_are_read_only(path):
    record = dig(sample(), path)
    for name in FIELDS[type(record).__name__]:
        with pytest.raises(AttributeError):
            setattr(record, name, getattr(record, name))


def test_diagnostic_attributes_are_read_only():
    parser = ferrow.NcfParser()
    parser.parse()
    diagnostic = parser.get_diagnostics()[0]
    for name in FIELDS["Diagnostic"]:
        with pytest.raises(AttributeError):
            setattr(diagnostic, name, getattr(diagnostic, name))


@pytest.mark.parametrize(
    "path",
    [
        "nodes",
        "nodes.0.frames",
        "nodes.0.frames.0.signals",
        "nodes.0.encodings",
        "nodes.0.encodings.0.values",
        "nodes.0.general.bitrate.rates",
        "nodes.0.diagnostic.support_sids",
        "nodes.0.status.fault_state_signals",
        "nodes.0.frames.0.signals.1.properties.init_value.array_values",
    ],
)
def test_lists_are_rebuilt_on_every_read(path):
    *parent_path, name = path.split(".")
    parent = dig(sample(), ".".join(parent_path))
    first = getattr(parent, name)
    before = repr(first)
    first.append(first[0])
    second = getattr(parent, name)
    assert second is not first
    assert repr(second) == before


@pytest.mark.parametrize("path", ["nodes", "nodes.0.frames", "nodes.0.encodings.0.values"])
def test_list_elements_refer_to_the_records_inside_the_parent(path):
    *parent_path, name = path.split(".")
    parent = dig(sample(), ".".join(parent_path))
    first, second = getattr(parent, name), getattr(parent, name)
    assert first is not second
    assert all(a is b for a, b in zip(first, second, strict=True))


@pytest.mark.parametrize(
    "path",
    [
        "nodes.0.general.bitrate",
        "nodes.0.frames.0.signals.1.properties.init_value",
        "nodes.0.encodings.0.values.0.logical_value",
        "nodes.0.encodings.0.values.2.physical_range",
    ],
)
def test_nested_objects_keep_the_file_alive(path):
    file = sample()
    alive = weakref.ref(file)
    nested = dig(file, path)
    expected = repr(nested)
    del file
    gc.collect()
    assert alive() is not None
    assert repr(nested) == expected
    del nested
    gc.collect()
    assert alive() is None


def test_text_that_is_not_utf8_fails_only_where_it_is_read():
    # A byte of 0x80 or above outside quotes is a one-byte token, taken as the
    # node name without re-encoding.
    file = parse(file_text(node_text("\xe9")).encode("latin-1"), b"\xff.ncf")[0]
    node = file.nodes[0]
    for read in (lambda: node.name, lambda: repr(node), lambda: str(node), lambda: file.filename, lambda: repr(file)):
        with pytest.raises(UnicodeDecodeError):
            read()
    assert node.general.supplier_id == 1
    assert file.language_version == "2.1"
