"""Loading: paths, formats, code pages, read errors, diagnostics, pickling."""

import errno
import io
import os
import pickle
from pathlib import Path
from typing import Any, Literal

import pytest

import busdb

from .samples import BODY_NODE_NCF, VEHICLE_DBC, WORLD_DBC, WORLD_NCF


def dbc_strings(db: busdb.Database) -> list[Any]:
    """Every string of a database, in a fixed order."""
    strings: list[Any] = [db.version, db.comment, db.value_tables, db.attributes]
    for node in db.nodes:
        strings += [node.name, node.comment, node.attributes]
    for message in db:
        strings += [message.name, message.senders, message.comment, message.attributes, message.signal_groups]
        for signal in message:
            strings += [signal.name, signal.unit, signal.receivers, signal.comment, signal.choices, signal.attributes]
    return strings


def ncf_strings(ncf: busdb.NodeCapabilityFile) -> list[Any]:
    strings: list[Any] = [ncf.language_version]
    for node in ncf:
        strings += [node.name, node.protocol_version, node.free_text, node.status_management]
        strings += [(e.name, e.logical_values, e.physical_ranges) for e in node.encodings.values()]
        strings += [(f.name, [(s.name, s.encoding_name) for s in f]) for f in node]
    return strings


def test_utf8_and_cp1252_give_the_same_strings(tmp_path: Path) -> None:
    for suffix, text, strings in ((".dbc", WORLD_DBC, dbc_strings), (".ncf", WORLD_NCF, ncf_strings)):
        results = []
        for encoding in ("utf-8", "cp1252", "utf-8-sig"):
            path = tmp_path / f"{encoding}{suffix}"
            path.write_bytes(text.encode(encoding))
            loaded = busdb.load_file(path)
            assert loaded.diagnostics == []
            assert loaded.encoding == ("cp1252" if encoding == "cp1252" else "utf-8")
            results.append(strings(loaded))  # type: ignore[arg-type]
            # A named encoding reads the same.
            named = busdb.load_file(path, encoding=encoding)
            assert strings(named) == results[-1]  # type: ignore[arg-type]
        assert results[0] == results[1] == results[2]
    world = busdb.load_string(WORLD_NCF.encode("cp1252"), format="ncf")
    assert isinstance(world, busdb.NodeCapabilityFile)
    assert world.node("Tuermodul").free_text == "Tür vorne links"
    assert world.node("Tuermodul").encodings["Kodierung"].logical_values[0].text == "ungültig €"


def test_a_named_encoding_that_does_not_fit_raises_at_load() -> None:
    with pytest.raises(UnicodeDecodeError):
        busdb.load_string(WORLD_DBC.encode("cp1252"), format="dbc", encoding="utf-8")


def test_bytes_undefined_in_cp1252_still_read() -> None:
    # 0x81 and 0x9D have no character in Windows-1252.
    db = busdb.load_string(b'BU_: A\nBO_ 1 M: 1 A\n SG_ S : 0|8@1+ (1,0) [0|0] "\x81\x9d\xb0" A\n', format="dbc")
    assert isinstance(db, busdb.Database)
    assert db.message(1).signal("S").unit == "\x81\x9d°"


@pytest.mark.parametrize("kind", [str, os.fsencode, Path])
def test_paths_of_every_kind(kind: Any) -> None:
    assert isinstance(busdb.load_file(kind(str(VEHICLE_DBC))), busdb.Database)
    assert isinstance(busdb.load_file(kind(str(BODY_NODE_NCF))), busdb.NodeCapabilityFile)


@pytest.mark.parametrize("kind", [str, os.fsencode, Path])
def test_names_beyond_ascii(tmp_path: Path, kind: Any) -> None:
    folder = tmp_path / "Jürgen"
    folder.mkdir()
    sources: list[tuple[Path, Literal["dbc", "ncf"]]] = [(VEHICLE_DBC, "dbc"), (BODY_NODE_NCF, "ncf")]
    for source, format in sources:
        path = folder / ("Größe." + format)
        data = source.read_bytes() + b"\n}"
        path.write_bytes(data)
        loaded = busdb.load_file(kind(str(path)))
        assert loaded.diagnostics[0].file == str(path)
        assert repr(loaded) == repr(busdb.load_string(data, format=format, filename=str(path)))


@pytest.mark.parametrize(
    ("name", "text", "kind"),
    [
        ("a.DBC", b'VERSION ""', busdb.Database),
        ("a.Ncf", b"node_capability_file ;", busdb.NodeCapabilityFile),
        ("a.txt", b'/* LIN */ // node\n  node_capability_file ; LIN_language_version = "2.1" ;', busdb.NodeCapabilityFile),
        ("a.txt", b'\xef\xbb\xbfnode_capability_file ; LIN_language_version = "2.1" ;', busdb.NodeCapabilityFile),
        ("a", b'VERSION "" BU_: A', busdb.Database),
        ("a.dbc", b"node_capability_file ;", busdb.Database),  # the suffix decides first
    ],
)
def test_format_from_suffix_then_content(tmp_path: Path, name: str, text: bytes, kind: type) -> None:
    path = tmp_path / name
    path.write_bytes(text)
    assert type(busdb.load_file(path)) is kind


