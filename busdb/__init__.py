"""busdb: automotive network databases (DBC, NCF) for Python, on the tamsil and ferrow readers."""

from pkgutil import extend_path

# The native parts of the package (busdb._codec) are built into a folder of
# their own during development; this lets the package find them there too.
__path__ = extend_path(__path__, __name__)

__all__: list[str] = []
