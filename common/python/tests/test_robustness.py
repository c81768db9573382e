"""Both readers against hostile input and object lifetimes.

Whatever bytes come in, parse() returns, and walking the whole returned tree
(every attribute, list, nested record and text form) raises nothing but
UnicodeDecodeError on text that is not UTF-8. Nor does anything depend on the
system they run on: file names beyond ASCII open, and numbers do not follow
the locale of the process.
"""

import gc
import locale
import os
import pathlib
import sys

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

import ferrow
import tamsil

ROOT = pathlib.Path(__file__).resolve().parents[3]
FIXTURES = {
    tamsil: (ROOT / "dbc/tests/data/vehicle.dbc").read_bytes(),
    ferrow: (ROOT / "ncf/tests/data/node.ncf").read_bytes(),
}
PARSERS = {tamsil: tamsil.DbcParser, ferrow: ferrow.NcfParser}
MODULES = [tamsil, ferrow]


def properties(cls):
    return [name for klass in cls.__mro__ for name, value in vars(klass).items() if isinstance(value, property)]


def walk(obj, module):
    """Reads everything reachable from obj; returns how many objects it visited."""
    if isinstance(obj, list):
        return sum(walk(item, module) for item in obj)
    if type(obj).__module__ != module.__name__:
        return 1
    for text in (repr, str):
        try:
            text(obj)
        except UnicodeDecodeError:
            pass
    if hasattr(type(obj), "__members__"):  # an enumeration value
        return 1
    seen = 1
    for name in properties(type(obj)):
        try:
            value = getattr(obj, name)
        except UnicodeDecodeError:
            continue
        seen += walk(value, module)
    return seen


def parse_all(module, content):
    parser = PARSERS[module](content=content)
    first = parser.parse()
    second = parser.parse()
    diagnostics = parser.get_diagnostics()
    return first, second, diagnostics


def mutate(data, original):
    """A valid file with a few random cuts, insertions, duplications and flips."""
    text = bytearray(original)
    for _ in range(data.draw(st.integers(1, 6))):
        if not text:
            break
        at = data.draw(st.integers(0, len(text) - 1))
        kind = data.draw(st.sampled_from(["cut", "insert", "dup", "flip", "truncate"]))
        span = data.draw(st.integers(1, 64))
        if kind == "cut":
            del text[at : at + span]
        elif kind == "insert":
            text[at:at] = data.draw(st.binary(min_size=1, max_size=16))
        elif kind == "dup":
            text[at:at] = text[at : at + span]
        elif kind == "flip":
            text[at] = data.draw(st.integers(0, 255))
        else:
            del text[at:]
    return bytes(text)


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(content=st.binary(max_size=3000))
def test_arbitrary_bytes_parse_and_walk(module, content):
    first, second, diagnostics = parse_all(module, content)
    walk(first, module)
    walk(second, module)
    walk(diagnostics, module)


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@settings(max_examples=150, deadline=None)
@given(data=st.data())
def test_mutated_valid_files_parse_and_walk(module, data):
    first, second, diagnostics = parse_all(module, mutate(data, FIXTURES[module]))
    walk(first, module)
    walk([second, diagnostics], module)


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_fixture_walks_completely(module):
    parser = PARSERS[module](content=FIXTURES[module])
    tree = parser.parse()
    assert parser.get_diagnostics() == []
    assert walk(tree, module) > 50


