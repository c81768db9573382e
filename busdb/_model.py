"""What the two kinds of file busdb reads share, and the helpers of their lookups.

The model (busdb.dbc, busdb.ncf) imports neither its loader nor its checks: busdb._loading, which
knows the readers, the model and the checks, gives the model what it needs of them with
provide() when it is imported (always, by busdb's own __init__).
"""

from __future__ import annotations

import difflib
from collections.abc import Callable, Iterable
from typing import TYPE_CHECKING, Any, ClassVar, Final, NoReturn, Self

from ._pickling import built, child

if TYPE_CHECKING:
    from ._source import Source
    from .diagnostics import Diagnostic, Problem

__all__ = ["File", "Value", "missing", "parse", "provide"]

Reload = Callable[[str, bytes | str, str | None, str], object]
"""(format, the text as given, the encoding asked for, the file name) -> the file read again."""
Checks = Callable[[Any], "list[Problem]"]
Parse = Callable[[str, "Source"], "tuple[Any, list[Diagnostic], list[tuple[int, int]]]"]
"""(format, a text) -> the reader's record of it, its diagnostics, and the line and column of each
as the reader counted them."""

_reload: Reload | None = None
_checks: dict[str, Checks] = {}
_parse: Parse | None = None


def provide(reload: Reload, checks: dict[str, Checks], parse: Parse) -> None:
    """How a file is read again (to unpickle it), how each format is checked, and how a text is
    parsed (a database built in Python is its text, read)."""
    global _reload, _parse
    _reload = reload
    _parse = parse
    _checks.update(checks)


def parse(format: str, source: Source) -> tuple[Any, list[Diagnostic], list[tuple[int, int]]]:
    """The reader's record of a text, its diagnostics and their positions as the reader counted them."""
    assert _parse is not None, "busdb._loading provides the readers"
    return _parse(format, source)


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


class Value:
    """What the objects inside a database share, read from a file or built in Python: they are
    values. Two are equal when the fields their constructor takes are; `replace(**changes)` gives
    a copy with some changed (as dataclasses.replace); a loaded object pickles with its database,
    a built one by its fields."""

    __slots__ = ()

    _STANDS_FOR: ClassVar[dict[str, tuple[str, str | None]]] = {}
    """A keyword of the constructor that sets a field in its own way -> (the field, the attribute
    of the field `attributes` where it sets one): replace() leaves that to the keyword."""

    def _fields(self) -> dict[str, Any]:
        """The constructor's keyword arguments that make this object."""
        raise NotImplementedError

    def _place(self) -> tuple[object, str, object] | None:
        """(parent, attribute, key) of an object read from a file: parent.attribute[key] is it."""
        return None

    def _statement_name(self) -> str | None:
        """The name the object's statement writes, kept where it still fits the object's name."""
        return None

    def replace(self, **changes: Any) -> Self:
        """A copy with these fields changed, checked as the constructor checks them; the object
        itself is left as it is. A copy that keeps its name keeps the name its statement writes."""
        fields = self._fields()
        for keyword, (field, attribute) in self._STANDS_FOR.items():
            if keyword in changes and field not in changes:
                if attribute is None:
                    del fields[field]
                else:
                    fields[field] = {name: value for name, value in fields[field].items() if name != attribute}
        made = type(self)(**(fields | changes))
        short_name = self._statement_name()
        if "name" not in changes and short_name is not None:
            object.__setattr__(made, "_short_name", short_name)
        return made

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Value) or type(other) is not type(self):
            return NotImplemented
        return self is other or self._fields() == other._fields()

    def __hash__(self) -> int:
        return hash((type(self).__name__, getattr(self, "name", None)))

    def __reduce__(self) -> tuple[object, ...]:
        place = self._place()
        if place is not None:
            return (child, place)
        return (built, (type(self), self._fields(), self._statement_name()))


_SUGGESTIONS: Final = 3


def missing(what: str, key: object, names: Iterable[str]) -> KeyError:
    """The KeyError of a lookup that found nothing: `what` ("no message named 'X'") and, for a
    name, the closest names there are."""
    close = difflib.get_close_matches(key, list(dict.fromkeys(names)), n=_SUGGESTIONS) if isinstance(key, str) else []
    if not close:
        return KeyError(what)
    return KeyError(f"{what}; did you mean {' or '.join(repr(name) for name in close)}?")
