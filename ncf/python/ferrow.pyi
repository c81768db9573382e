"""C++ NCF Parser extension for Python.

Reads LIN node capability files (NCF) into read-only records. Construct an
`NcfParser`, call `parse()` for the `NcfFile`, then `get_diagnostics()` for
the problems found. Problems in the input never raise; only a named file that
cannot be opened does (`RuntimeError`).

The record classes cannot be constructed from Python; they come from
`parse()`. Every attribute is read-only; a clause missing from the file reads
as None. Numbers keep the units the file writes them in (kbps, ms). A list
attribute is a new list on every read; record elements and nested records
refer into their parent and keep it alive.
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
        """"Diagnostic(severity=<Severity.Error: 0>, file='...', line=..., ...)"."""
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

class NcfInitValue(metaclass=_Pybind11Type):
    """A signal's initial value: one integer, or a braced list of integers."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def is_array(self) -> bool:
        """True for the braced form."""
    @property
    def scalar(self) -> int:
        """The value of the single-integer form; 0 for the braced form."""
    @property
    def array_values(self) -> list[int]:
        """The values of the braced form; empty for the single-integer form."""

class NcfBitrateDefinition(metaclass=_Pybind11Type):
    """The bitrate clause of the general block, in kbps as written."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def type(self) -> str:
        """"automatic", "select" or "fixed"."""
    @property
    def min_br(self) -> float | None:
        """The rate after `min` in the automatic form."""
    @property
    def max_br(self) -> float | None:
        """The rate after `max` in the automatic form."""
    @property
    def rates(self) -> list[float]:
        """The rates of the select form; empty otherwise."""
    @property
    def fixed_rate(self) -> float | None:
        """The rate of the fixed form."""

class NcfGeneralDef(metaclass=_Pybind11Type):
    """The general block of a node."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (without the optional clauses)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def protocol_version(self) -> str: ...
    @property
    def supplier_id(self) -> int: ...
    @property
    def function_id(self) -> int: ...
    @property
    def variant_id(self) -> int: ...
    @property
    def bitrate(self) -> NcfBitrateDefinition: ...
    @property
    def sends_wake_up_signal(self) -> bool | None: ...
    @property
    def volt_from(self) -> float | None: ...
    @property
    def volt_to(self) -> float | None: ...
    @property
    def temp_from(self) -> float | None: ...
    @property
    def temp_to(self) -> float | None: ...
    @property
    def conformance(self) -> str | None: ...

class NcfDiagnosticDef(metaclass=_Pybind11Type):
    """The diagnostic block of a node. Times are in ms."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (NAD only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def nad_lhs(self) -> int:
        """The first (or only) NAD."""
    @property
    def nad_rhs(self) -> int | None:
        """The upper end of a NAD range ("NAD = a to b")."""
    @property
    def nad_list(self) -> list[int]:
        """The NADs after the first of a list ("NAD = a, b, c" gives [b, c])."""
    @property
    def diagnostic_class(self) -> int | None: ...
    @property
    def p2_min(self) -> float | None: ...
    @property
    def st_min(self) -> float | None: ...
    @property
    def n_as_timeout(self) -> float | None: ...
    @property
    def n_cr_timeout(self) -> float | None: ...
    @property
    def support_sids(self) -> list[int]: ...
    @property
    def max_message_length(self) -> int | None: ...

class NcfSignalProperties(metaclass=_Pybind11Type):
    """The properties inside a signal's braces."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def init_value(self) -> NcfInitValue: ...
    @property
    def size(self) -> int:
        """Size in bits."""
    @property
    def offset(self) -> int:
        """Bit offset in the frame."""
    @property
    def encoding_name(self) -> str | None:
        """The name of an entry of the node's `encodings`."""

class NcfSignalDef(metaclass=_Pybind11Type):
    """One signal of a frame."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def properties(self) -> NcfSignalProperties: ...

class NcfFrameProperties(metaclass=_Pybind11Type):
    """The properties of a frame. Periods are in ms."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (length only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def length(self) -> int:
        """Length in bytes."""
    @property
    def min_period(self) -> int | None: ...
    @property
    def max_period(self) -> int | None: ...
    @property
    def event_triggered_frame(self) -> str | None: ...

