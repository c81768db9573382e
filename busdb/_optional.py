"""Optional third-party modules, imported at first use with an error that names the extra to install."""

from __future__ import annotations

import importlib
from types import ModuleType

DISTRIBUTION = "tamsil-ferrow"


def require(module: str, extra: str) -> ModuleType:
    """The module, or an ImportError of one line saying which extra brings it."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ImportError(
            f"{module} is needed for this and is not installed ({error}); install it with"
            f" pip install '{DISTRIBUTION}[{extra}]'"
        ) from None
