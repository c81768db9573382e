"""The text of one file: its bytes as read, and the UTF-8 text handed to a reader.

tamsil decodes its strings as strict UTF-8 and ferrow re-encodes string
literals from ISO 8859-1 to UTF-8, so both get UTF-8 text here, whatever the
file's code page. A file that is not UTF-8 is read as Windows-1252 unless the
caller names an encoding; its bytes are converted, and the readers' columns,
which count bytes of the converted text, are mapped back to the file's own.
"""

from __future__ import annotations

import codecs
import os
from typing import Final

BOM: Final = b"\xef\xbb\xbf"

# Windows-1252 leaves five bytes undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D);
# Python's codec refuses them. Here they stand for the C1 controls of the same
# number, as browsers read such files, so any byte sequence decodes.
_CP1252_TABLE: Final = "".join(bytes([b]).decode("cp1252", "ignore") or chr(b) for b in range(256))


def decode_cp1252(data: bytes) -> str:
    """Windows-1252 text, with the undefined bytes as their C1 controls."""
    return codecs.charmap_decode(data, "strict", _CP1252_TABLE)[0]


class Source:
    """One input: the bytes (or str) as given, and the UTF-8 text a reader gets."""

    __slots__ = ("original", "text", "encoding", "filename", "_converted", "_bom", "_signature", "_line_starts")

    original: bytes | str
    """What the caller gave: the file's bytes, or the text of load_string."""
    text: bytes
    """UTF-8 text handed to the reader."""
    encoding: str
    """The encoding the bytes were read in: "utf-8", "cp1252" or the named one."""
    filename: str

    def __init__(self, original: bytes | str, encoding: str | None, filename: str) -> None:
        self.original = original
        self.filename = filename
        self._bom = 0
        self._signature = 0
        self._line_starts: list[int] | None = None
        if isinstance(original, str):
            # A byte order mark is not part of the text; lone surrogates cannot
            # be UTF-8 and are shown escaped. Columns count UTF-8 bytes.
            if original.startswith("\ufeff"):
                self._bom = len(BOM)
                original = original[1:]
            self.text = original.encode("utf-8", "backslashreplace")
            self.encoding = "utf-8"
            self._converted = False
            return
        data = original
        name = None if encoding is None else text_encoding(encoding)
        if name == "utf-8-sig":
            name = "utf-8"
        if data.startswith(BOM) and name in (None, "utf-8"):
            # The DBC reader would report the mark; it is not part of the text.
            self._bom = len(BOM)
            data = data[len(BOM) :]
        if name is None:
            try:
                data.decode("utf-8")
                name = "utf-8"
            except UnicodeDecodeError:
                name = "cp1252"
        elif name == "utf-8":
            data.decode("utf-8")  # a file that is not UTF-8 fails here, not on a later read
        self.encoding = name
        self._converted = name != "utf-8"
        if not self._converted:
            self.text = data
            return
        # Codecs such as UTF-16 write a signature before any text; the file's
        # columns count from after it, on the first line.
        self._signature = len("".encode(name, "replace")) if name != "cp1252" else 0
        if self._signature and data.startswith("".encode(name, "replace")):
            self._bom = self._signature
        decoded = decode_cp1252(data) if name == "cp1252" else data.decode(name)
        self.text = decoded.removeprefix("\ufeff").encode("utf-8", "backslashreplace")

    @property
    def as_given(self) -> bool:
        """True when the reader sees the file's bytes unchanged."""
        return not self._converted and not self._bom

    def column(self, line: int, column: int) -> int:
        """The 1-based column in the file of a reader's position in `text`.

        Both readers count a column per byte and none for a carriage return;
        the file's column is counted the same way in the file's own bytes."""
        found = None if self.as_given else self._locate(line, column)
        if found is None:
            return column
        text, index = found
        prefix = text[:index].replace("\r", "")
        if self.encoding == "cp1252":
            width = len(prefix)
        else:
            width = len(prefix.encode(self.encoding, "replace")) - self._signature
        return 1 + width + (self._bom if line == 1 else 0)

    def original_bytes(self, line: int, column: int) -> bytes | None:
        """The file's bytes of the character at a reader's position, where the
        reader saw other bytes (those of the character in UTF-8)."""
        found = None if self.as_given else self._locate(line, column)
        if found is None:
            return None
        text, index = found
        if index >= len(text):
            return None
        character = text[index]
        if self.encoding == "cp1252":
            return bytes([_CP1252_TABLE.index(character)])
        return character.encode(self.encoding, "backslashreplace")

    def _locate(self, line: int, column: int) -> tuple[str, int] | None:
        """The decoded line of a reader's position, and the index in it of the
        character whose bytes hold that position."""
        if line < 1 or column < 1:
            return None
        start, end = self._line(line)
        if start is None or end is None:
            return None
        offset = start
        counted = 1
        while offset < end and counted < column:
            if self.text[offset] != 0x0D:
                counted += 1
            offset += 1
        text = self.text[start:end].decode("utf-8", "replace")
        # A position inside a character belongs to that character.
        index = len(self.text[start:offset].decode("utf-8", "ignore"))
        return text, index + max(0, column - counted)

    def _line(self, line: int) -> tuple[int, int] | tuple[None, None]:
        if self._line_starts is None:
            starts = [0]
            find = self.text.find
            at = find(b"\n")
            while at >= 0:
                starts.append(at + 1)
                at = find(b"\n", at + 1)
            self._line_starts = starts
        starts = self._line_starts
        if line > len(starts):
            return None, None
        start = starts[line - 1]
        end = starts[line] - 1 if line < len(starts) else len(self.text)
        return start, end


