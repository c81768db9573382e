"""The DBC format as busdb reads and writes it, side by side.

Reading: `Tables` holds what the statements after the messages say about each object (comments,
value names, attribute definitions and values, transmitters, value types, signal groups, long
names), by the name or id the file refers to it with; the model (busdb.dbc) makes its objects of
the reader's records and these tables. What the records lack is read from the text: the bit
timing of BS_ and the access type of EV_ here, SG_MUL_VAL_ in busdb._multiplexing.

Writing: `write` gives a database's `Content` as DBC text in one canonical form, whether the
database was read or built: the statements in the order CANdb++ writes them (version, new symbols,
bit timing, nodes, value tables, messages with their signals, transmitters, environment variables,
comments, attribute definitions, defaults and values, relation values, value names, signal groups,
value types, SG_MUL_VAL_), the objects in their order, numbers in their shortest exact form,
strings escaped, attributes as set (not the defaults filled in), names longer than a statement
takes as unique short names with their System...LongSymbol attributes. Reading the text gives the
same content back.
"""

from __future__ import annotations

import dataclasses
import itertools
import re
from collections.abc import Callable, Iterable, Iterator, Mapping, Sequence
from dataclasses import dataclass
from typing import TYPE_CHECKING, Final, Protocol, TypeVar

from . import _multiplexing
from ._arguments import is_dbc_name
from ._dbc_format import PLACEHOLDER_NODE, SignalKey, signal_key
from ._source import unescape
from ._statements import KEYWORDS, StatementIndex, Token, tokens
from .attributes import AttributeDefinition, AttributeValue

if TYPE_CHECKING:
    import tamsil

    from .dbc import Database, EnvironmentVariable, Message, Node, RelationAttribute

__all__ = ["Content", "Tables", "access_types", "bit_timing", "choices_of", "completed", "filled", "write"]

LONG_NAMES: Final = {
    "node": "SystemNodeLongSymbol",
    "message": "SystemMessageLongSymbol",
    "signal": "SystemSignalLongSymbol",
    "environment_variable": "SystemEnvVarLongSymbol",
}
SHORT_NAME_LENGTH: Final = 32
"""The longest name tools write in a statement; a longer one goes into its LongSymbol attribute."""

FLOAT_TYPES: Final[dict[int | None, str]] = {1: "single", 2: "double"}
"""SIG_VALTYPE_ numbers of the IEEE float kinds."""

DEFAULT_ACCESS_TYPE: Final = "DUMMY_NODE_VECTOR0"

# Reader numbers of Comment.Type and AttributeValue.ObjectType.
_NODE, _MESSAGE, _SIGNAL, _ENVVAR = 0, 1, 2, 3

_Key = TypeVar("_Key", str, int, SignalKey)


# Reading


def choices_of(table: tamsil.ValueTable) -> dict[int, str]:
    """A value table's descriptions by raw value; a value that is not a whole
    number cannot be a raw signal value and is left out."""
    result: dict[int, str] = {}
    for entry in table.descriptions:
        value = entry.value
        if value.is_integer():  # neither infinite nor NaN
            text = entry.description
            result[int(value)] = unescape(text) if "\\" in text or "\r" in text else text
    return result


def filled(definitions: dict[str, AttributeDefinition], written: dict[str, str] | None) -> dict[str, AttributeValue]:
    """Every attribute defined for a kind of object: the value the file sets,
    typed, or the definition's default; then values set without a definition,
    as text."""
    result: dict[str, AttributeValue] = {}
    written = written or {}
    for name, definition in definitions.items():
        text = written.get(name)
        result[name] = definition.default if text is None else definition.value(text)
    for name, text in written.items():
        if name not in definitions:
            result[name] = unescape(text)
    return result


def written_values(
    definitions: dict[str, AttributeDefinition], written: dict[str, str] | None, long_name: str | None = None
) -> dict[str, AttributeValue]:
    """The values the file sets for an object, typed (a value without a definition as text), in
    the file's order; the long name's attribute left out (the object's name holds it)."""
    result: dict[str, AttributeValue] = {}
    for name, text in (written or {}).items():
        if name != long_name:
            definition = definitions.get(name)
            result[name] = unescape(text) if definition is None else definition.value(text)
    return result


def set_or_default(
    definitions: dict[str, AttributeDefinition], written: dict[str, str] | None, name: str
) -> AttributeValue | None:
    """An attribute's value as the file sets it, typed, else the default its BA_DEF_DEF_ writes,
    else None (not the default busdb fills in for a definition without one)."""
    definition = definitions.get(name)
    text = (written or {}).get(name)
    if text is not None:
        return unescape(text) if definition is None else definition.value(text)
    if definition is not None:
        return definition.written_default
    return None


