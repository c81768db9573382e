"""What must not depend on the system the readers run on: file names beyond
ASCII, and the locale of the process."""

import locale
import os
import pathlib

import pytest

import ferrow
import tamsil

ROOT = pathlib.Path(__file__).resolve().parents[3]
FIXTURES = {
    tamsil: (ROOT / "dbc/tests/data/vehicle.dbc").read_bytes(),
    ferrow: (ROOT / "ncf/tests/data/node.ncf").read_bytes(),
}
PARSERS = {tamsil: tamsil.DbcParser, ferrow: ferrow.NcfParser}
MODULES = [tamsil, ferrow]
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
