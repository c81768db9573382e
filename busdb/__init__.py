"""busdb: automotive network databases (DBC, NCF) for Python, on the tamsil and ferrow readers.

    import busdb
    db = busdb.load_file("vehicle.dbc")          # a Database (DBC) or NodeCapabilityFile (NCF)
    message = db.message("EngineData")           # or db.message(0x100)
    print(message.cycle_time, [s.name for s in message.signals])
    for problem in db.check():
        print(problem)

Files are read in UTF-8 or, when they are not UTF-8, Windows-1252 (or in the
encoding named), so every string comes out right. `python -m busdb check FILE...`
checks files from the command line.
"""

from pkgutil import extend_path

__version__ = "0.1.0"
"""The version of the tamsil-ferrow distribution busdb comes with."""

# The native parts of the package (busdb._codec) are built into a folder of
# their own during development; this lets the package find them there too.
__path__ = extend_path(__path__, __name__)

from ._loading import dump_file, load_file, load_string  # noqa: E402
from .attributes import AttributeDefinition, AttributeValue  # noqa: E402
from .dbc import BitTiming, Database, EnvironmentVariable, Message, Node, RelationAttribute, Signal  # noqa: E402
from ._diff import Change, diff  # noqa: E402
from .codec import DecodedFrames, FrameColumns  # noqa: E402
from .diagnostics import Diagnostic, Problem  # noqa: E402
from .errors import DecodeError, EncodeError  # noqa: E402
from . import j1939  # noqa: E402  (busdb.j1939: J1939 frame ids and parameter groups)
from .logs import Frames, LogError, LogFrame, iter_log, read_log  # noqa: E402
from .tables import DecodedLog  # noqa: E402
from .ncf import (  # noqa: E402
    Bitrate,
    Encoding,
    Frame,
    FrameSignal,
    LogicalValue,
    NodeCapabilityFile,
    PhysicalRange,
    StatusManagement,
)
from .ncf import Node as LinNode  # noqa: E402

__all__ = [
    "AttributeDefinition",
    "AttributeValue",
    "BitTiming",
    "Bitrate",
    "Change",
    "Database",
    "DecodeError",
    "DecodedFrames",
    "DecodedLog",
    "Diagnostic",
    "EncodeError",
    "Encoding",
    "EnvironmentVariable",
    "Frame",
    "FrameColumns",
    "FrameSignal",
    "Frames",
    "LinNode",
    "LogError",
    "LogFrame",
    "LogicalValue",
    "Message",
    "Node",
    "NodeCapabilityFile",
    "PhysicalRange",
    "Problem",
    "RelationAttribute",
    "Signal",
    "StatusManagement",
    "__version__",
    "diff",
    "dump_file",
    "iter_log",
    "load_file",
    "load_string",
    "read_log",
]