class Tables:
    """What the statements after the messages say about each object, by the
    name or id the file refers to it with. Built once per database, when first
    needed."""

    def __init__(self, record: tamsil.DbcFile) -> None:
        self.generic_comment: str | None = None
        self.node_comments: dict[str, str] = {}
        self.message_comments: dict[int, str] = {}
        self.signal_comments: dict[SignalKey, str] = {}
        self.variable_comments: dict[str, str] = {}
        for comment in record.comments:
            kind = int(comment.type)
            text = unescape(comment.comment)
            if kind == _MESSAGE:
                self.message_comments[comment.id] = text
            elif kind == _SIGNAL:
                self.signal_comments[(comment.id, comment.name)] = text
            elif kind == _NODE:
                self.node_comments[comment.name] = text
            elif kind == _ENVVAR:
                self.variable_comments[comment.name] = text
            else:
                self.generic_comment = text

        # The VAL_ of a signal, and by a bare name a VAL_TABLE_ and the VAL_ of
        # an environment variable.
        self.signal_choices: dict[SignalKey, tamsil.ValueTable] = {}
        self.named_choices: dict[str, tamsil.ValueTable] = {}
        for table in record.value_tables:
            key = signal_key(table)
            if key is not None:
                self.signal_choices[key] = table
            else:
                self.named_choices[table.name] = table

        self.definitions: dict[str, dict[str, AttributeDefinition]] = {}
        self.all_definitions: list[AttributeDefinition] = []
        for definition_record in record.attribute_definitions:
            definition = AttributeDefinition._read(definition_record)
            self.all_definitions.append(definition)
            # The first definition of a name holds, as for BA_DEF_DEF_.
            self.definitions.setdefault(definition.object_kind, {}).setdefault(definition.name, definition)

        self.network_values: dict[str, str] = {}
        self.node_values: dict[str, dict[str, str]] = {}
        self.message_values: dict[int, dict[str, str]] = {}
        self.signal_values: dict[SignalKey, dict[str, str]] = {}
        self.variable_values: dict[str, dict[str, str]] = {}
        self.relation_values: list[tamsil.AttributeValue] = []
        for value in record.attribute_values:
            kind = int(value.object_type)
            name = value.name
            if "\\" in name or "\r" in name:
                name = unescape(name)
            if kind == _MESSAGE:
                self.message_values.setdefault(value.message_id, {})[name] = value.value
            elif kind == _SIGNAL:
                key = (value.message_id, value.second_object_name)
                self.signal_values.setdefault(key, {})[name] = value.value
            elif kind == _NODE:
                self.node_values.setdefault(value.object_name, {})[name] = value.value
            elif kind == _ENVVAR:
                self.variable_values.setdefault(value.object_name, {})[name] = value.value
            elif kind < 7:
                self.relation_values.append(value)
            else:
                self.network_values[name] = value.value

        self.node_renames = self._long_names("node", self.node_values)
        self.message_long_names = self._long_names("message", self.message_values)
        self.signal_long_names = self._long_names("signal", self.signal_values)
        self.variable_long_names = self._long_names("environment_variable", self.variable_values)

        self.transmitters: dict[int, list[str]] = {}
        for transmitter in record.message_transmitters:
            self.transmitters.setdefault(transmitter.message_id, []).extend(transmitter.transmitters)
        self.value_types: dict[SignalKey, int] = {
            (entry.message_id, entry.signal_name): entry.value_type for entry in record.signal_extended_value_types
        }
        self.signal_groups: dict[int, list[tamsil.SignalGroup]] = {}
        for group in record.signal_groups:
            self.signal_groups.setdefault(group.message_id, []).append(group)

    def definitions_of(self, kind: str) -> dict[str, AttributeDefinition]:
        return self.definitions.get(kind, {})

    @staticmethod
    def _long_names(kind: str, values: dict[_Key, dict[str, str]]) -> dict[_Key, str]:
        """The long names that attributes give, for names longer than a DBC
        statement takes, by the name or key the file uses."""
        attribute = LONG_NAMES[kind]
        return {key: unescape(written[attribute]) for key, written in values.items() if written.get(attribute)}


_BIT_TIMING: Final = re.compile(rb"BS_[ \t\r\n]*:[ \t\r\n]*\d")
"""Where a BS_ statement may give a bit timing (a quick look, before any index is made)."""


def bit_timing(index: StatementIndex) -> tuple[int, int, int] | None:
    """(baud rate, BTR1, BTR2) of the first BS_ statement the reader read that gives them
    ("BS_: 500 : 12,34"), or None."""
    shape = [("other", b":"), ("int", None), ("other", b":"), ("int", None), ("other", b","), ("int", None)]
    for statement in index.read(b"BS_"):
        tokens = index.tokens(statement)[1:7]
        if len(tokens) == len(shape) and all(t.kind == k and text in (None, t.text) for t, (k, text) in zip(tokens, shape)):
            return int(tokens[1].text), int(tokens[3].text), int(tokens[5].text)
    return None


def may_have_bit_timing(text: bytes) -> bool:
    """False when the text surely gives no bit timing (a quick look, no index: a search for the
    keyword's bytes, which most files have once, as "BS_:" alone)."""
    at = text.find(b"BS_")
    while at >= 0:
        if _BIT_TIMING.match(text, at):
            return True
        at = text.find(b"BS_", at + 3)
    return False


_VARIABLE: Final = re.compile(rb"EV_[ \t\r\n]+([A-Za-z_][A-Za-z0-9_]*)")
"""Where an EV_ statement may start: found by its keyword alone (a quick search, no index)."""


def access_types(text: bytes, records: Sequence[tamsil.EnvironmentVariable]) -> list[str]:
    """The access type word of each EV_ statement (DUMMY_NODE_VECTOR0, ...), which its record does
    not keep: the first name after the initial value and the number; "" where there is none.

    The statements are found in the text in the records' order, each one where the keyword stands
    alone and the name, type, range, initial value and number are the record's own, so that the
    text of a comment that looks like one is passed over."""
    found = [""] * len(records)
    number = 0
    for match in _VARIABLE.finditer(text):
        if number == len(records):
            break
        start = match.start()
        if start and (text[start - 1 : start].isalnum() or text[start - 1] == 0x5F):
            continue
        record = records[number]
        if match[1] != record.name.encode():
            continue
        word = _access_type(tokens(text, start, len(text)), record)
        if word is not None:
            found[number] = word
            number += 1
    return found