def deepest(module, tree):
    if module is tamsil:
        return [signal for message in tree.messages for signal in message.signals][-1]
    frames = [frame for node in tree.nodes for frame in node.frames if frame.signals]
    return frames[-1].signals[-1].properties.init_value


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_deep_objects_outlive_tree_and_parser(module):
    parser = PARSERS[module](content=FIXTURES[module])
    tree = parser.parse()
    inner = deepest(module, tree)
    expected = repr(inner)
    del tree, parser
    gc.collect()
    churn = [PARSERS[module](content=FIXTURES[module]).parse() for _ in range(3)]
    assert repr(inner) == expected
    assert churn


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_later_parse_leaves_earlier_results_alone(module):
    parser = PARSERS[module](content=FIXTURES[module])
    first = parser.parse()
    before = repr(deepest(module, first))
    second = parser.parse()
    assert repr(deepest(module, first)) == before
    assert second.filename == first.filename


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_unreadable_file_is_refused_like_a_missing_one(module, tmp_path):
    for name in (str(tmp_path), str(tmp_path / "missing")):
        with pytest.raises(RuntimeError) as error:
            PARSERS[module](name)
        assert str(error.value) == "Cannot open file " + name


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_missing_file_with_a_name_that_is_not_utf8(module, tmp_path):
    name = os.fsencode(tmp_path) + b"/caf\xe9.dbc"
    with pytest.raises(RuntimeError) as error:
        PARSERS[module](name)
    assert str(error.value) == "Cannot open file " + os.fsdecode(name)


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@pytest.mark.parametrize(
    "content",
    [
        b"/*" + b"x" * 200_000,
        b'"' + b"y" * 200_000,
        b"\xef\xbb\xbf" * 10_000,
        b";" * 200_000,
        b"{" * 100_000,
        b"BO_ 1 M: 8 E\n" + b" SG_ S : 0|8@1+ (1,0) [0|1] \"\" E\n" * 20_000,
    ],
    ids=["open-comment", "open-string", "bom-run", "semicolons", "braces", "many-signals"],
)
def test_large_hostile_inputs_return(module, content):
    first, _, diagnostics = parse_all(module, content)
    assert first is not None
    assert isinstance(diagnostics, list)


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="no /proc")
def test_file_of_unknown_size_is_read_whole():
    # /proc files report size 0 but have content.
    parser = tamsil.DbcParser("/proc/self/status")
    parser.parse()
    assert parser.get_diagnostics()[0].message == "Unexpected token at top-level: Name"


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@pytest.mark.parametrize("as_bytes", [False, True], ids=["str", "bytes"])
def test_a_name_with_a_nul_byte_names_no_file(module, as_bytes, tmp_path):
    # fopen would open the file named by the part before the NUL byte.
    real = tmp_path / "real.dbc"
    real.write_bytes(FIXTURES[module])
    name = str(real) + "\0.dbc"
    if as_bytes:
        name = os.fsencode(name)
    with pytest.raises(RuntimeError) as error:
        PARSERS[module](name)
    assert str(error.value) == "Cannot open file " + os.fsdecode(name)


LIMIT = 100_000
TOO_MANY = "Too many problems; further problems are not reported"
NCF_HEAD = b'node_capability_file; LIN_language_version = "2.1";\n'
FLOODS = {
    # 'BU_' without its colon: one report each, at the next 'BU_'.
    tamsil: b"BU_ " * (LIMIT + 10) + b"\nBO_ 1 Last: 8 E\n",
    # Some 35 reports for each node of empty sections.
    ferrow: NCF_HEAD + b"node x { general { } diagnostic { } frames { } status_management { } }\n" * 3000
    + b"node Last { }\n",
}


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_diagnostics_stop_at_the_limit_and_the_parse_goes_on(module):
    parser = PARSERS[module]("flood", FLOODS[module])
    tree = parser.parse()
    diagnostics = parser.get_diagnostics()
    assert len(diagnostics) == LIMIT + 1
    *kept, last = diagnostics
    assert TOO_MANY not in {d.message for d in kept}
    assert (last.message, last.file, last.severity) == (TOO_MANY, "flood", module.Diagnostic.Error)
    assert (last.line, last.column) >= (kept[-1].line, kept[-1].column)
    if module is tamsil:
        assert (last.line, last.column) == (1, 4 * (LIMIT + 1) + 1)  # at the 'BU_' after the 100,001st
        assert [m.name for m in tree.messages] == ["Last"]
    else:
        assert len(tree.nodes) == 3001 and tree.nodes[-1].name == "Last"


def a_string(module, tree):
    return tree.comments[0].comment if module is tamsil else tree.language_version


