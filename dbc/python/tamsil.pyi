"""C++ DBC Parser extension for Python.

Reads DBC files (CAN network databases) into read-only records. Construct a
`DbcParser`, call `parse()` for the `DbcFile`, then `get_diagnostics()` for
the problems found. Problems in the input never raise; only a named file that
cannot be opened does (`RuntimeError`).

Every attribute is read-only. Strings are decoded as strict UTF-8 when read,
so text that is not UTF-8 raises `UnicodeDecodeError` on that read. A list
attribute is a new list on every read; record elements refer into their parent
and keep it alive.
"""

from typing import ClassVar, Never

class _Pybind11Type(type):
    """Stands for pybind11's metaclass (pybind11_builtins.pybind11_type) of
    every class here; it has no public name to import."""

class Diagnostic(metaclass=_Pybind11Type):
    """One problem found in the input. Made only by the parser: calling the
    class raises TypeError."""

    class Severity(metaclass=_Pybind11Type):
        """Kind of a report. Both readers report every problem as `Error`."""

        Error: ClassVar[Diagnostic.Severity]  # value 0
        Warning: ClassVar[Diagnostic.Severity]  # value 1
        Info: ClassVar[Diagnostic.Severity]  # value 2
        __members__: ClassVar[dict[str, Diagnostic.Severity]]
        def __init__(self, value: int) -> None:
            """The value with this number, named or not."""
        def __eq__(self, other: object) -> bool:
            """True only for a value of this enumeration with the same number."""
        def __ne__(self, other: object) -> bool: ...
        def __hash__(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
        def __getstate__(self) -> int: ...
        def __setstate__(self, state: int, /) -> None: ...
        @property
        def name(self) -> str:
            """The member's name, "???" for a number without a member."""
        @property
        def value(self) -> int:
            """The number."""

    Error: ClassVar[Diagnostic.Severity]
    Warning: ClassVar[Diagnostic.Severity]
    Info: ClassVar[Diagnostic.Severity]
    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def severity(self) -> Diagnostic.Severity:
        """Always `Severity.Error` from this reader."""
    @property
    def file(self) -> str:
        """The file name the parser was constructed with, as given."""
    @property
    def line(self) -> int:
        """1-based line of the token the report is about."""
    @property
    def column(self) -> int:
        """1-based column of that token, counted in bytes."""
    @property
    def message(self) -> str:
        """The text of the report."""

class ValueDescription(metaclass=_Pybind11Type):
    """One value of a value table and the text that belongs to it."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def value(self) -> float:
        """The raw signal value."""
    @property
    def description(self) -> str: ...

class ValueTable(metaclass=_Pybind11Type):
    """A VAL_TABLE_ table, or the descriptions of one VAL_ statement.

    `name` tells them apart: a VAL_TABLE_ name, "<message id> <signal>" for a
    signal, or the name of an environment variable."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def descriptions(self) -> list[ValueDescription]: ...

class Signal(metaclass=_Pybind11Type):
    """One SG_ line of a message."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def multiplexer_indicator(self) -> str:
        """"" for a plain signal, "M" for the multiplexer switch, otherwise a
        mark beginning with "m" ("m3", "m3M")."""
    @property
    def start_bit(self) -> int: ...
    @property
    def size(self) -> int:
        """Length in bits."""
    @property
    def byte_order(self) -> int:
        """The digit after "@": 1 little-endian (Intel), 0 big-endian (Motorola)."""
    @property
    def sign(self) -> str:
        """"+" unsigned or "-" signed."""
    @property
    def factor(self) -> float: ...
    @property
    def offset(self) -> float: ...
    @property
    def minimum(self) -> float: ...
    @property
    def maximum(self) -> float: ...
    @property
    def unit(self) -> str: ...
    @property
    def receivers(self) -> list[str]: ...

class Message(metaclass=_Pybind11Type):
    """One BO_ statement with its signals."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def id(self) -> int:
        """The identifier as written; bit 31 set marks an extended frame."""
    @property
    def name(self) -> str: ...
    @property
    def size(self) -> int:
        """Length in bytes."""
    @property
    def transmitter(self) -> str: ...
    @property
    def signals(self) -> list[Signal]: ...

class Comment(metaclass=_Pybind11Type):
    """One CM_ statement."""

    class Type(metaclass=_Pybind11Type):
        """What a comment is attached to."""

        Node: ClassVar[Comment.Type]  # 0, CM_ BU_
        Message: ClassVar[Comment.Type]  # 1, CM_ BO_
        Signal: ClassVar[Comment.Type]  # 2, CM_ SG_
        EnvVar: ClassVar[Comment.Type]  # 3, CM_ EV_
        Generic: ClassVar[Comment.Type]  # 4, no object keyword
        __members__: ClassVar[dict[str, Comment.Type]]
        def __init__(self, value: int) -> None:
            """The value with this number, named or not."""
        def __eq__(self, other: object) -> bool:
            """True only for a value of this enumeration with the same number."""
        def __ne__(self, other: object) -> bool: ...
        def __hash__(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
        def __getstate__(self) -> int: ...
        def __setstate__(self, state: int, /) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...

    Node: ClassVar[Comment.Type]
    Message: ClassVar[Comment.Type]
    Signal: ClassVar[Comment.Type]
    EnvVar: ClassVar[Comment.Type]
    Generic: ClassVar[Comment.Type]
    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def type(self) -> Comment.Type: ...
    @property
    def id(self) -> int:
        """The message identifier of a Message or Signal comment, else 0."""
    @property
    def name(self) -> str:
        """The node, signal or environment variable name; "" otherwise."""
    @property
    def comment(self) -> str: ...

class AttributeDefinition(metaclass=_Pybind11Type):
    """One BA_DEF_ or BA_DEF_REL_ statement, with the default of its
    BA_DEF_DEF_ / BA_DEF_DEF_REL_ statement."""

    class ObjectType(metaclass=_Pybind11Type):
        """The objects an attribute applies to. The member named None (7, an
        attribute of the whole network) is reached with
        getattr(AttributeDefinition.ObjectType, "None") or through
        __members__."""

        Node: ClassVar[AttributeDefinition.ObjectType]  # 0, BU_
        Message: ClassVar[AttributeDefinition.ObjectType]  # 1, BO_
        Signal: ClassVar[AttributeDefinition.ObjectType]  # 2, SG_
        EnvVar: ClassVar[AttributeDefinition.ObjectType]  # 3, EV_
        NodeSignalRel: ClassVar[AttributeDefinition.ObjectType]  # 4, BU_SG_REL_
        NodeEvRel: ClassVar[AttributeDefinition.ObjectType]  # 5, BU_EV_REL_
        NodeBoRel: ClassVar[AttributeDefinition.ObjectType]  # 6, BU_BO_REL_
        __members__: ClassVar[dict[str, AttributeDefinition.ObjectType]]
        def __init__(self, value: int) -> None:
            """The value with this number, named or not."""
        def __eq__(self, other: object) -> bool:
            """True only for a value of this enumeration with the same number;
            never for an AttributeValue.ObjectType."""
        def __ne__(self, other: object) -> bool: ...
        def __hash__(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
        def __getstate__(self) -> int: ...
        def __setstate__(self, state: int, /) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...

    Node: ClassVar[AttributeDefinition.ObjectType]
    Message: ClassVar[AttributeDefinition.ObjectType]
    Signal: ClassVar[AttributeDefinition.ObjectType]
    EnvVar: ClassVar[AttributeDefinition.ObjectType]
    NodeSignalRel: ClassVar[AttributeDefinition.ObjectType]
    NodeEvRel: ClassVar[AttributeDefinition.ObjectType]
    NodeBoRel: ClassVar[AttributeDefinition.ObjectType]
    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def object_type(self) -> AttributeDefinition.ObjectType: ...
    @property
    def name(self) -> str: ...
    @property
    def value_type(self) -> str:
        """"INT", "HEX", "FLOAT", "STRING", "ENUM", or "" when none was read."""
    @property
    def enum_values(self) -> list[str]: ...
    @property
    def min(self) -> float: ...
    @property
    def max(self) -> float: ...
    @property
    def default_value(self) -> str:
        """The default's text as written; numbers stay text."""

class AttributeValue(metaclass=_Pybind11Type):
    """One BA_ or BA_REL_ statement."""

    class ObjectType(metaclass=_Pybind11Type):
        """The kind of object that carries a value; a class of its own, with
        the members and numbers of AttributeDefinition.ObjectType. The member
        named None (7, the whole network) is reached with getattr or through
        __members__."""

        Node: ClassVar[AttributeValue.ObjectType]  # 0
        Message: ClassVar[AttributeValue.ObjectType]  # 1
        Signal: ClassVar[AttributeValue.ObjectType]  # 2
        EnvVar: ClassVar[AttributeValue.ObjectType]  # 3
        NodeSignalRel: ClassVar[AttributeValue.ObjectType]  # 4
        NodeEvRel: ClassVar[AttributeValue.ObjectType]  # 5
        NodeBoRel: ClassVar[AttributeValue.ObjectType]  # 6
        __members__: ClassVar[dict[str, AttributeValue.ObjectType]]
        def __init__(self, value: int) -> None:
            """The value with this number, named or not."""
        def __eq__(self, other: object) -> bool:
            """True only for a value of this enumeration with the same number;
            never for an AttributeDefinition.ObjectType."""
        def __ne__(self, other: object) -> bool: ...
        def __hash__(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
        def __getstate__(self) -> int: ...
        def __setstate__(self, state: int, /) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...

    Node: ClassVar[AttributeValue.ObjectType]
    Message: ClassVar[AttributeValue.ObjectType]
    Signal: ClassVar[AttributeValue.ObjectType]
    EnvVar: ClassVar[AttributeValue.ObjectType]
    NodeSignalRel: ClassVar[AttributeValue.ObjectType]
    NodeEvRel: ClassVar[AttributeValue.ObjectType]
    NodeBoRel: ClassVar[AttributeValue.ObjectType]
    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def object_type(self) -> AttributeValue.ObjectType: ...
    @property
    def object_name(self) -> str:
        """The node (Node and the three relations) or environment variable
        (EnvVar); "" otherwise."""
    @property
    def message_id(self) -> int:
        """For Message, Signal, NodeSignalRel and NodeBoRel; else 0."""
    @property
    def second_object_name(self) -> str:
        """The signal (Signal, NodeSignalRel) or the environment variable of a
        NodeEvRel relation; "" otherwise."""
    @property
    def value(self) -> str:
        """The value's text as written; numbers stay text."""

class EnvironmentVariable(metaclass=_Pybind11Type):
    """One EV_ statement."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def type(self) -> int:
        """The type number written after the colon."""
    @property
    def min(self) -> float: ...
    @property
    def max(self) -> float: ...
    @property
    def unit(self) -> str: ...
    @property
    def initial_value(self) -> float: ...
    @property
    def id(self) -> int: ...
    @property
    def access_nodes(self) -> list[str]: ...

class SignalGroup(metaclass=_Pybind11Type):
    """One SIG_GROUP_ statement."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def message_id(self) -> int: ...
    @property
    def name(self) -> str: ...
    @property
    def value(self) -> int: ...
    @property
    def signals(self) -> list[str]: ...

class SignalExtendedValueType(metaclass=_Pybind11Type):
    """One SIG_VALTYPE_ statement."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def message_id(self) -> int: ...
    @property
    def signal_name(self) -> str: ...
    @property
    def value_type(self) -> int:
        """The number after the colon (1 is commonly float32, 2 float64)."""

class MessageTransmitter(metaclass=_Pybind11Type):
    """One BO_TX_BU_ statement."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def message_id(self) -> int: ...
    @property
    def transmitters(self) -> list[str]: ...

class DbcFile(metaclass=_Pybind11Type):
    """One parsed DBC file. The BS_ bit timing is not exposed."""

    def __init__(self) -> None: ...
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def filename(self) -> str:
        """The file name the parser was constructed with."""
    @property
    def version(self) -> str: ...
    @property
    def new_symbols(self) -> list[str]: ...
    @property
    def nodes(self) -> list[str]: ...
    @property
    def value_tables(self) -> list[ValueTable]:
        """VAL_TABLE_ tables and VAL_ descriptions, in file order."""
    @property
    def messages(self) -> list[Message]: ...
    @property
    def comments(self) -> list[Comment]: ...
    @property
    def attribute_definitions(self) -> list[AttributeDefinition]: ...
    @property
    def attribute_values(self) -> list[AttributeValue]: ...
    @property
    def environment_variables(self) -> list[EnvironmentVariable]: ...
    @property
    def signal_groups(self) -> list[SignalGroup]: ...
    @property
    def signal_extended_value_types(self) -> list[SignalExtendedValueType]: ...
    @property
    def message_transmitters(self) -> list[MessageTransmitter]: ...

class DbcParser(metaclass=_Pybind11Type):
    """Reads one DBC text.

    A non-empty `content` is parsed as the file's text and nothing is opened;
    `filename` then only names the diagnostics. Otherwise the named file is
    read as bytes; if it cannot be opened, RuntimeError("Cannot open file
    <name>") is raised. Strings are passed on as UTF-8, bytes unchanged.
    """

    def __init__(
        self, filename: str | bytes | bytearray = "", content: str | bytes | bytearray = ""
    ) -> None: ...
    def parse(self) -> DbcFile:
        """Parses from where the last call stopped (the start, the first
        time) and returns a new, independent DbcFile. Never raises for bad
        input."""
    def set_trace(self, enabled: bool, /) -> None:
        """Prints a line to the process's standard output for every grammar
        rule entered and left during later parsing."""
    def get_diagnostics(self) -> list[Diagnostic]:
        """Copies of the problems found by the last parse(), in order."""