class NcfSingleFrame(metaclass=_Pybind11Type):
    """One frame of the frames block."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (kind and name)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def kind(self) -> str:
        """"publish" or "subscribe"."""
    @property
    def name(self) -> str: ...
    @property
    def properties(self) -> NcfFrameProperties: ...
    @property
    def signals(self) -> list[NcfSignalDef]: ...

class NcfLogicalValue(metaclass=_Pybind11Type):
    """A logical_value clause: a raw value and an optional text."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def signal_value(self) -> int: ...
    @property
    def text_info(self) -> str | None: ...

class NcfPhysicalRange(metaclass=_Pybind11Type):
    """A physical_value clause: physical = raw * scale + offset_val for raw
    values from min_value to max_value."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (without text_info)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def min_value(self) -> int: ...
    @property
    def max_value(self) -> int: ...
    @property
    def scale(self) -> float: ...
    @property
    def offset_val(self) -> float: ...
    @property
    def text_info(self) -> str | None: ...

class NcfEncodingValue(metaclass=_Pybind11Type):
    """One value clause of an encoding."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (type only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def type(self) -> str:
        """"logical", "physical", "bcd" or "ascii"."""
    @property
    def logical_value(self) -> NcfLogicalValue | None:
        """Present exactly when `type` is "logical"."""
    @property
    def physical_range(self) -> NcfPhysicalRange | None:
        """Present exactly when `type` is "physical"."""

class NcfEncodingEntry(metaclass=_Pybind11Type):
    """One named signal encoding."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (name only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def values(self) -> list[NcfEncodingValue]: ...

class NcfStatusManagement(metaclass=_Pybind11Type):
    """The status_management block."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (response_error only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def response_error(self) -> str:
        """The signal that carries the response error."""
    @property
    def fault_state_signals(self) -> list[str]: ...

class NcfNodeDef(metaclass=_Pybind11Type):
    """One node block."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record (name only)."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def name(self) -> str: ...
    @property
    def general(self) -> NcfGeneralDef: ...
    @property
    def diagnostic(self) -> NcfDiagnosticDef: ...
    @property
    def frames(self) -> list[NcfSingleFrame]: ...
    @property
    def encodings(self) -> list[NcfEncodingEntry]:
        """Empty when the node has no encoding block."""
    @property
    def status(self) -> NcfStatusManagement: ...
    @property
    def free_text(self) -> str | None: ...

class NcfFile(metaclass=_Pybind11Type):
    """One parsed node capability file."""

    def __init__(self, *args: Never, **kwargs: Never) -> None:
        """Not constructible: raises TypeError ("No constructor defined!")."""
    def __repr__(self) -> str:
        """The one-line text of the record, nodes by name."""
    def __str__(self) -> str:
        """Same as repr()."""
    @property
    def filename(self) -> str:
        """The file name the parser was constructed with."""
    @property
    def language_version(self) -> str: ...
    @property
    def nodes(self) -> list[NcfNodeDef]: ...

class NcfParser(metaclass=_Pybind11Type):
    """Reads one NCF text.

    A non-empty `content` is parsed as the file's text and nothing is opened;
    `filename` then only names the diagnostics. Otherwise the named file is
    read as bytes; if it cannot be opened, RuntimeError("Cannot open file
    <name>") is raised. Strings are passed on as UTF-8, bytes unchanged.
    String literals of the file are read as ISO 8859-1 and stored as UTF-8.
    """

    def __init__(
        self, filename: str | bytes | bytearray = "", content: str | bytes | bytearray = ""
    ) -> None: ...
    def parse(self) -> NcfFile:
        """Parses from where the last call stopped (the start, the first
        time) and returns a new, independent NcfFile. Never raises for bad
        input; an unexpected token between node blocks ends the parse."""
    def set_trace(self, enabled: bool, /) -> None:
        """Prints a line to the process's standard output for every grammar
        rule entered and left during later parsing."""
    def get_diagnostics(self) -> list[Diagnostic]:
        """Copies of the problems found by the last parse(), in order."""