def _access_type(statement: Iterator[Token], record: tamsil.EnvironmentVariable) -> str | None:
    """The access type of an EV_ statement's tokens ("" for none), None when they are not those of
    the record: EV_ name : type [ min | max ] unit initial id ACCESS ..."""
    read = list(itertools.islice(statement, 13))
    shape = "".join(token.kind[0] if token.kind != "other" else token.text.decode("latin-1") for token in read)
    # w w : i [ n | n ] s n i w, where a number (n) is an int or a float.
    match = re.fullmatch(r"ww:i\[([if])\|([if])\]s([if])i(w?).*", shape)
    if match is None:
        return None
    numbers = (int(read[3].text), float(read[5].text), float(read[7].text), float(read[10].text), int(read[11].text))
    if numbers != (record.type, record.min, record.max, record.initial_value, record.id):
        return None
    return read[12].text.decode("utf-8", "replace") if match[4] else ""


# Writing


@dataclass(frozen=True, slots=True)
class Content:
    """What a database holds, as its DBC text writes it: the fields of a Database. Two databases
    are equal when their contents are."""

    version: str
    new_symbols: list[str]
    bit_timing: tuple[int, int, int] | None
    nodes: list[Node]
    value_tables: dict[str, dict[int, str]]
    messages: list[Message]
    """Every message in order, the pseudo-message of independent signals included."""
    environment_variables: list[EnvironmentVariable]
    comment: str | None
    attribute_definitions: list[AttributeDefinition]
    attributes: dict[str, AttributeValue]
    """The network's attributes as set."""
    relation_attributes: list[RelationAttribute]


class _Named(Protocol):
    @property
    def name(self) -> str: ...
    def _statement_name(self) -> str | None: ...


def short_name(name: str) -> str:
    """The name a statement writes for a name: the name itself where it is a DBC name of at most
    32 characters, else one made of it (letters, digits and _, cut to 32 characters)."""
    if len(name) <= SHORT_NAME_LENGTH and is_dbc_name(name) and name.encode() not in KEYWORDS:
        return name
    made = re.sub(r"[^A-Za-z0-9_]", "_", name, flags=re.ASCII)
    if not made or made[0].isdigit() or made.encode() in KEYWORDS:
        made = "_" + made
    return made[:SHORT_NAME_LENGTH]


def _short_names(objects: Sequence[_Named]) -> list[str]:
    """The names the statements of these objects write: a loaded object's own, else short_name()
    of its name, made unique (a number at its end) where it had to be made."""
    taken = {name for name in (o._statement_name() for o in objects) if name is not None}
    taken.update(o.name for o in objects if o._statement_name() is None and short_name(o.name) == o.name)
    result = []
    for item in objects:
        name = item._statement_name()
        if name is None:
            name = short_name(item.name)
            if name != item.name:
                base, number = name, 0
                while name in taken:
                    number += 1
                    suffix = f"_{number}"
                    name = base[: SHORT_NAME_LENGTH - len(suffix)] + suffix
                taken.add(name)
        result.append(name)
    return result


def needs_long_name(item: _Named) -> bool:
    """Whether an object's name is longer, or other, than its statement can write."""
    written = item._statement_name()
    return item.name != (short_name(item.name) if written is None else written)


def _number(value: float) -> str:
    """A number in its shortest form that reads back exactly: 100, not 100.0."""
    if value.is_integer() and -1e16 < value < 1e16:
        return str(int(value))
    return repr(value)


def _numeral(value: int | float) -> str:
    return str(value) if isinstance(value, int) else _number(value)


def _quoted(text: str) -> str:
    if '"' in text or "\\" in text:
        text = text.replace("\\", "\\\\").replace('"', '\\"')
    return f'"{text}"'


def _pairs(values: Mapping[int, str]) -> str:
    """Value names as VAL_ and VAL_TABLE_ write them, the space before the ';' included."""
    return "".join(
        f'{value} "{text}" ' if '"' not in text and "\\" not in text else f"{value} {_quoted(text)} "
        for value, text in values.items()
    )


def _described(table: tamsil.ValueTable) -> str:
    """_pairs(choices_of(table)) in one pass over the descriptions where no value comes twice."""
    parts = []
    seen: set[int] = set()
    for entry in table.descriptions:
        value = entry.value
        if value.is_integer():
            number = int(value)
            if number in seen:
                return _pairs(choices_of(table))  # the last name of a value holds, in its first place
            seen.add(number)
            text = entry.description
            if "\\" in text or "\r" in text or '"' in text:
                parts.append(f"{number} {_quoted(unescape(text))} ")
            else:
                parts.append(f'{number} "{text}" ')
    return "".join(parts)


def _ranges(values: Sequence[int]) -> str:
    """Switch values as the ranges of SG_MUL_VAL_ ("3-3, 5-7"); none as a range that ends before
    it starts."""
    runs: list[list[int]] = []
    for value in values:
        if runs and value == runs[-1][1] + 1:
            runs[-1][1] = value
        else:
            runs.append([value, value])
    return ", ".join(f"{first}-{last}" for first, last in runs) if runs else "1-0"


