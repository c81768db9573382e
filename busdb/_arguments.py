"""The checks of the arguments that build objects in Python: a TypeError for a value of the
wrong type, a ValueError for one a DBC file cannot hold, each naming the argument."""

from __future__ import annotations

import math
import re
from collections.abc import Iterable, Mapping
from typing import Final

__all__ = ["attributes", "choices", "flag", "integer", "name", "names", "number", "optional_text", "text", "texts"]

INT32: Final = range(-(2**31), 2**31)
_SMALLEST: Final = 2.2250738585072014e-308
"""The smallest normal double: the reader refuses the numbers between it and 0."""
_DBC_NAME: Final = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def type_error(what: str, expected: str, value: object) -> TypeError:
    return TypeError(f"{what} must be {expected}, not {type(value).__name__}")


def text(what: str, value: object) -> str:
    if not isinstance(value, str):
        raise type_error(what, "a str", value)
    return value


def optional_text(what: str, value: object) -> str | None:
    return None if value is None else text(what, value)


def name(what: str, value: object) -> str:
    """A name: any text but an empty one (a name a statement cannot write is written short, with
    the long one in an attribute)."""
    if not text(what, value):
        raise ValueError(f"{what} must not be empty")
    return value  # type: ignore[return-value]


def dbc_name(what: str, value: object) -> str:
    """A name a statement writes as it is: letters, digits and _, not beginning with a digit."""
    if not _DBC_NAME.fullmatch(text(what, value)):
        raise ValueError(f"{what} must be a DBC name (letters, digits and _, not beginning with a digit), not {value!r}")
    return value  # type: ignore[return-value]


def is_dbc_name(value: str) -> bool:
    return _DBC_NAME.fullmatch(value) is not None


def names(what: str, values: object) -> list[str]:
    """Names of other objects (nodes, signals): an iterable of str, not a str itself."""
    if isinstance(values, str) or not isinstance(values, Iterable):
        raise type_error(what, "a list of names", values)
    return [name(f"each of {what}", value) for value in values]


def texts(what: str, values: object) -> list[str]:
    """Texts (such as an ENUM's labels): an iterable of str, not a str itself."""
    if isinstance(values, str) or not isinstance(values, Iterable):
        raise type_error(what, "a list of str", values)
    return [text(f"each of {what}", value) for value in values]


def flag(what: str, value: object) -> bool:
    if not isinstance(value, bool):
        raise type_error(what, "True or False", value)
    return value


def integer(what: str, value: object, allowed: range = INT32) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise type_error(what, "an int", value)
    if value not in allowed:
        raise ValueError(f"{what} must be from {allowed.start} to {allowed.stop - 1}, not {value}")
    return value


def number(what: str, value: object) -> float:
    """A number a statement writes and the reader reads back exactly: finite, and not so close to
    0 that it is no normal double."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise type_error(what, "a number", value)
    try:
        result = float(value)
    except OverflowError:
        raise ValueError(f"{what} {value} is too large for a double") from None
    if not math.isfinite(result):
        raise ValueError(f"{what} must be a finite number, not {value!r}")
    if result and abs(result) < _SMALLEST:
        raise ValueError(f"{what} {value!r} is too close to 0 for a DBC number")
    return result


def optional_number(what: str, value: object) -> float | None:
    return None if value is None else number(what, value)


def choices(what: str, value: object) -> dict[int, str] | None:
    """Value names by raw value: whole numbers a double holds exactly."""
    if value is None:
        return None
    if not isinstance(value, Mapping):
        raise type_error(what, "a mapping of int to str", value)
    result: dict[int, str] = {}
    for key, label in value.items():
        raw = integer(f"a value of {what}", key, range(-(2**53), 2**53 + 1))
        result[raw] = text(f"the name of {raw} in {what}", label)
    return result


def attributes(what: str, value: object) -> dict[str, int | float | str]:
    """Attribute values by name: int, float or str (an ENUM's label)."""
    if value is None:
        return {}
    if not isinstance(value, Mapping):
        raise type_error(what, "a mapping of names to values", value)
    result: dict[str, int | float | str] = {}
    for key, item in value.items():
        label = name(f"an attribute name of {what}", key)
        where = f"attribute {label!r}"
        if isinstance(item, str):
            result[label] = item
        elif isinstance(item, int) and not isinstance(item, bool):
            result[label] = item
        else:
            result[label] = number(where, item)
    return result
