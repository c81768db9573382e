"""NcfParser: how it is constructed, what parse() returns, diagnostics and trace."""

import gc
import pathlib
import subprocess
import sys

import pytest

import ferrow
from ncf_samples import file_text, node_text

HEADER = 'node_capability_file;\nLIN_language_version = "2.1";\n'
STRAY = HEADER + ";"  # a stray token at the top level: one report at 3:1


@pytest.mark.parametrize(
    ("args", "kwargs", "filename", "language_version"),
    [
        ((), {}, "", "<EOF>"),
        (("a.ncf", HEADER), {}, "a.ncf", "2.1"),
        ((), {"filename": "a.ncf", "content": HEADER}, "a.ncf", "2.1"),
        ((), {"content": HEADER, "filename": "a.ncf"}, "a.ncf", "2.1"),
        (("a.ncf",), {"content": HEADER}, "a.ncf", "2.1"),
        ((), {"content": HEADER}, "", "2.1"),
        ((b"a.ncf", HEADER.encode()), {}, "a.ncf", "2.1"),
        ((bytearray(b"a.ncf"), bytearray(HEADER.encode())), {}, "a.ncf", "2.1"),
    ],
    ids=["no-arguments", "positional", "keywords", "keywords-swapped", "mixed", "content-only", "bytes", "bytearray"],
)
def test_constructor_forms(args, kwargs, filename, language_version):
    result = ferrow.NcfParser(*args, **kwargs).parse()
    assert (result.filename, result.language_version, result.nodes) == (filename, language_version, [])


def test_reads_the_named_file_when_content_is_empty(tmp_path):
    path = tmp_path / "node.ncf"
    path.write_bytes(b'node_capability_file;\nLIN_language_version = "1.3";\n')
    for parser in (ferrow.NcfParser(str(path)), ferrow.NcfParser(str(path), ""), ferrow.NcfParser(str(path), b"")):
        result = parser.parse()
        assert (result.filename, result.language_version) == (str(path), "1.3")
        assert parser.get_diagnostics() == []
    # Content given: the file is not read, whatever it holds.
    assert ferrow.NcfParser(str(path), HEADER).parse().language_version == "2.1"


def test_missing_file_raises_runtime_error(tmp_path):
    name = str(tmp_path / "missing.ncf")
    for args in ((name,), (name, ""), (name, b"")):
        with pytest.raises(RuntimeError) as raised:
            ferrow.NcfParser(*args)
        assert str(raised.value) == "Cannot open file " + name


def test_content_is_parsed_without_opening_the_named_file(tmp_path):
    name = str(tmp_path / "missing.ncf")
    parser = ferrow.NcfParser(name, STRAY)
    assert parser.parse().filename == name
    assert [d.file for d in parser.get_diagnostics()] == [name]


@pytest.mark.parametrize(
    "kwargs",
    [{"filename": pathlib.Path("a.ncf")}, {"filename": 5}, {"filename": None}, {"content": 5}, {"other": ""}],
    ids=["path", "int", "none", "int-content", "unknown-keyword"],
)
def test_wrong_arguments_raise_type_error(kwargs):
    with pytest.raises(TypeError):
        ferrow.NcfParser(**kwargs)


def test_parse_returns_a_fresh_independent_file():
    parser = ferrow.NcfParser("a.ncf", file_text(node_text("A"), node_text("B")))
    first = parser.parse()
    second = parser.parse()  # goes on from the end of the text
    assert first is not second
    assert (second.language_version, second.nodes) == ("<EOF>", [])
    del parser
    gc.collect()
    assert first.language_version == "2.1"
    assert [node.name for node in first.nodes] == ["A", "B"]


def test_diagnostics_are_copies():
    parser = ferrow.NcfParser("a.ncf", STRAY)
    assert parser.get_diagnostics() == []
    parser.parse()
    first = parser.get_diagnostics()
    again = parser.get_diagnostics()
    assert first is not again and first[0] is not again[0]
    (diagnostic,) = first
    assert (diagnostic.severity, diagnostic.file, diagnostic.line, diagnostic.column, diagnostic.message) == (
        ferrow.Diagnostic.Severity.Error,
        "a.ncf",
        3,
        1,
        "Unexpected token at top level: ';'",
    )
    assert [repr(d) for d in again] == [repr(diagnostic)]
    # The second pass starts at the stray token and reports the missing header;
    # the list returned before stays as it was.
    parser.parse()
    assert parser.get_diagnostics()[0].message == "Expected node_capability_file, found ';'"
    assert first == [diagnostic]
    assert diagnostic.message == "Unexpected token at top level: ';'"


def test_set_trace_takes_its_flag_by_position_only():
    parser = ferrow.NcfParser()
    with pytest.raises(TypeError):
        parser.set_trace(enabled=True)
    with pytest.raises(TypeError):
        parser.set_trace()
    parser.set_trace(True)


def trace_output(*switches):
    """Standard output of a fresh interpreter that parses HEADER after the given set_trace calls."""
    code = f"import ferrow\np = ferrow.NcfParser(content={HEADER!r})\n"
    code += "".join(f"p.set_trace({switch})\n" for switch in switches) + "p.parse()\n"
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout


def test_set_trace_switches_the_trace_on_and_off():
    assert trace_output() == ""
    assert trace_output(True, False) == ""
    assert trace_output(True).splitlines()[0] == "[TRACE] ENTER ncf_file at 1:1 ('node_capability_file')"