def text_encoding(name: str) -> str:
    """The codec's own name of a text encoding. Raises LookupError for an unknown name and for
    a codec that does not turn bytes into text (rot13, base64, ...)."""
    info = codecs.lookup(name)
    if not getattr(info, "_is_text_encoding", True):
        raise LookupError(f"{name!r} is not a text encoding")
    return info.name


def read_file(path: str | bytes | os.PathLike[str] | os.PathLike[bytes]) -> tuple[bytes, str]:
    """The file's bytes and its name as str. Raises what open() raises."""
    location = os.fspath(path)
    with open(location, "rb") as stream:
        data = stream.read()
    return data, os.fsdecode(location)


def format_of(name: str, data: bytes) -> str:
    """"dbc" or "ncf": by the suffix, otherwise by the first word of the text."""
    suffix = os.path.splitext(name)[1].lower()
    if suffix in (".dbc", ".ncf"):
        return suffix[1:]
    return "ncf" if first_word(data) == b"node_capability_file" else "dbc"


def first_word(data: bytes) -> bytes:
    """The first word of the text after blanks, comments and a byte order mark."""
    at = len(BOM) if data.startswith(BOM) else 0
    size = len(data)
    while at < size:
        byte = data[at]
        if byte in b" \t\r\n":
            at += 1
        elif data.startswith(b"//", at):
            end = data.find(b"\n", at)
            at = size if end < 0 else end + 1
        elif data.startswith(b"/*", at):
            end = data.find(b"*/", at + 2)
            at = size if end < 0 else end + 2
        else:
            break
    end = at
    while end < size and (chr(data[end]).isalnum() and data[end] < 0x80 or data[end] == 0x5F):
        end += 1
    return data[at:end]


def escaped(error: UnicodeDecodeError) -> str:
    """The text a reader could not decode, with the bytes that are not UTF-8
    shown as \\xNN."""
    return bytes(error.object).decode("utf-8", "backslashreplace")


def undo_latin1(text: str) -> str:
    """Undoes ferrow's re-encoding of a string literal from ISO 8859-1 to UTF-8.

    busdb hands ferrow UTF-8 text, which the reader encodes a second time;
    a text that was not re-encoded (a name, or a stray byte) comes back as it was."""
    if text.isascii():
        return text
    try:
        return text.encode("latin-1").decode("utf-8")
    except UnicodeError:
        return text


def unescape(text: str) -> str:
    """A string literal's text as Python reads text: \\" and \\\\ read as the characters they
    stand for, and line ends (\\r\\n, a lone \\r) as \\n, as in a file opened as text.

    The readers keep escapes and line ends as written; any other backslash stays as it is."""
    if "\r" in text:
        text = text.replace("\r\n", "\n").replace("\r", "\n")
    if "\\" not in text:
        return text
    parts: list[str] = []
    at = 0
    size = len(text)
    while True:
        slash = text.find("\\", at)
        if slash < 0 or slash + 1 >= size:
            parts.append(text[at:])
            return "".join(parts)
        parts.append(text[at:slash])
        escaped = text[slash + 1]
        parts.append(escaped if escaped in '"\\' else text[slash : slash + 2])
        at = slash + 2

