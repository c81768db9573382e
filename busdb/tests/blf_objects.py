"""BLF files for the tests, built object by object as Vector's tools write them."""

from __future__ import annotations

import struct
import zlib

CAN_MESSAGE = 1
CAN_ERROR_EXT = 73
CAN_MESSAGE2 = 86
GLOBAL_MARKER = 96
CAN_FD_MESSAGE = 100
CAN_FD_MESSAGE_64 = 101
EXTENDED = 0x80000000
TEN_MICROSECONDS = 1
NANOSECONDS = 2


def padded(data: bytes) -> bytes:
    return data + bytes(len(data) % 4)


def blf_object(kind: int, body: bytes, ticks: int = 0, unit: int = NANOSECONDS, version: int = 1) -> bytes:
    """An object with a header of version 1 (32 bytes) or 2 (40 bytes), padded."""
    if version == 1:
        header = struct.pack("<4sHHII IHHQ", b"LOBJ", 32, 1, 32 + len(body), kind, unit, 0, 0, ticks)
    else:
        header = struct.pack("<4sHHII IBxHQQ", b"LOBJ", 40, 2, 40 + len(body), kind, unit, 0, 0, ticks, 0)
    return padded(header + body)


def can_message(channel: int, flags: int, dlc: int, frame_id: int, data: bytes, ticks: int = 0,
                kind: int = CAN_MESSAGE, unit: int = NANOSECONDS, version: int = 1) -> bytes:
    body = struct.pack("<HBBI8s", channel, flags, dlc, frame_id, data)
    if kind == CAN_MESSAGE2:
        body += bytes(8)
    return blf_object(kind, body, ticks, unit, version)


def can_fd_message(channel: int, flags: int, dlc: int, frame_id: int, fd_flags: int, data: bytes,
                   ticks: int = 0) -> bytes:
    body = struct.pack("<HBBIIBBB5x64s", channel, flags, dlc, frame_id, 0, 0, fd_flags, len(data), data)
    return blf_object(CAN_FD_MESSAGE, body, ticks)


def can_fd_message_64(channel: int, dlc: int, frame_id: int, flags: int, direction: int, data: bytes,
                      ticks: int = 0) -> bytes:
    body = struct.pack("<BBBBIIIIIIIHBBI", channel, dlc, len(data), 0, frame_id, 0, flags, 0, 0, 0, 0, 0,
                       direction, 0, 0)
    return blf_object(CAN_FD_MESSAGE_64, body + data, ticks)


def can_error_ext(channel: int, dlc: int, frame_id: int, data: bytes, ticks: int = 0) -> bytes:
    body = struct.pack("<HHIBBBxIIH2x8s", channel, 0, 0, 0, 0, dlc, 0, frame_id, 0, data)
    return blf_object(CAN_ERROR_EXT, body, ticks)


def container(data: bytes, compressed: bool = True) -> bytes:
    packed = zlib.compress(data) if compressed else data
    header = struct.pack("<4sHHII H6xI4x", b"LOBJ", 16, 1, 32 + len(packed), 10, 2 if compressed else 0, len(data))
    return padded(header + packed)


def blf_file(containers: bytes, start: tuple[int, ...] = (0,) * 7) -> bytes:
    """The file header (144 bytes; start of measurement as year, month, day, hour, minute,
    second, millisecond, or zeros) and the containers."""
    year, month, day, hour, minute, second, millisecond = start
    header = struct.pack("<4sI8BQQII8H8H", b"LOGG", 144, *bytes(8), 144 + len(containers), 0, 0, 0,
                         year, month, 0, day, hour, minute, second, millisecond, *(0,) * 8)
    return header + bytes(144 - len(header)) + containers
