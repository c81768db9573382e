"""The semantic differences between two DBC databases: what was added, removed or changed, one
object field at a time, whatever the order and layout of their files.

    for change in busdb.diff(old, new):
        print(change)          # ~ EngineData.EngineSpeed: scale 0.25 -> 0.125

Messages are matched by name, then (those left) by frame id and frame format; signals by name
within their message; nodes, environment variables, value tables and attribute definitions by
name. Attributes are compared as the files set them (a changed default is one change of its
definition, not one of every object).
"""

from __future__ import annotations

from collections.abc import Iterable, Mapping, Sequence
from dataclasses import dataclass
from typing import Any, Final

from ._dbc_io import Content
from ._model import Value
from .dbc import Database, Message, RelationAttribute

__all__ = ["Change", "diff"]

_DATABASE_FIELDS: Final = ("version", "comment", "new_symbols", "bit_timing")
_MAPPINGS: Final = {"attributes": "attribute", "choices": "choice", "signal_groups": "signal group"}
"""Fields compared key by key, and how a key is named."""


@dataclass(frozen=True, slots=True)
class Change:
    """One difference between two databases.

    `sign` is "+" (only in the new database), "-" (only in the old one) or "~" (changed); `kind`
    says what the object is ("message", "signal", "node", "environment variable", "value table",
    "attribute definition", "relation attribute", "database"); `name` names it ("EngineData",
    "EngineData.EngineSpeed"; a message by its old name). A change "~" has the `field` that
    changed ("scale", "attribute GenMsgCycleTime", "choice 3") and its `old` and `new` values
    (None where one side has none).
    """

    sign: str
    kind: str
    name: str
    field: str | None = None
    old: object = None
    new: object = None

    def __str__(self) -> str:
        """`+ message Foo`, `- signal Bar.Baz`, `~ EngineData.EngineSpeed: scale 0.25 -> 0.125`."""
        if self.sign != "~":
            return f"{self.sign} {self.kind} {self.name}"
        where = self.name if self.kind in ("message", "signal") else f"{self.kind} {self.name}".rstrip()
        return f"~ {where}: {self.field} {_shown(self.old)} -> {_shown(self.new)}"


def _shown(value: object) -> str:
    """A value as a change shows it: texts quoted, numbers as Python writes them."""
    return repr(value) if isinstance(value, str) else str(value)


def diff(old: Database, new: Database) -> list[Change]:
    """The differences between two databases, in the order of the old one's objects (those only
    in the new one after them): the database's own fields, nodes, value tables, messages and
    their signals, environment variables, attribute definitions, relation attributes. Empty when
    the two read the same."""
    for database in (old, new):
        if not isinstance(database, Database):
            raise TypeError(f"diff compares two busdb.Database, not {type(database).__name__}")
    changes: list[Change] = []
    before, after = old._content, new._content
    for field in _DATABASE_FIELDS:
        _compare(changes, "database", "", field, getattr(before, field), getattr(after, field))
    _compare(changes, "database", "", "attributes", before.attributes, after.attributes)
    _values(changes, "node", before.nodes, after.nodes)
    for name, first, second in _matched(changes, "value table", before.value_tables, after.value_tables):
        _compare(changes, "value table", name, "choices", first, second)
    _added(changes, "value table", before.value_tables, after.value_tables)
    _messages(changes, old.messages, new.messages)
    _values(changes, "environment variable", before.environment_variables, after.environment_variables)
    _values(changes, "attribute definition", before.attribute_definitions, after.attribute_definitions)
    _relations(changes, before, after)
    return changes


def _compare(changes: list[Change], kind: str, name: str, field: str, old: object, new: object) -> None:
    """The changes of one field: key by key for a mapping field, else the field as a whole."""
    if old == new:
        return
    label = _MAPPINGS.get(field)
    if label is not None and isinstance(old, Mapping | None) and isinstance(new, Mapping | None):
        if old is not None and new is not None:
            for key in [*old, *(key for key in new if key not in old)]:
                if old.get(key) != new.get(key):
                    changes.append(Change("~", kind, name, f"{label} {key}", old.get(key), new.get(key)))
            return
    changes.append(Change("~", kind, name, field, old, new))