def _attribute_text(value: AttributeValue, definition: AttributeDefinition | None) -> str:
    """A value as BA_ writes it: an ENUM's label as its index, numbers bare, texts quoted."""
    if isinstance(value, str):
        if definition is not None and definition.value_type == "ENUM" and value in definition.choices:
            return str(definition.choices.index(value))
        return _quoted(value)
    return _numeral(value)


def _default_text(value: AttributeValue) -> str:
    """A default as BA_DEF_DEF_ writes it: an ENUM's label as the label."""
    return _quoted(value) if isinstance(value, str) else _numeral(value)


_DEFINITION_TARGETS: Final = {
    "node": "BA_DEF_ BU_ ",
    "message": "BA_DEF_ BO_ ",
    "signal": "BA_DEF_ SG_ ",
    "environment_variable": "BA_DEF_ EV_ ",
    "network": "BA_DEF_ ",
    "node_signal": "BA_DEF_REL_ BU_SG_REL_ ",
    "node_environment_variable": "BA_DEF_REL_ BU_EV_REL_ ",
    "node_message": "BA_DEF_REL_ BU_BO_REL_ ",
}


def write(content: Content, loaded: Database | None = None) -> str:
    """The canonical DBC text of a content. `loaded` is the database the content is of, unchanged
    (to_dbc): its messages' signals are then written from the reader's records, without making
    their objects."""
    return _Writer(content, loaded).text()


