"""Vector BLF (binary logging format), as CANoe, CANalyzer and python-can write it.

The file header (its signature, statistics and the start of measurement), then LOG_CONTAINER
objects, compressed with zlib or not, whose inflated data are objects again (split between
containers where a container is full), each padded to 4 bytes. Frames come from CAN_MESSAGE,
CAN_MESSAGE2, CAN_FD_MESSAGE, CAN_FD_MESSAGE_64 and CAN_ERROR_EXT objects, with timestamps in
units of 10 µs or 1 ns; other objects are skipped and counted in `Frames.skipped`. Timestamps
are Unix time when the header gives the start of measurement (read as UTC), else from the start.
`channel` is the file's (1-based, as Vector's tools show it). Diagnostics give the byte offset
in the file (for an object inside a container, the container's).
"""

from ._format import LogFormat

FORMAT = LogFormat("blf", (".blf",), "Vector BLF", text=False)
