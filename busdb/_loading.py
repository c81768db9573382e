"""load_file and load_string: from a file or a text to a Database or NodeCapabilityFile.

This module is where the readers, the model and the checks meet: the model imports neither its
loader nor its checks, and gets what it needs of them here (provide()).
"""

from __future__ import annotations

import os
from typing import Any, BinaryIO, Literal, overload

import ferrow
import tamsil

from . import _model, _multiplexing
from ._source import Source, format_of, read_file, text_encoding, write_file
from .dbc import Database
from .dbc_checks import check_database
from .diagnostics import Diagnostic, convert
from .ncf import NodeCapabilityFile
from .ncf_checks import check_file

__all__ = ["dump_file", "load_file", "load_string"]

Format = Literal["dbc", "ncf"]
PathName = str | bytes | os.PathLike[str] | os.PathLike[bytes]

_FORMATS = ("dbc", "ncf")


def load_file(
    path: PathName | BinaryIO, *, encoding: str | None = None, format: Format | None = None
) -> Database | NodeCapabilityFile:
    """Reads a DBC or NCF file, named by its path or given as a file object opened for reading
    bytes ("rb").

    The format is `format` ("dbc" or "ncf") when given; otherwise it comes from the suffix (.dbc,
    .ncf, in any case), then from the text: an NCF file begins with `node_capability_file`.
    With `encoding` None the bytes are read as UTF-8 when they are valid UTF-8, otherwise as
    Windows-1252; a named encoding is used as given (and a text that is not in it raises
    UnicodeDecodeError here). A file that cannot be read raises the OSError that open() raises.
    Problems in the text never raise: they are in the result's `diagnostics`.
    """
    _check_format(format, optional=True)
    if isinstance(path, (str, bytes, os.PathLike)):
        data, name = read_file(path)
    else:
        data, name = _read_stream(path)
    return _load(format or format_of(name, data), data, encoding, name)


def _read_stream(stream: BinaryIO) -> tuple[bytes, str]:
    if not callable(getattr(stream, "read", None)):
        raise TypeError(f"load_file takes a path or a binary file object, not {type(stream).__name__}")
    data = stream.read()
    if not isinstance(data, bytes):
        raise TypeError(f"the file object gave {type(data).__name__}, not bytes: open it in binary mode ('rb')")
    name = getattr(stream, "name", None)
    return data, os.fsdecode(name) if isinstance(name, (str, bytes, os.PathLike)) else "<file>"


@overload
def load_string(
    text: str | bytes, *, format: Literal["dbc"], encoding: str | None = None, filename: PathName = "<string>"
) -> Database: ...
@overload
def load_string(
    text: str | bytes, *, format: Literal["ncf"], encoding: str | None = None, filename: PathName = "<string>"
) -> NodeCapabilityFile: ...
@overload
def load_string(
    text: str | bytes, *, format: Format, encoding: str | None = None, filename: PathName = "<string>"
) -> Database | NodeCapabilityFile: ...
def load_string(
    text: str | bytes,
    *,
    format: Format,
    encoding: str | None = None,
    filename: PathName = "<string>",
) -> Database | NodeCapabilityFile:
    """Reads the text of a DBC (`format="dbc"`) or NCF (`format="ncf"`) file.

    Bytes are read as load_file() reads a file's bytes, `encoding` included;
    `filename` (str, bytes or a path) names the text in diagnostics."""
    _check_format(format, optional=False)
    if not isinstance(text, (str, bytes)):
        raise TypeError(f"text must be str or bytes, not {type(text).__name__}")
    if not isinstance(filename, (str, bytes, os.PathLike)):
        raise TypeError(f"filename must be str, bytes or a path, not {type(filename).__name__}")
    return _load(format, text, encoding, os.fsdecode(filename))


def _check_format(format: object, *, optional: bool) -> None:
    if format not in _FORMATS and not (optional and format is None):
        raise ValueError(f"format must be 'dbc' or 'ncf', not {format!r}")


def dump_file(database: Database, path: PathName | BinaryIO, *, encoding: str | None = None) -> None:
    """Writes a database as a DBC file: its to_dbc() text, in `encoding` ("cp1252" for tools that
    read only Windows-1252; by default the encoding the database was read in, UTF-8 for one built
    in Python), to a path or a file object opened for writing bytes ("wb").

    A path is written whole or not at all (under a temporary name, then renamed). A character the
    encoding cannot hold raises UnicodeEncodeError before anything is written; a file that cannot
    be written raises the OSError of the system."""
    if not isinstance(database, Database):
        raise TypeError(f"dump_file writes a busdb.Database, not {type(database).__name__}")
    data = database.to_dbc().encode(database.encoding if encoding is None else text_encoding(encoding))
    if isinstance(path, (str, bytes, os.PathLike)):
        write_file(path, data)
    elif callable(getattr(path, "write", None)):
        path.write(data)
    else:
        raise TypeError(f"dump_file takes a path or a binary file object, not {type(path).__name__}")


def load_again(format: str, original: bytes | str, encoding: str | None, filename: str) -> object:
    """Unpickles a Database or NodeCapabilityFile: its text, read again."""
    return _load(format, original, encoding, filename)


def _load(format: str, original: bytes | str, encoding: str | None, filename: str) -> Database | NodeCapabilityFile:
    source = Source(original, encoding, filename)
    record, found, positions = _parse(format, source)
    if format == "ncf":
        return NodeCapabilityFile(record, found, source, encoding)
    return Database._read(record, found, source, encoding, positions)


def _parse(format: str, source: Source) -> tuple[Any, list[Diagnostic], list[tuple[int, int]]]:
    """The reader's record of a text, its diagnostics, and their lines and columns as the reader
    counted them (DBC only)."""
    # The readers open the named file when the text is empty; an empty text is
    # handed in with an empty name, which they then leave alone.
    label = source.filename.encode("utf-8", "backslashreplace") if source.text else b""
    positions: list[tuple[int, int]] = []
    if format == "ncf":
        ncf_parser = ferrow.NcfParser(label, source.text)
        ncf = ncf_parser.parse()
        return ncf, convert(ncf_parser.get_diagnostics(), source, latin1=True), positions
    dbc, found = _parse_dbc(label, source.text, source, positions)
    if found and any(diagnostic.message == _multiplexing.SEVERAL_RANGES_REPORT for diagnostic in found):
        # busdb reads SG_MUL_VAL_ statements of several ranges itself: the reader reads them
        # once more with their further ranges blanked, and then reports nothing of them.
        blanked = _multiplexing.for_reader(source.text)
        if blanked is not source.text:
            positions.clear()
            dbc, found = _parse_dbc(label, blanked, source, positions)
    return dbc, found, positions


def _parse_dbc(
    label: bytes, text: bytes, source: Source, positions: list[tuple[int, int]]
) -> tuple[tamsil.DbcFile, list[Diagnostic]]:
    dbc_parser = tamsil.DbcParser(label, text)
    dbc = dbc_parser.parse()
    return dbc, convert(dbc_parser.get_diagnostics(), source, latin1=False, reader_positions=positions)


_model.provide(load_again, {"dbc": check_database, "ncf": check_file}, _parse)