class _Writer:
    def __init__(self, content: Content, loaded: Database | None) -> None:
        self.content = content
        self.loaded = loaded
        self.kinds: dict[str, dict[str, AttributeDefinition]] = {}
        for definition in content.attribute_definitions:
            self.kinds.setdefault(definition.object_kind, {}).setdefault(definition.name, definition)
        self.order = {kind: {name: number for number, name in enumerate(names)} for kind, names in self.kinds.items()}
        """The place of each attribute among those defined for its kind of object."""
        self.node_names = _short_names(content.nodes)
        self.nodes = _lookup(content.nodes, self.node_names)
        self.variable_names = _short_names(content.environment_variables)
        self.variables = _lookup(content.environment_variables, self.variable_names)
        self.same_id: dict[int, list[Message]] = {}
        for message in content.messages:
            self.same_id.setdefault(message._raw_id, []).append(message)
        self.messages: dict[str, tuple[int, dict[str, str]]] = {}
        """Message name (long and as written) -> its id as written and its signals' names (what
        relation values name)."""
        self.written: set[object] = set()
        """What was written of the keys by which statements name objects (a message's id, (id,
        signal)): two messages of one id, two signals of one name share their comments,
        attributes, value names, value types, groups and SG_MUL_VAL_ statements."""
        self.blocks: list[str] = []
        self.transmitters: list[str] = []
        self.variable_lines: list[str] = []
        self.comments: list[str] = []
        self.values: list[str] = []
        self.relations: list[str] = []
        self.descriptions: list[str] = []
        self.groups: list[str] = []
        self.value_types: list[str] = []
        self.selections: list[str] = []
        self.numbers: dict[float, str] = {}
        """The text of each number written: most signals share theirs."""
        self.scalings: dict[tuple[float, float, float, float], str] = {}
        """The text of each scale, offset and range written."""
        self.sorted: dict[tuple[str, ...], list[str]] = {}
        """Attribute names in their order, by the kind of object and the names as the file sets them."""
        self.about: set[SignalKey] | None = None
        self.about_ids: set[int] = set()
        self.texts: dict[tuple[str, str, str], tuple[str, str]] = {}
        """A BA_ statement before and after its object, by the kind of object, the attribute's name
        and its text in the file."""

    def text(self) -> str:
        content = self.content
        if content.comment is not None:
            self.comments.append(f"CM_ {_quoted(content.comment)};")
        self.attributes("network", "", content.attributes)
        for node, name in zip(content.nodes, self.node_names):
            self.node(node, name)
        for message, name in zip(content.messages, _short_names(content.messages)):
            self.message(message, name)
        for variable, name in zip(content.environment_variables, self.variable_names):
            self.variable(variable, name)
        for relation in content.relation_attributes:
            self.relation(relation)
        timing = "" if content.bit_timing is None else " {} : {},{}".format(*content.bit_timing)
        sections = [
            [f"VERSION {_quoted(content.version)}"],
            ["NS_ :", *(f"\t{symbol}" for symbol in content.new_symbols)],
            [f"BS_:{timing}"],
            [" ".join(["BU_:", *self.node_names])],
            [f"VAL_TABLE_ {name} {_pairs(values)};" for name, values in content.value_tables.items()],
            ["\n\n".join(self.blocks)] if self.blocks else [],
            self.transmitters,
            self.variable_lines,
            self.comments,
            self.definitions(),
            self.values,
            self.relations,
            self.descriptions,
            self.groups,
            self.value_types,
            self.selections,
        ]
        return "\n\n".join("\n".join(lines) for lines in sections if lines) + "\n"

    def node_name(self, name: str) -> str:
        return self.nodes.get(name, name)

    def attributes(self, kind: str, target: str, values: Mapping[str, AttributeValue]) -> None:
        """BA_ statements of one object, in the order of the definitions, then those without one."""
        if not values:
            return
        definitions = self.kinds.get(kind, {})
        names: Iterable[str] = values
        if len(values) > 1:
            names = sorted(values, key=_ordered(self.order.get(kind, {})))
        for name in names:
            text = _attribute_text(values[name], definitions.get(name))
            self.values.append(f"BA_ {_quoted(name)} {target}{text};")

    def node(self, node: Node, name: str) -> None:
        if node.comment is not None:
            self.comments.append(f"CM_ BU_ {name} {_quoted(node.comment)};")
        self.attributes("node", f"BU_ {name} ", _with_long_name(node._written_attributes(), "node", node.name, name))

    def message(self, message: Message, name: str) -> None:
        raw_id = message._raw_id
        senders = [self.node_name(sender) for sender in message.senders]
        lines = [f"BO_ {raw_id} {name}: {message.length} {senders[0] if senders else PLACEHOLDER_NODE}"]
        # A message of the database being written is written from its records and tables.
        tables = self.loaded._tables if self.loaded is not None and message._database is self.loaded else None
        if raw_id not in self.written:
            self.transmitters_of(raw_id, senders)
            self.written.add(raw_id)
            if message.comment is not None:
                self.comments.append(f"CM_ BO_ {raw_id} {_quoted(message.comment)};")
            if tables is None:
                attributes = _with_long_name(message._written_attributes(), "message", message.name, name)
                self.attributes("message", f"BO_ {raw_id} ", attributes)
            elif raw_id in tables.message_values:
                self.attributes_as_read("message", tables.message_values[raw_id], f"BO_ {raw_id} ", name)
        if tables is None:
            names = self.signals(message, lines)
            groups = {group: [names.get(member, member) for member in members]
                      for group, members in message.signal_groups.items()}  # fmt: skip
        else:
            names = self.signals_as_read(message, tables, lines)
            # As Message.signal_groups reads them, without making the signals.
            read = tables.signal_groups.get(raw_id, ()) if tables.signal_groups else ()
            groups = {group.name: group.signals for group in read}
        if self.content.relation_attributes:
            for key in (message.name, name):
                self.messages.setdefault(key, (raw_id, names))
        for group, members in groups.items():
            if ("SIG_GROUP_", raw_id, group) not in self.written:  # two messages of an id share their groups
                self.written.add(("SIG_GROUP_", raw_id, group))
                self.groups.append(f"SIG_GROUP_ {raw_id} {group} 1 : {' '.join(members)};")
        self.blocks.append("\n".join(lines))

    def transmitters_of(self, raw_id: int, senders: list[str]) -> None:
        """The BO_TX_BU_ statement of a message id: every sender of its message (`senders`, the
        first BO_ writes). Messages of one id (which a file should not have) share the statement:
        it lists then what gives each its senders, where some list does."""
        same = self.same_id[raw_id]
        if len(same) == 1:
            if len(senders) > 1:
                self.transmitters.append(f"BO_TX_BU_ {raw_id} : {','.join(senders)};")
            return
        lists = [[self.node_name(sender) for sender in message.senders] for message in same]
        if all(len(names) <= 1 for names in lists):
            return
        candidates = [option for names in lists for option in (names, names[1:], [*names[1:], *names[:1]])]
        chosen = next(
            (option for option in candidates if all(list(dict.fromkeys(s[:1] + option)) == s for s in lists)),
            lists[0],
        )
        self.transmitters.append(f"BO_TX_BU_ {raw_id} : {','.join(chosen)};")

    def signals(self, message: Message, lines: list[str]) -> dict[str, str]:
        """The SG_ lines of a message's signals, and the statements about them."""
        raw_id = message._raw_id
        signals = message.signals
        short_names = _short_names(signals)
        names = _lookup(signals, short_names)
        rows = [
            (
                short,
                signal.is_multiplexer,
                signal.multiplexer_ids,
                None if signal.multiplexer_signal is None else names.get(signal.multiplexer_signal, signal.multiplexer_signal),
            )
            for signal, short in zip(signals, short_names)
        ]
        for signal, short, mark in zip(signals, short_names, self.multiplexing(raw_id, rows)):
            minimum, maximum = signal.minimum, signal.maximum
            lines.append(
                self.signal_line(
                    short,
                    mark,
                    signal.start,
                    signal.length,
                    0 if signal.byte_order == "big_endian" else 1,
                    "-" if signal.is_signed else "+",
                    signal.scale,
                    signal.offset,
                    0.0 if minimum is None else minimum,
                    0.0 if maximum is None else maximum,
                    signal.unit,
                    [self.node_name(receiver) for receiver in signal.receivers],
                )
            )
            attributes = _with_long_name(signal._written_attributes(), "signal", signal.name, short)
            self.about_signal(raw_id, short, signal.comment, signal.choices, attributes, signal.float_type)
        return names

    def signals_as_read(self, message: Message, tables: Tables, lines: list[str]) -> dict[str, str]:
        """signals() of a message of the database being written, from the reader's records (the
        hot loop of to_dbc: no object is made, and what no signal has is not looked up)."""
        loaded = self.loaded
        assert loaded is not None and message._record is not None
        raw_id = message._raw_id
        records = message._record.signals
        indicators = [record.multiplexer_indicator for record in records]
        chosen = loaded._selections.get(raw_id)
        names: list[str] | None = None
        if chosen or any(indicators):
            names = [record.name for record in records]
            marks = list(zip(names, indicators))
            selected = _multiplexing.select(marks, chosen or {})
            rows = [(short, mark.endswith("M"), ids, switch) for (short, mark), (ids, switch) in zip(marks, selected)]
            indicators = self.multiplexing(raw_id, rows)
        statements = self.signal_statements(tables)
        about = statements if raw_id in self.about_ids else None
        scaling = self.scalings
        for number, (record, mark) in enumerate(zip(records, indicators)):
            short = record.name if names is None else names[number]
            receivers = record.receivers
            if PLACEHOLDER_NODE in receivers:
                receivers = [receiver for receiver in receivers if receiver != PLACEHOLDER_NODE]
            unit = record.unit
            if "\\" in unit or '"' in unit:
                unit = _quoted(unescape(unit) if "\\" in unit else unit)
            else:
                unit = f'"{unit}"'
            numbers = (record.factor, record.offset, record.minimum, record.maximum)
            lines.append(
                f" SG_ {short}{f' {mark} :' if mark else ' :'} {record.start_bit}|{record.size}"
                f"@{0 if record.byte_order == 0 else 1}{record.sign}"
                f" {scaling.get(numbers) or self.scaling(*numbers)} {unit} {','.join(receivers) or PLACEHOLDER_NODE}"
            )
            if about is not None and (raw_id, short) in about:
                self.about_signal_as_read(tables, (raw_id, short))
        if not self.content.relation_attributes:
            return {}  # the signals' names serve the relations only (groups are written as read)
        shorts = [record.name for record in records] if names is None else names
        found = {short: short for short in shorts}
        if tables.signal_long_names:
            long_names = {tables.signal_long_names.get((raw_id, short), short): short for short in reversed(shorts)}
            found = long_names | found
        return found

    def signal_statements(self, tables: Tables) -> set[SignalKey]:
        """The signals (id as written, name) that have comments, value names, attributes or value
        types; their message ids in `about_ids`."""
        if self.about is None:
            self.about = {
                *tables.signal_comments,
                *tables.signal_choices,
                *tables.signal_values,
                *tables.value_types,
            }
            self.about_ids = {raw_id for raw_id, _ in self.about}
        return self.about

    def about_signal_as_read(self, tables: Tables, key: SignalKey) -> None:
        """about_signal() of a signal of the database being written, from its tables."""
        raw_id, name = key
        comment = tables.signal_comments.get(key)
        table = tables.signal_choices.get(key)
        written = tables.signal_values.get(key)
        value_type = tables.value_types.get(key)
        if key in self.written:
            return
        self.written.add(key)
        if comment is not None:
            self.comments.append(f"CM_ SG_ {raw_id} {name} {_quoted(comment)};")
        if written:
            self.attributes_as_read("signal", written, f"SG_ {raw_id} {name} ", name)
        if table is not None:
            self.descriptions.append(f"VAL_ {raw_id} {name} {_described(table)};")
        float_type = FLOAT_TYPES.get(value_type)
        if float_type is not None:
            self.value_types.append(f"SIG_VALTYPE_ {raw_id} {name} : {1 if float_type == 'single' else 2};")

    def attributes_as_read(self, kind: str, written: dict[str, str], target: str, name: str) -> None:
        """attributes() of a message or signal of the database being written, from the texts the
        file sets: a text is typed and written again once per database (most objects share theirs)."""
        names: Iterable[str] = written
        if len(written) > 1:
            # Most objects set the same attributes, in the same order: each order is sorted once.
            found = (kind, *written)
            names = self.sorted.get(found) or self.sort(found)
        long_name = LONG_NAMES[kind]
        for attribute in names:
            raw = written[attribute]
            if attribute == long_name and unescape(raw) in ("", name):
                continue  # no long name: the statement writes the name
            parts = self.texts.get((kind, attribute, raw))
            if parts is None:
                definition = self.kinds.get(kind, {}).get(attribute)
                value = unescape(raw) if definition is None else definition.value(raw)
                text = (f"BA_ {_quoted(attribute)} ", f"{_attribute_text(value, definition)};")
                parts = self.texts[(kind, attribute, raw)] = text
            self.values.append(parts[0] + target + parts[1])

    def sort(self, names: tuple[str, ...]) -> list[str]:
        """The attribute names of an object (its kind, then the names), as attributes() orders
        them; kept for the next object alike."""
        ordered = self.sorted[names] = sorted(names[1:], key=_ordered(self.order.get(names[0], {})))
        return ordered

    def signal_line(
        self,
        name: str,
        mark: str,
        start: int,
        length: int,
        order: int,
        sign: str,
        scale: float,
        offset: float,
        minimum: float,
        maximum: float,
        unit: str,
        receivers: list[str],
    ) -> str:
        """An SG_ line (signals_as_read writes those of the records alike, in place)."""
        numbers = (scale, offset, minimum, maximum)
        return (
            f" SG_ {name}{f' {mark} :' if mark else ' :'} {start}|{length}@{order}{sign}"
            f" {self.scalings.get(numbers) or self.scaling(*numbers)} {_quoted(unit)}"
            f" {','.join(receivers) or PLACEHOLDER_NODE}"
        )

    def scaling(self, scale: float, offset: float, minimum: float, maximum: float) -> str:
        """"(scale,offset) [minimum|maximum]" of an SG_ line, kept for the next signal with the
        same numbers (most signals share them with others)."""
        numbers = self.numbers
        text = (
            f"({numbers.get(scale) or self.number(scale)},{numbers.get(offset) or self.number(offset)})"
            f" [{numbers.get(minimum) or self.number(minimum)}|{numbers.get(maximum) or self.number(maximum)}]"
        )
        self.scalings[(scale, offset, minimum, maximum)] = text
        return text

    def number(self, value: float) -> str:
        """_number(value), kept for the next number alike."""
        text = self.numbers[value] = _number(value)
        return text

    def about_signal(
        self,
        raw_id: int,
        name: str,
        comment: str | None,
        values: Mapping[int, str] | None,
        attributes: Mapping[str, AttributeValue],
        float_type: str | None,
    ) -> None:
        key = (raw_id, name)
        if key in self.written:
            return
        self.written.add(key)
        if comment is not None:
            self.comments.append(f"CM_ SG_ {raw_id} {name} {_quoted(comment)};")
        self.attributes("signal", f"SG_ {raw_id} {name} ", attributes)
        if values is not None:
            self.descriptions.append(f"VAL_ {raw_id} {name} {_pairs(values)};")
        if float_type is not None:
            self.value_types.append(f"SIG_VALTYPE_ {raw_id} {name} : {1 if float_type == 'single' else 2};")

    def multiplexing(self, raw_id: int, rows: list[tuple[str, bool, list[int] | None, str | None]]) -> list[str]:
        """The marks of a message's signals (by name, whether a switch, switch values, switch);
        SG_MUL_VAL_ statements for every multiplexed signal of a message where a mark and the
        message's switch (the first marked M) cannot say what selects one of them."""
        marks = []
        for _, is_multiplexer, values, _ in rows:
            if values is None:
                marks.append("M" if is_multiplexer else "")
            else:
                first = values[0] if values and values[0] >= 0 else 0
                marks.append(f"m{first}M" if is_multiplexer else f"m{first}")
        switch = next((row[0] for row, mark in zip(rows, marks) if mark == "M"), None)
        # A statement names a signal as lookups find it: it holds for the first signal of a name.
        named: set[str] = set()
        firsts = []
        for row in rows:
            if row[0] not in named:
                named.add(row[0])
                firsts.append(row)
        plain = all(
            values is None or chosen is None or (len(values) == 1 and values[0] >= 0 and chosen == switch)
            for _, _, values, chosen in firsts
        )
        if not plain:
            for name, _, values, chosen in firsts:
                if values is not None and chosen is not None and ("SG_MUL_VAL_", raw_id, name) not in self.written:
                    self.written.add(("SG_MUL_VAL_", raw_id, name))
                    self.selections.append(f"SG_MUL_VAL_ {raw_id} {name} {chosen} {_ranges(values)};")
        return marks

    def variable(self, variable: EnvironmentVariable, name: str) -> None:
        nodes = ",".join(self.node_name(node) for node in variable.access_nodes) or PLACEHOLDER_NODE
        self.variable_lines.append(
            f"EV_ {name}: {variable.type} [{_number(variable.minimum)}|{_number(variable.maximum)}]"
            f" {_quoted(variable.unit)} {_number(variable.initial_value)} {variable.id}"
            f" {variable.access_type or DEFAULT_ACCESS_TYPE} {nodes};"
        )
        if variable.comment is not None:
            self.comments.append(f"CM_ EV_ {name} {_quoted(variable.comment)};")
        written = _with_long_name(variable._written_attributes(), "environment_variable", variable.name, name)
        self.attributes("environment_variable", f"EV_ {name} ", written)
        if variable.choices is not None:
            self.descriptions.append(f"VAL_ {name} {_pairs(variable.choices)};")

    def relation(self, relation: RelationAttribute) -> None:
        node = self.node_name(relation.node)
        kind = relation.kind
        if kind == "node_environment_variable":
            assert relation.environment_variable is not None
            variable = self.variables.get(relation.environment_variable, relation.environment_variable)
            target = f"BU_EV_REL_ {node} EV_ {variable}"
        else:
            assert relation.message is not None
            raw_id, names = self.messages[relation.message]
            if kind == "node_message":
                target = f"BU_BO_REL_ {node} {raw_id}"
            else:
                assert relation.signal is not None
                target = f"BU_SG_REL_ {node} SG_ {raw_id} {names.get(relation.signal, relation.signal)}"
        value = _attribute_text(relation.value, self.kinds.get(kind, {}).get(relation.name))
        self.relations.append(f"BA_REL_ {_quoted(relation.name)} {target} {value};")

    def definitions(self) -> list[str]:
        """BA_DEF_ (BA_DEF_REL_) statements in order, then the BA_DEF_DEF_ (BA_DEF_DEF_REL_) of
        the first definition of each name: the reader gives a default to that one."""
        lines = []
        defaults = []
        seen: set[str] = set()
        for definition in self.content.attribute_definitions:
            kind = definition.value_type
            if kind == "ENUM":
                kind += " " + ",".join(_quoted(label) for label in definition.choices)
            elif definition.minimum is not None and definition.maximum is not None:
                kind += f" {_numeral(definition.minimum)} {_numeral(definition.maximum)}"
            lines.append(f"{_DEFINITION_TARGETS[definition.object_kind]}{_quoted(definition.name)} {kind};")
            default = definition.written_default
            if definition.name not in seen and default is not None:
                keyword = "BA_DEF_DEF_REL_" if definition.object_kind.startswith("node_") else "BA_DEF_DEF_"
                defaults.append(f"{keyword} {_quoted(definition.name)} {_default_text(default)};")
            seen.add(definition.name)
        return lines + defaults


