"""load_file and load_string: from a file or a text to a Database or NodeCapabilityFile.

This module is where the readers, the model and the checks meet: the model imports neither its
loader nor its checks, and gets what it needs of them here (provide()).
"""

from __future__ import annotations

import os
from typing import BinaryIO, Literal, overload

import ferrow
import tamsil

from . import _model
from ._source import Source, format_of, read_file
from .dbc import Database
from .dbc_checks import check_database
from .diagnostics import convert
from .ncf import NodeCapabilityFile
from .ncf_checks import check_file

__all__ = ["load_file", "load_string"]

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


def load_again(format: str, original: bytes | str, encoding: str | None, filename: str) -> object:
    """Unpickles a Database or NodeCapabilityFile: its text, read again."""
    return _load(format, original, encoding, filename)


def _load(format: str, original: bytes | str, encoding: str | None, filename: str) -> Database | NodeCapabilityFile:
    source = Source(original, encoding, filename)
    # The readers open the named file when the text is empty; an empty text is
    # handed in with an empty name, which they then leave alone.
    label = filename.encode("utf-8", "backslashreplace") if source.text else b""
    if format == "ncf":
        ncf_parser = ferrow.NcfParser(label, source.text)
        ncf = ncf_parser.parse()
        found = convert(ncf_parser.get_diagnostics(), source, latin1=True)
        return NodeCapabilityFile(ncf, found, source, encoding)
    dbc_parser = tamsil.DbcParser(label, source.text)
    dbc = dbc_parser.parse()
    positions: list[tuple[int, int]] = []
    found = convert(dbc_parser.get_diagnostics(), source, latin1=False, reader_positions=positions)
    return Database(dbc, found, source, encoding, positions)


_model.provide(load_again, {"dbc": check_database, "ncf": check_file})
