"""Recorded CAN bus logs: Vector BLF and ASC, candump and PEAK TRC, read natively into `Frames`."""

from __future__ import annotations

from busdb.diagnostics import Diagnostic

from .frames import COLUMNS, Frames, LogFrame

__all__ = ["COLUMNS", "Frames", "LogError", "LogFrame"]


class LogError(ValueError):
    """A problem in a log read with `strict=True`: the first one, naming the file and where."""

    def __init__(self, diagnostic: Diagnostic) -> None:
        super().__init__(str(diagnostic))
        self.diagnostic = diagnostic
