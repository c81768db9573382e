"""File names for names that may hold any text (a message's long name comes from an attribute).

A name becomes a plain file name inside the output folder whatever it holds: letters, digits, `_`
and `-` stay, every other character is written as `%XX` of its UTF-8 bytes (so `../x`, a path
separator, NUL, a dot or a space can never take effect), a name Windows reserves (`CON`, `NUL`,
`COM1`, ...) has its first letter escaped, and a name too long for a file system keeps its start
and ends in a hash of the whole. Names that would still meet, also on a file system that ignores
case, get `~2`, `~3`, ... in the order they are given.
"""

from __future__ import annotations

import hashlib
import string
from collections.abc import Iterable
from typing import Final

__all__ = ["escaped", "file_names"]

_KEPT: Final = frozenset(string.ascii_letters + string.digits + "_-")
_RESERVED: Final = frozenset(
    ["CON", "PRN", "AUX", "NUL"] + [f"{kind}{digit}" for kind in ("COM", "LPT") for digit in "0123456789"]
)
# Common file systems take 255 bytes a name; this leaves room for the suffix and a counter.
_LONGEST: Final = 200
_HASH_LENGTH: Final = 8


def _escape(character: str) -> str:
    if character in _KEPT:
        return character
    # surrogatepass: names read from undecodable bytes keep them as lone surrogates.
    return "".join(f"%{byte:02X}" for byte in character.encode("utf-8", "surrogatepass"))


def escaped(name: str) -> str:
    """The name as a plain file name (without suffix) that means nothing to any file system."""
    text = "".join(_escape(character) for character in name)
    if not text:
        return "%"  # no escaped name is a lone %, since % is always written as %25
    if text.upper() in _RESERVED:
        text = _escape_first(text)
    if len(text) > _LONGEST:
        digest = hashlib.sha256(name.encode("utf-8", "surrogatepass")).hexdigest()[:_HASH_LENGTH]
        cut = _LONGEST - _HASH_LENGTH - 1
        # Never cut inside an escape: a % within its last two characters goes too.
        percent = text.rfind("%", cut - 2, cut)
        if percent >= 0:
            cut = percent
        text = f"{text[:cut]}~{digest}"
    return text


def _escape_first(text: str) -> str:
    return f"%{ord(text[0]):02X}{text[1:]}"


def file_names(names: Iterable[str], suffix: str) -> dict[str, str]:
    """Name -> its file name (escaped, with the suffix), all distinct, also without case; the
    first of equal names is kept."""
    chosen: dict[str, str] = {}
    taken: set[str] = set()
    for name in names:
        if name in chosen:
            continue
        stem = escaped(name)
        candidate = stem + suffix
        counter = 2
        while candidate.casefold() in taken:
            candidate = f"{stem}~{counter}{suffix}"
            counter += 1
        taken.add(candidate.casefold())
        chosen[name] = candidate
    return chosen
