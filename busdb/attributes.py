"""DBC attribute definitions, and attribute values typed by them."""

from __future__ import annotations

import math
from typing import TYPE_CHECKING, Final, TypeAlias

from ._dbc_format import OBJECT_KINDS, object_kind
from ._source import unescape

if TYPE_CHECKING:
    import tamsil

__all__ = ["AttributeDefinition", "AttributeValue", "OBJECT_KINDS"]

AttributeValue: TypeAlias = int | float | str
"""An attribute's value: int for INT and HEX, float for FLOAT, str for STRING
and ENUM (the label). A value the file writes that does not fit its
definition's type stays the text written."""

_INTEGER_TYPES: Final = ("INT", "HEX")


def _integer(text: str) -> int:
    try:
        return int(text)
    except ValueError:
        number = float(text)  # "1e3", "10.0"
        if not number.is_integer():
            raise
        return int(number)


def _bound(number: float, integral: bool) -> int | float:
    return int(number) if integral and number.is_integer() else number


class AttributeDefinition:
    """One BA_DEF_ or BA_DEF_REL_ statement with its BA_DEF_DEF_ default.

    `value_type` is "INT", "HEX", "FLOAT", "STRING" or "ENUM" ("" when the
    statement names none). `minimum` and `maximum` bound INT, HEX and FLOAT
    values (None for the other types); a range written 0 0 means no range.
    `choices` are the labels of an ENUM. `default` is the BA_DEF_DEF_ value,
    typed; without one it is the minimum (INT, HEX, FLOAT), the first label
    (ENUM) or "" (STRING).
    """

    __slots__ = ("_record", "_name", "_object_kind", "_value_type", "_minimum", "_maximum", "_choices", "_default")

    def __init__(self, record: tamsil.AttributeDefinition) -> None:
        self._record = record
        self._name = unescape(record.name)
        self._object_kind = object_kind(int(record.object_type))
        self._value_type = record.value_type
        self._choices = [unescape(label) for label in record.enum_values] if self._value_type == "ENUM" else []
        self._minimum: int | float | None = None
        self._maximum: int | float | None = None
        if self._value_type in _INTEGER_TYPES or self._value_type == "FLOAT":
            integral = self._value_type != "FLOAT"
            self._minimum = _bound(record.min, integral)
            self._maximum = _bound(record.max, integral)
        self._default = self._default_of(record.default_value)

    @property
    def record(self) -> tamsil.AttributeDefinition:
        """The tamsil record of the BA_DEF_ (or BA_DEF_REL_) statement."""
        return self._record

    @property
    def name(self) -> str:
        """The attribute's name."""
        return self._name

    @property
    def object_kind(self) -> str:
        """One of OBJECT_KINDS: "node", "message", "signal", "environment_variable",
        "node_signal", "node_environment_variable", "node_message", "network"."""
        return self._object_kind

    @property
    def value_type(self) -> str:
        """"INT", "HEX", "FLOAT", "STRING" or "ENUM" ("" when the statement names none)."""
        return self._value_type

    @property
    def minimum(self) -> int | float | None:
        """The least value of INT, HEX and FLOAT (None for the other types)."""
        return self._minimum

    @property
    def maximum(self) -> int | float | None:
        """The greatest value of INT, HEX and FLOAT (None for the other types)."""
        return self._maximum

    @property
    def choices(self) -> list[str]:
        """The labels of an ENUM."""
        return self._choices

    @property
    def default(self) -> AttributeValue:
        """The BA_DEF_DEF_ value, typed; without one the minimum, the first label or ""."""
        return self._default

    def _default_of(self, text: str) -> AttributeValue:
        if text == "" and self._value_type != "STRING":
            if self.minimum is not None:
                return self.minimum
            if self.choices:
                return self.choices[0]
        return self.value(text, label_first=True)

    def convert(self, text: str, *, label_first: bool = False) -> AttributeValue:
        """The value the text written in the file stands for, typed by this
        definition. Raises ValueError when the text does not fit the type.

        An ENUM value is written as the label's index in BA_ statements and as
        the label in BA_DEF_DEF_ ones; a text that could be either is read as
        an index unless `label_first`."""
        kind = self.value_type
        if kind in _INTEGER_TYPES:
            return _integer(text)
        if kind == "FLOAT":
            return float(text)
        if kind == "ENUM":
            return self._label(unescape(text), label_first)
        return unescape(text)

    def _label(self, text: str, label_first: bool) -> str:
        if label_first and text in self.choices:
            return text
        try:
            index = int(text)
        except ValueError:
            index = -1
        if 0 <= index < len(self.choices):
            return self.choices[index]
        if text in self.choices:
            return text
        raise ValueError(f"{text!r} is neither a label nor the index of one")

    def value(self, text: str, *, label_first: bool = False) -> AttributeValue:
        """Like convert(), but a text that does not fit stays the text."""
        try:
            return self.convert(text, label_first=label_first)
        except ValueError:
            return unescape(text)

    def problem(self, text: str, *, label_first: bool = False) -> str | None:
        """Why the text is not a valid value of this attribute, or None."""
        try:
            value = self.convert(text, label_first=label_first)
        except ValueError:
            if self.value_type == "ENUM":
                return f"{unescape(text)!r} is not one of {self.choices}"
            return f"{unescape(text)!r} is not {'a number' if self.value_type == 'FLOAT' else 'an integer'}"
        if isinstance(value, str):
            return None
        if not math.isfinite(value):
            return f"{value} is not a finite number"
        low, high = self.minimum, self.maximum
        if low is None or high is None or low > high or low == high == 0:
            return None
        if not low <= value <= high:
            return f"{value} is outside {low}..{high}"
        return None

    def __repr__(self) -> str:
        bounds = f" {self.minimum}..{self.maximum}" if self.minimum is not None else ""
        labels = f" {self.choices}" if self.choices else ""
        return (
            f"AttributeDefinition({self.name!r}, {self.object_kind}, {self.value_type or '?'}{bounds}{labels},"
            f" default={self.default!r})"
        )