@pytest.mark.parametrize(
    ("name", "text", "format", "kind"),
    [
        ("a.dbc", b"node_capability_file ;", "ncf", busdb.NodeCapabilityFile),
        ("a.ncf", b'VERSION ""', "dbc", busdb.Database),
        ("a.txt", b"node_capability_file ;", None, busdb.NodeCapabilityFile),
    ],
)
def test_format_forced(tmp_path: Path, name: str, text: bytes, format: Any, kind: type) -> None:
    path = tmp_path / name
    path.write_bytes(text)
    assert type(busdb.load_file(path, format=format)) is kind
    with path.open("rb") as stream:
        assert type(busdb.load_file(stream, format=format)) is kind


@pytest.mark.parametrize(
    ("stream", "name"),
    [
        (io.BytesIO(b'VERSION "1"'), "<file>"),
        (io.BufferedReader(io.BytesIO(b'VERSION "1"')), "<file>"),
    ],
)
def test_binary_file_objects(stream: Any, name: str) -> None:
    db = busdb.load_file(stream)
    assert isinstance(db, busdb.Database) and (db.version, db.filename) == ("1", name)


def test_open_files_keep_their_name(tmp_path: Path) -> None:
    path = tmp_path / "named.dbc"
    path.write_bytes(b"12")
    with path.open("rb") as stream:
        db = busdb.load_file(stream)
    assert db.filename == str(path) and db.diagnostics[0].file == str(path)


@pytest.mark.parametrize(
    ("call", "error", "message"),
    [
        ("busdb.load_file(io.StringIO('VERSION'))", TypeError, "open it in binary mode"),
        ("busdb.load_file(42)", TypeError, "a path or a binary file object, not int"),
        ("busdb.load_file(VEHICLE_DBC, format='arxml')", ValueError, "format must be 'dbc' or 'ncf'"),
        ("busdb.load_string(b'', format='dbc', filename=3)", TypeError, "filename must be str, bytes or a path"),
        ("busdb.load_string(b'x', format='dbc', encoding='rot13')", LookupError, "'rot13' is not a text encoding"),
    ],
)
def test_wrong_arguments(call: str, error: type[Exception], message: str) -> None:
    with pytest.raises(error, match=message):
        eval(call, {"busdb": busdb, "io": io, "VEHICLE_DBC": VEHICLE_DBC})


@pytest.mark.parametrize("filename", ["net.dbc", b"net.dbc", Path("net.dbc")])
def test_load_string_names_of_every_kind(filename: Any) -> None:
    db = busdb.load_string(b"12", format="dbc", filename=filename)
    assert db.filename == "net.dbc" and db.diagnostics[0].file == "net.dbc"


def test_read_errors_are_those_of_open(tmp_path: Path) -> None:
    missing = tmp_path / "missing.dbc"
    with pytest.raises(FileNotFoundError) as raised:
        busdb.load_file(missing)
    assert raised.value.errno == errno.ENOENT and raised.value.filename == str(missing)
    # IsADirectoryError on POSIX systems, PermissionError on Windows.
    with pytest.raises(OSError) as by_open:
        open(tmp_path, "rb")
    with pytest.raises(type(by_open.value)) as directory:
        busdb.load_file(tmp_path)
    assert directory.value.filename == str(tmp_path)


@pytest.mark.skipif(not hasattr(os, "geteuid") or os.geteuid() == 0, reason="root reads every file")
def test_unreadable_file_raises_permission_error(tmp_path: Path) -> None:
    path = tmp_path / "locked.dbc"
    path.write_bytes(b"")
    path.chmod(0)
    with pytest.raises(PermissionError):
        busdb.load_file(path)


def test_load_string_arguments() -> None:
    with pytest.raises(ValueError, match="format must be 'dbc' or 'ncf'"):
        busdb.load_string("", format="arxml")  # type: ignore[call-overload]
    with pytest.raises(TypeError):
        busdb.load_string(bytearray(b""), format="dbc")  # type: ignore[call-overload]
    empty = busdb.load_string("", format="dbc")
    assert isinstance(empty, busdb.Database) and len(empty) == 0 and empty.diagnostics == []
    ncf = busdb.load_string(b"", format="ncf", filename="empty.ncf")
    assert ncf.diagnostics[0] == busdb.Diagnostic("empty.ncf", 1, 1, "Expected node_capability_file, found '<EOF>'")


