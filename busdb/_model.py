"""What the two kinds of file busdb reads share, and the helpers of their lookups.

The model (busdb.dbc, busdb.ncf) imports neither its loader nor its checks: busdb._loading, which
knows the readers, the model and the checks, gives the model what it needs of them with
provide() when it is imported (always, by busdb's own __init__).
"""

from __future__ import annotations

import difflib
from collections.abc import Callable, Iterable
from typing import TYPE_CHECKING, Any, ClassVar, Final, NoReturn

if TYPE_CHECKING:
    from ._source import Source
    from .diagnostics import Diagnostic, Problem

__all__ = ["File", "missing", "provide"]

Reload = Callable[[str, bytes | str, str | None, str], object]
"""(format, the text as given, the encoding asked for, the file name) -> the file read again."""
Checks = Callable[[Any], "list[Problem]"]

_reload: Reload | None = None
_checks: dict[str, Checks] = {}


def provide(reload: Reload, checks: dict[str, Checks]) -> None:
    """How a file is read again (to unpickle it) and how each format is checked."""
    global _reload
    _reload = reload
    _checks.update(checks)


class File:
    """What a Database and a NodeCapabilityFile share: the file they were read from, its
    encoding and the reader's diagnostics, check(), pickling (as the text, read again) and a
    short repr. The attributes are read-only."""

    format: ClassVar[str]
    """"dbc" or "ncf"."""

    _diagnostics: list[Diagnostic]
    _source: Source
    _encoding_argument: str | None

    def __init__(self, diagnostics: list[Diagnostic], source: Source, encoding: str | None) -> None:
        fill = object.__setattr__
        fill(self, "_diagnostics", diagnostics)
        fill(self, "_source", source)
        fill(self, "_encoding_argument", encoding)

    @property
    def filename(self) -> str:
        """The file's name, or the name given to load_string."""
        return self._source.filename

    @property
    def encoding(self) -> str:
        """The encoding the text was read in: "utf-8", "cp1252", or the one named."""
        return self._source.encoding

    @property
    def diagnostics(self) -> list[Diagnostic]:
        """What the reader found wrong in the text, in file order."""
        return self._diagnostics

    def check(self) -> list[Problem]:
        """What a tool of the bus would refuse and the reader accepts, each with the line and
        column of the statement behind it; empty for a correct file."""
        return _checks[self.format](self)

    def __reduce__(self) -> tuple[object, ...]:
        return (_reload, (self.format, self._source.original, self._encoding_argument, self.filename))

    def __setattr__(self, name: str, value: object) -> NoReturn:
        raise AttributeError(f"cannot set {name!r}: a {type(self).__name__} is read-only")

    def __delattr__(self, name: str) -> NoReturn:
        raise AttributeError(f"cannot delete {name!r}: a {type(self).__name__} is read-only")

    def _summary(self) -> str:
        """What the repr shows between the name and the diagnostics."""
        raise NotImplementedError

    def __repr__(self) -> str:
        return (
            f"<busdb.{type(self).__name__} {self.filename!r}: {self._summary()},"
            f" {len(self.diagnostics)} diagnostics>"
        )


_SUGGESTIONS: Final = 3


def missing(what: str, key: object, names: Iterable[str]) -> KeyError:
    """The KeyError of a lookup that found nothing: `what` ("no message named 'X'") and, for a
    name, the closest names there are."""
    close = difflib.get_close_matches(key, list(dict.fromkeys(names)), n=_SUGGESTIONS) if isinstance(key, str) else []
    if not close:
        return KeyError(what)
    return KeyError(f"{what}; did you mean {' or '.join(repr(name) for name in close)}?")
