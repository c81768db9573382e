"""What busdb knows of a log format: its name, the suffixes of its files, whether it is text."""

from __future__ import annotations

from dataclasses import dataclass


@dataclass(frozen=True, slots=True)
class LogFormat:
    """A log format read by the native readers (busdb._codec.LogReader, by `name`).

    A text format's files may also be gzip-compressed, with `.gz` after the suffix."""

    name: str
    suffixes: tuple[str, ...]
    description: str
    text: bool = True
