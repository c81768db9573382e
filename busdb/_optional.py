"""Optional third-party modules, imported at first use with an error that names the extra to install."""

from __future__ import annotations

import importlib
import sys
from types import ModuleType

DISTRIBUTION = "tamsil-ferrow"


def require(module: str, extra: str) -> ModuleType:
    """The module, or an ImportError of one line saying which extra brings it."""
    loaded = sys.modules.get(module)
    if loaded is not None:  # the common case, asked for per column: no import machinery
        return loaded
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"{module} is needed for this and is not installed ({error}); install it with"
            f" pip install '{DISTRIBUTION}[{extra}]'"
        ) from None
