"""load_file and load_string: from a file or a text to a Database or NodeCapabilityFile."""

from __future__ import annotations

import os
from typing import Literal, overload

import ferrow
import tamsil

from ._source import Source, format_of, read_file
from .dbc import Database
from .diagnostics import convert
from .ncf import NodeCapabilityFile

__all__ = ["load_file", "load_string"]

Format = Literal["dbc", "ncf"]


def load_file(
    path: str | bytes | os.PathLike[str] | os.PathLike[bytes], *, encoding: str | None = None
) -> Database | NodeCapabilityFile:
    """Reads a DBC or NCF file.

    The format comes from the suffix (.dbc, .ncf, in any case), otherwise
    from the text: an NCF file begins with `node_capability_file`. With
    `encoding` None the bytes are read as UTF-8 when they are valid UTF-8,
    otherwise as Windows-1252; a named encoding is used as given (and a text
    that is not in it raises UnicodeDecodeError here). A file that cannot be
    read raises the OSError that open() raises. Problems in the text never
    raise: they are in the result's `diagnostics`.
    """
    data, name = read_file(path)
    return _load(format_of(name, data), data, encoding, name)


@overload
def load_string(
    text: str | bytes, *, format: Literal["dbc"], encoding: str | None = None, filename: str = "<string>"
) -> Database: ...
@overload
def load_string(
    text: str | bytes, *, format: Literal["ncf"], encoding: str | None = None, filename: str = "<string>"
) -> NodeCapabilityFile: ...
@overload
def load_string(
    text: str | bytes, *, format: Format, encoding: str | None = None, filename: str = "<string>"
) -> Database | NodeCapabilityFile: ...
def load_string(
    text: str | bytes,
    *,
    format: Format,
    encoding: str | None = None,
    filename: str = "<string>",
) -> Database | NodeCapabilityFile:
    """Reads the text of a DBC (`format="dbc"`) or NCF (`format="ncf"`) file.

    Bytes are read as load_file() reads a file's bytes, `encoding` included;
    `filename` names the text in diagnostics."""
    if format not in ("dbc", "ncf"):
        raise ValueError(f"format must be 'dbc' or 'ncf', not {format!r}")
    if not isinstance(text, (str, bytes)):
        raise TypeError(f"text must be str or bytes, not {type(text).__name__}")
    return _load(format, text, encoding, filename)


def load_again(format: Format, original: bytes | str, encoding: str | None, filename: str) -> object:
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
    return Database(dbc, convert(dbc_parser.get_diagnostics(), source, latin1=False), source, encoding)