def _ordered(order: dict[str, int]) -> Callable[[str], tuple[int, bool]]:
    """The key that sorts attribute names as BA_ statements come: by their definitions' order,
    then those without one in the order they come, a long name last."""
    return lambda name: (order.get(name, len(order)), name in _LONG_NAME_ATTRIBUTES)


_LONG_NAME_ATTRIBUTES: Final = frozenset(LONG_NAMES.values())


def _lookup(objects: Sequence[_Named], short_names: list[str]) -> dict[str, str]:
    """Name (long and as written) -> the name written; the first object of a name."""
    found: dict[str, str] = {}
    for item, name in zip(objects, short_names):
        found.setdefault(item.name, name)
    for name in short_names:
        found.setdefault(name, name)
    return found


def _with_long_name(
    values: Mapping[str, AttributeValue], kind: str, name: str, written: str
) -> Mapping[str, AttributeValue]:
    """An object's attribute values with its long name, where its statement writes another."""
    if name == written:
        return values
    return {**values, LONG_NAMES[kind]: name}


# The definitions a database built in Python gets for the attributes it sets without one.

_STANDARD_LABELS: Final = {
    "GenMsgSendType": [
        "Cyclic",
        "NotUsed",
        "NotUsed",
        "NotUsed",
        "NotUsed",
        "Cyclic",
        "NotUsed",
        "IfActive",
        "NoMsgSendType",
    ],
    "VFrameFormat": ["StandardCAN", "ExtendedCAN", "reserved", "J1939PG", "StandardCAN_FD", "ExtendedCAN_FD"],
}
_STANDARD_RANGES: Final = {"GenMsgCycleTime": (0, 65535)}