def _matched(
    changes: list[Change], kind: str, old: Mapping[str, Any], new: Mapping[str, Any]
) -> list[tuple[str, Any, Any]]:
    """The objects of both sides by name, as (name, old, new); those of one side are changes,
    added here: the removed ones now, the added ones by `_added` once the others are compared."""
    changes.extend(Change("-", kind, name) for name in old if name not in new)
    return [(name, value, new[name]) for name, value in old.items() if name in new]


def _added(changes: list[Change], kind: str, old: Iterable[str], new: Iterable[str]) -> None:
    known = set(old)
    changes.extend(Change("+", kind, name) for name in new if name not in known)


def _values(changes: list[Change], kind: str, old: Sequence[Value], new: Sequence[Value]) -> None:
    """Objects matched by name (the first of a name), compared field by field."""
    before, after = _by_name(old), _by_name(new)
    for name, first, second in _matched(changes, kind, before, after):
        _fields(changes, kind, name, first, second)
    _added(changes, kind, before, after)


def _by_name(objects: Iterable[Value]) -> dict[str, Value]:
    found: dict[str, Value] = {}
    for item in objects:
        found.setdefault(getattr(item, "name"), item)
    return found


def _fields(changes: list[Change], kind: str, name: str, old: Value, new: Value, skip: Iterable[str] = ()) -> None:
    before, after = old._fields(), new._fields()
    for field, value in before.items():
        if field not in skip:
            _compare(changes, kind, name, field, value, after[field])


def _messages(changes: list[Change], old: list[Message], new: list[Message]) -> None:
    """Messages matched by name, then (those left) by frame id and frame format; their signals
    by name."""
    old_names = {message.name for message in old}
    by_name: dict[str, Message] = {}
    by_id: dict[tuple[int, bool], Message] = {}
    for message in new:
        by_name.setdefault(message.name, message)
        if message.name not in old_names:
            by_id.setdefault((message.frame_id, message.is_extended_frame), message)
    taken: set[int] = set()
    pairs = []
    for message in old:
        other = by_name.get(message.name)
        if other is None or id(other) in taken:
            other = by_id.get((message.frame_id, message.is_extended_frame))
        if other is None or id(other) in taken:
            changes.append(Change("-", "message", message.name))
            continue
        taken.add(id(other))
        pairs.append((message, other))
    for message, other in pairs:
        _fields(changes, "message", message.name, message, other, skip=("signals",))
        before, after = _prefixed(message, message.signals), _prefixed(message, other.signals)
        for name, first, second in _matched(changes, "signal", before, after):
            _fields(changes, "signal", name, first, second, skip=("name",))
        _added(changes, "signal", before, after)
    changes.extend(Change("+", "message", message.name) for message in new if id(message) not in taken)


def _prefixed(message: Message, signals: Iterable[Value]) -> dict[str, Value]:
    """Signals by "Message.Signal" (the message's old name); the first of a name."""
    return {f"{message.name}.{name}": signal for name, signal in _by_name(signals).items()}


def _relations(changes: list[Change], old: Content, new: Content) -> None:
    """Relation values by attribute and the objects it relates."""
    before, after = _relation_values(old.relation_attributes), _relation_values(new.relation_attributes)
    for name, first, second in _matched(changes, "relation attribute", before, after):
        _compare(changes, "relation attribute", name, "value", first, second)
    _added(changes, "relation attribute", before, after)


def _relation_values(relations: Iterable[RelationAttribute]) -> dict[str, object]:
    """Relation values by "Attribute (node A, message M, signal S)"."""
    found: dict[str, object] = {}
    for relation in relations:
        related = (
            ("node", relation.node),
            ("message", relation.message),
            ("signal", relation.signal),
            ("environment variable", relation.environment_variable),
        )
        label = ", ".join(f"{what} {name}" for what, name in related if name is not None)
        found.setdefault(f"{relation.name} ({label})", relation.value)
    return found