@pytest.mark.parametrize(
    ("text", "encoding", "expected"),
    [
        # Columns count the file's own bytes: one per cp1252 character, and the
        # UTF-8 bytes of a UTF-8 file, as the readers count them.
        ('CM_ "äöü" X;\nBO_ 1 ä', "cp1252", ["a:1:11: error: Expected ';' after comment (got 'X')",
                                           "a:1:11: error: Unexpected token at top-level: X",
                                           "a:2:7: error: Expected ':' after message name (got '\\xe4')",
                                           "a:2:7: error: Unexpected token at top-level: \\xe4"]),
        ('CM_ "äöü" X;', "utf-8", ["a:1:14: error: Expected ';' after comment (got 'X')",
                                   "a:1:14: error: Unexpected token at top-level: X"]),
        # A stray byte of a UTF-8 character is shown as \xNN.
        ("BO_ 1 ä", "utf-8", ["a:1:7: error: Expected ':' after message name (got '\\xc3')",
                              "a:1:7: error: Unexpected token at top-level: \\xc3"]),
        # The byte order mark is not part of the text but is counted.
        ('\ufeffCM_ "ä" X;', "utf-8", ["a:1:13: error: Expected ';' after comment (got 'X')",
                                       "a:1:13: error: Unexpected token at top-level: X"]),
    ],
)
def test_dbc_diagnostics_in_the_files_own_columns(text: str, encoding: str, expected: list[str]) -> None:
    db = busdb.load_string(text.encode(encoding), format="dbc", filename="a")
    assert [str(d) for d in db.diagnostics] == expected


@pytest.mark.parametrize("encoding", ["utf-8", "cp1252"])
def test_ncf_diagnostics_quote_literals_as_written(encoding: str) -> None:
    text = 'node_capability_file ;\nLIN_language_version = "2.1" ;\nnode N { general { LIN_protocol_version "ä" ; } }'
    ncf = busdb.load_string(text.encode(encoding), format="ncf", filename="a")
    assert str(ncf.diagnostics[0]) == "a:3:41: error: Expected =, found 'ä'"


def test_databases_pickle() -> None:
    for path in (VEHICLE_DBC, BODY_NODE_NCF):
        loaded = busdb.load_file(path)
        again = pickle.loads(pickle.dumps(loaded))
        assert again.filename == loaded.filename
        if isinstance(loaded, busdb.Database):
            assert isinstance(again, busdb.Database)
            assert dbc_strings(again) == dbc_strings(loaded)
        else:
            assert isinstance(again, busdb.NodeCapabilityFile)
            assert ncf_strings(again) == ncf_strings(loaded)
    cp1252 = busdb.load_string(WORLD_DBC.encode("cp1252"), format="dbc")
    assert dbc_strings(pickle.loads(pickle.dumps(cp1252))) == dbc_strings(cp1252)


@pytest.mark.parametrize(
    ("text", "encoding"),
    [
        ('VERSION "x"\nCM_ "ä" X;', "utf-16"),  # with its signature
        ('VERSION "x"\nCM_ "ä" X;', "utf-16-le"),
        ('VERSION "x"\nCM_ "ä" X;', None),  # a str: UTF-8 bytes
        ('\ufeffVERSION "x"\nCM_ "ä" X;', None),  # the mark is not part of the text
    ],
)
def test_columns_in_other_encodings(text: str, encoding: str | None) -> None:
    data = text if encoding is None else text.encode(encoding)
    db = busdb.load_string(data, format="dbc", encoding=encoding, filename="a")
    column = 17 if encoding else 10
    assert [str(d) for d in db.diagnostics][0] == f"a:2:{column}: error: Expected ';' after comment (got 'X')"


def test_control_characters_print_escaped() -> None:
    db = busdb.load_string(b"BU_: A\n\x00\n", format="dbc", filename="a")
    assert db.diagnostics[0].message == "Unexpected token at top-level: \x00"
    assert str(db.diagnostics[0]) == "a:2:1: error: Unexpected token at top-level: \\x00"


def test_objects_inside_a_database_pickle_with_it() -> None:
    db = busdb.load_file(VEHICLE_DBC)
    ncf = busdb.load_file(BODY_NODE_NCF)
    assert isinstance(db, busdb.Database) and isinstance(ncf, busdb.NodeCapabilityFile)
    message = db.message("DashboardInfo")
    door = ncf.node("DoorModule")
    objects = [message, message.signals[3], db.node("BrakeECU"), db.environment_variables[1], door,
               door.frame("DoorStatus"), door.frame("DoorStatus").signals[1], door.encodings["LockEncoding"]]  # fmt: skip
    again = pickle.loads(pickle.dumps(objects))
    assert [repr(o) for o in again] == [repr(o) for o in objects]
    # They arrive with one copy of their database, as they left it.
    assert again[1].message is again[0] and again[0]._database is again[2]._database
    assert again[6].encoding is again[7]