def content_as(module, kind):
    """The fixture in one of the forms a parser takes, with a non-ASCII string."""
    data = FIXTURES[module]
    if module is tamsil:
        data = data.replace(b'CM_ "', 'CM_ "Grüße: '.encode(), 1)
    else:
        data = data.replace(b'LIN_language_version = "2.1"', 'LIN_language_version = "2.1ä"'.encode())
    return data.decode("latin-1") if kind == "str" else bytearray(data) if kind == "bytearray" else data


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@pytest.mark.parametrize("kind", ["bytes", "str", "bytearray"])
def test_results_keep_the_content_they_view(module, kind):
    content = content_as(module, kind)
    parser = PARSERS[module](content=content)
    tree = parser.parse()
    expected = a_string(module, tree)
    assert not expected.isascii()
    inner = deepest(module, tree)
    text = repr(inner)
    if kind == "bytearray":  # copied: later changes are not seen
        content[:] = b"x" * len(content)
    del content, parser, tree
    gc.collect()
    assert repr(inner) == text
    churn = [PARSERS[module](content=content_as(module, kind)).parse() for _ in range(3)]
    assert a_string(module, churn[0]) == expected


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_borrowed_bytes_are_released_with_the_last_result(module):
    content = bytes(FIXTURES[module])
    alone = sys.getrefcount(content)
    parser = PARSERS[module](content=content)
    first, second = parser.parse(), parser.parse()
    assert sys.getrefcount(content) == alone + 1
    del parser, first
    gc.collect()
    assert sys.getrefcount(content) == alone + 1
    del second
    gc.collect()
    assert sys.getrefcount(content) == alone


COMMA_DECIMAL_LOCALES = ["de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"]


def snapshot(obj, module):
    """Everything reachable from obj, as plain values."""
    if isinstance(obj, list):
        return [snapshot(item, module) for item in obj]
    if type(obj).__module__ != module.__name__ or hasattr(type(obj), "__members__"):
        return repr(obj)
    names = sorted(name for klass in type(obj).__mro__ for name, value in vars(klass).items()
                   if isinstance(value, property))
    return [repr(obj)] + [(name, snapshot(getattr(obj, name), module)) for name in names]


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
@pytest.mark.parametrize("as_bytes", [False, True], ids=["str", "bytes"])
def test_a_name_beyond_ascii_opens_and_names_the_diagnostics(module, as_bytes, tmp_path):
    folder = tmp_path / "Jürgen"
    folder.mkdir()
    path = folder / ("Größe." + module.__name__)
    path.write_bytes(FIXTURES[module] + b"\nBO_ x")
    name = os.fsencode(path) if as_bytes else str(path)
    parser = PARSERS[module](name)
    tree = parser.parse()
    assert tree.filename == str(path)
    assert snapshot(tree, module) == snapshot(PARSERS[module](str(path), path.read_bytes()).parse(), module)
    assert parser.get_diagnostics()[0].file == str(path)
    path.unlink()
    with pytest.raises(RuntimeError) as error:
        PARSERS[module](name)
    assert str(error.value) == "Cannot open file " + str(path)


@pytest.fixture
def comma_decimal_locale():
    """The process in a locale whose decimal mark is a comma, as a host
    program may set it; the test is skipped where none is installed."""
    before = locale.setlocale(locale.LC_ALL)
    for name in COMMA_DECIMAL_LOCALES:
        try:
            locale.setlocale(locale.LC_ALL, name)
        except locale.Error:
            continue
        assert locale.localeconv()["decimal_point"] == ","
        yield name
        locale.setlocale(locale.LC_ALL, before)
        return
    pytest.skip("no locale with a decimal comma is installed")


@pytest.mark.parametrize("module", MODULES, ids=lambda m: m.__name__)
def test_numbers_do_not_follow_the_process_locale(module, comma_decimal_locale):
    parse = PARSERS[module]
    text = FIXTURES[module]
    locale.setlocale(locale.LC_ALL, "C")
    expected = snapshot(parse("x", text).parse(), module)
    locale.setlocale(locale.LC_ALL, comma_decimal_locale)
    assert snapshot(parse("x", text).parse(), module) == expected


def test_busdb_loads_decodes_and_encodes_alike_in_any_locale(comma_decimal_locale):
    import busdb

    def everything():
        db = busdb.load_file(ROOT / "examples/data/vehicle.dbc")
        frame = bytes(range(1, 9))
        messages = [(m.name, [(s.name, s.scale, s.offset, s.minimum, s.maximum) for s in m]) for m in db]
        decoded = [db.decode_message(m.name, frame[: m.length]) for m in db]
        encoded = [m.encode(values, strict=False) for m, values in zip(db, decoded)]
        return messages, db.attributes, decoded, encoded

    locale.setlocale(locale.LC_ALL, "C")
    expected = everything()
    locale.setlocale(locale.LC_ALL, comma_decimal_locale)
    assert everything() == expected