def completed(content: Content) -> Content:
    """The content with a definition for each attribute set without one for its kind of object:
    the usual one for GenMsgCycleTime, GenMsgSendType and VFrameFormat (with the labels used
    added), STRING for the long names, otherwise by the values: INT where all are integers,
    FLOAT where all are numbers, STRING else; a range 0 0 (none). Raises ValueError for a value
    its definition would read as another: a number for a STRING or an ENUM (whose values are
    labels), a float for an INT or HEX. (Any text is kept as written; check() tells whether it
    fits.)"""
    used: dict[tuple[str, str], list[tuple[AttributeValue, str]]] = {}

    def collect(kind: str, where: str, values: Mapping[str, AttributeValue]) -> None:
        for name, value in values.items():
            used.setdefault((kind, name), []).append((value, where))

    collect("network", "the database", content.attributes)
    for kind, objects in (
        ("node", content.nodes),
        ("message", content.messages),
        ("environment_variable", content.environment_variables),
    ):
        for item in objects:
            collect(kind, f"{kind.replace('_', ' ')} {item.name!r}", item._written_attributes())
            if needs_long_name(item):
                collect(kind, "", {LONG_NAMES[kind]: item.name})
    for message in content.messages:
        for signal in message.signals:
            where = f"signal {signal.name!r} of message {message.name!r}"
            collect("signal", where, signal._written_attributes())
            if needs_long_name(signal):
                collect("signal", "", {LONG_NAMES["signal"]: signal.name})
    for relation in content.relation_attributes:
        collect(relation.kind, "a relation attribute", {relation.name: relation.value})
    defined = {(definition.object_kind, definition.name): definition for definition in content.attribute_definitions}
    added = []
    for (kind, name), values in used.items():
        definition = defined.get((kind, name))
        if definition is None:
            added.append(_definition(kind, name, [value for value, _ in values]))
            continue
        for value, where in values:
            _check_value(definition, value, where)
    if not added:
        return content
    return dataclasses.replace(content, attribute_definitions=[*content.attribute_definitions, *added])


def _check_value(definition: AttributeDefinition, value: AttributeValue, where: str) -> None:
    """A value set where a definition reads it: as the definition would read its text back."""
    kind = definition.value_type
    if isinstance(value, str):
        return
    if kind in ("STRING", "ENUM"):
        labels = f" (one of {', '.join(map(repr, definition.choices))})" if kind == "ENUM" else ""
        raise ValueError(f"attribute {definition.name!r} of {where} is a {kind}: give a str{labels}, not {value!r}")
    if kind in ("INT", "HEX") and not isinstance(value, int):
        raise ValueError(f"attribute {definition.name!r} of {where} is an {kind}: give an int, not {value!r}")


def _definition(kind: str, name: str, values: Iterable[AttributeValue]) -> AttributeDefinition:
    values = list(values)
    if name in _STANDARD_LABELS:
        labels = list(_STANDARD_LABELS[name])
        labels += [value for value in dict.fromkeys(values) if isinstance(value, str) and value not in labels]
        return AttributeDefinition(name=name, object_kind=kind, value_type="ENUM", choices=labels)
    if all(isinstance(value, int) for value in values):
        low, high = _STANDARD_RANGES.get(name, (0, 0))
        return AttributeDefinition(name=name, object_kind=kind, value_type="INT", minimum=low, maximum=high)
    if all(not isinstance(value, str) for value in values):
        return AttributeDefinition(name=name, object_kind=kind, value_type="FLOAT")
    return AttributeDefinition(name=name, object_kind=kind, value_type="STRING")
