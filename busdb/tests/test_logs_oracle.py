"""The log readers against python-can's readers, as a black-box oracle: files python-can's writers
make of seeded random frames, and small hand-made files of the variants real tools write. Every
frame's id, flags, direction, length, data, channel and relative timestamp agree.

Where busdb reads more than python-can, the cases stay out of these files and are tested on
their own (in C++): candump's console form, TRC error frames and 2.1 CAN FD lengths above 8 (a
DLC), ASC transmit requests (python-can takes them for frames) and relative timestamps, and
candump error frames (busdb keeps the error class as the id and the error data). They differ on
TRC's types FE and BI: PEAK names FE a CAN FD frame with the error state indicator and BI one
with both it and the bit rate switch; python-can reads FE as both and BI as the indicator only."""

from __future__ import annotations

import math
import random
from pathlib import Path
from typing import Any

import pytest

import busdb

from .blf_objects import (
    CAN_MESSAGE2,
    EXTENDED,
    GLOBAL_MARKER,
    TEN_MICROSECONDS,
    blf_file,
    blf_object,
    can_error_ext,
    can_fd_message,
    can_fd_message_64,
    can_message,
    container,
)

can = pytest.importorskip("can")

SUFFIXES = {"blf": ".blf", "asc": ".asc", "candump": ".log", "trc": ".trc"}
FD_LENGTHS = [0, 1, 5, 8, 12, 16, 20, 24, 32, 48, 64]


def random_messages(format: str, count: int, seed: int) -> list[Any]:
    """Frames of every kind the format's python-can writer writes."""
    rng = random.Random(seed)
    rich = format != "trc"  # python-can writes no remote, CAN FD or error frames to TRC
    time = 1_700_000_000.0
    messages = []
    for _ in range(count):
        time += rng.random() * 0.01
        extended = rng.random() < 0.3
        channel: int | str = rng.randrange(3)
        if format == "candump":
            channel = f"can{channel}"
        kind = rng.random() if rich else 0.0
        common: dict[str, Any] = {"timestamp": round(time, 6), "channel": channel, "is_rx": rng.random() < 0.7}
        if kind > 0.95:
            messages.append(can.Message(is_error_frame=True, **common))
            continue
        frame_id = rng.randrange(1 << 29) if extended else rng.randrange(1 << 11)
        if kind > 0.9:
            messages.append(can.Message(arbitration_id=frame_id, is_extended_id=extended, is_remote_frame=True,
                                        dlc=rng.randrange(9), **common))
        elif kind > 0.7:
            data = bytes(rng.randrange(256) for _ in range(rng.choice(FD_LENGTHS[1:])))
            messages.append(can.Message(arbitration_id=frame_id, is_extended_id=extended, is_fd=True, data=data,
                                        bitrate_switch=rng.random() < 0.5, error_state_indicator=rng.random() < 0.2,
                                        **common))
        else:
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(9)))
            messages.append(can.Message(arbitration_id=frame_id, is_extended_id=extended, data=data, **common))
    return messages


def write_with_python_can(path: Path, format: str, messages: list[Any]) -> None:
    writer = {"blf": can.BLFWriter, "asc": can.ASCWriter, "candump": can.CanutilsLogWriter, "trc": can.TRCWriter}[format]
    log = writer(str(path))
    for message in messages:
        log.on_message_received(message)
    log.stop()


def read_with_python_can(path: Path, format: str) -> list[Any]:
    reader = {"blf": can.BLFReader, "asc": can.ASCReader, "candump": can.CanutilsLogReader, "trc": can.TRCReader}[format]
    return list(reader(str(path)))


def reference(message: Any, format: str) -> tuple[Any, ...]:
    """What busdb gives for a frame python-can read, in busdb's terms: BLF and ASC number
    channels from 1 (python-can from 0); candump names them."""
    channel = message.channel
    if format in ("blf", "asc"):
        channel = channel + 1
    if format == "candump" and message.is_error_frame:
        return ("error",)
    data = b"" if message.is_remote_frame else bytes(message.data)
    # An ASC error frame has no id; python-can's messages are extended unless told otherwise.
    extended = message.is_extended_id and not (format == "asc" and message.is_error_frame)
    return (message.arbitration_id, extended, message.is_remote_frame, message.is_error_frame,
            message.is_fd, message.bitrate_switch, message.error_state_indicator, message.is_rx, message.dlc, data,
            channel)


def ours(frame: busdb.LogFrame, frames: busdb.Frames, format: str) -> tuple[Any, ...]:
    if format == "candump" and frame.is_error_frame:
        return ("error",)
    channel: int | str = frames.channel_names[frame.channel] if format == "candump" else frame.channel
    return (frame.frame_id, frame.is_extended_frame, frame.is_remote_frame, frame.is_error_frame, frame.is_fd,
            frame.bitrate_switch, frame.error_state_indicator, frame.is_rx, frame.length, frame.data, channel)


def assert_same_frames(path: Path, format: str) -> busdb.Frames:
    expected = read_with_python_can(path, format)
    frames = busdb.read_log(path)
    assert frames.diagnostics == []
    assert len(frames) == len(expected)
    for index, (frame, message) in enumerate(zip(frames, expected, strict=True)):
        assert ours(frame, frames, format) == reference(message, format), index
        since_start = frame.timestamp - frames.timestamp[0]
        assert math.isclose(since_start, message.timestamp - expected[0].timestamp, abs_tol=1e-6), index
    return frames


@pytest.mark.parametrize("format", ["blf", "asc", "candump", "trc"])
@pytest.mark.parametrize("seed", [1, 2])
def test_files_python_can_writes(tmp_path: Path, format: str, seed: int) -> None:
    path = tmp_path / f"random{SUFFIXES[format]}"
    write_with_python_can(path, format, random_messages(format, 3000, seed))
    assert_same_frames(path, format)


def test_blf_absolute_times_agree(tmp_path: Path) -> None:
    path = tmp_path / "random.blf"
    write_with_python_can(path, "blf", random_messages("blf", 50, 3))
    frames = busdb.read_log(path)
    expected = read_with_python_can(path, "blf")
    assert frames.timestamp.tolist() == [message.timestamp for message in expected]


K8 = bytes(range(0x11, 0x19))
K12 = bytes(range(12))


def blf_variants() -> bytes:
    objects = (
        can_message(1, 0, 8, 0x123, K8, 1_000_000)
        + can_message(2, 1, 3, EXTENDED | 0x18FEF100, K8, 2_000_000, kind=CAN_MESSAGE2)
        + can_message(1, 0x80, 4, 0x20, bytes(8), 300, unit=TEN_MICROSECONDS)
        + can_message(1, 0, 2, 0x21, b"\x01\x02" + bytes(6), 4_000_000, version=2)
        + blf_object(GLOBAL_MARKER, bytes(45), 5_000_000)
        + can_fd_message(1, 0, 9, 0x100, 0x1 | 0x2, K12, 6_000_000)
        + can_fd_message(3, 1, 2, 0x101, 0, b"\xaa\xbb", 7_000_000)
        + can_fd_message_64(1, 9, EXTENDED | 0x200, 0x1000 | 0x4000, 0, K12, 8_000_000)
        + can_fd_message_64(2, 2, 0x201, 0, 1, b"\x05\x06", 9_000_000)
        + can_error_ext(1, 2, 0x55, b"\x0a\x0b" + bytes(6), 10_000_000)
    )
    # Split in the middle of objects, one container stored.
    return blf_file(
        container(objects[:100]) + container(objects[100:300], compressed=False) + container(objects[300:]),
        (2021, 6, 1, 12, 0, 0, 250),
    )


ASC_VARIANTS = b"""date Tue Jun 1 12:00:00.250 pm 2021
base hex  timestamps absolute
internal events logged
// version 13.0.0
Begin Triggerblock Tue Jun 1 12:00:00.250 pm 2021
   0.000000 Start of measurement
   0.001000 1  123             Rx   d 8 11 22 33 44 55 66 77 88  Length = 227000 BitCount = 117 ID = 291
   0.002000 2  18FEF100x       Tx   d 3 01 02 03  Length = 0 BitCount = 0 ID = 419361024x
   0.003000 1  20              Rx   r 4
   0.004000 1  ErrorFrame
   0.005000 1  Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%
   0.006000 CANFD   1 Rx        100  Name                             1 0 9 12 00 01 02 03 04 05 06 07 08 09 0A 0B   133000  130 203000 7c3f0 46500250 4b280150 20011736 20002734
   0.007000 CANFD   3 Tx   1ABCDEFx                                   0 1 8  8 11 22 33 44 55 66 77 88        0    0 5000        0        0        0        0        0
End TriggerBlock
"""

ASC_DECIMAL = b"""date Tue Jun 1 12:00:00 2021
base dec  timestamps absolute
no internal events logged
   0.100000 1  291             Rx   d 2 17 255
   0.200000 1  419361024x      Rx   d 1 7
"""

CANDUMP_VARIANTS = b"""(1622548800.250000) can0 123#1122334455667788
(1622548800.260000) can1 18FEF100#010203 T
(1622548800.270000) can0 020#R R
(1622548800.280000) vcan0 100##3000102030405060708090A0B
(1622548800.290000) can0 101##0AABB T
"""

TRC_VARIANTS = {
    "trc-1.0": b""";##########################################################################
;   C:\\drive.trc
;
;    Start time: 01.06.2021 12:00:00.250
;    PCAN-Net: PCI1
;----+-   ---+---  ----+---  +  -+ -- -- ...
     1)      1841  0001    8  00 11 22 33 44 55 66 77
     2)      1842  0008    4  RTR
     3)      1843  18EFFF00 2  AA BB
""",
    "trc-1.1": b""";$FILEVERSION=1.1
;$STARTTIME=44348.5001736111
;   Message Number
;   |         Time Offset (ms)
;---+--   ----+----  --+--  ----+---  +  -+ -- -- -- -- -- -- --
     1)      4096.1  Rx         0300  8  00 11 22 33 44 55 66 77
     2)      4096.5  Tx     18EFFF00  2  01 02
     3)      4097.0  Warng  FFFFFFFF  4  00 00 00 08  BUSHEAVY
     4)      4098.2  Rx         0100  4  RTR
""",
    "trc-1.3": b""";$FILEVERSION=1.3
;$STARTTIME=44348.5001736111
;---+-- ------+------ +- --+-- ----+--- +- -+-- -+ -- -- -- -- -- -- --
     1)      1059.900 1  Rx        0300 -  8    00 11 22 33 44 55 66 77
     2)      1060.100 2  Tx    18EFFF00 -  1    AA
""",
    "trc-2.0": b""";$FILEVERSION=2.0
;$STARTTIME=44348.5001736111
;$COLUMNS=N,O,T,I,d,l,D
      1      1059.900 DT     0300 Rx 8  00 11 22 33 44 55 66 77
      2      1060.000 FD     0100 Tx 8  00 01 02 03 04 05 06 07
      3      1060.500 FB 18EFFF00 Rx 1  AA
""",
    "trc-2.1": b""";$FILEVERSION=2.1
;$STARTTIME=44348.5001736111
;$COLUMNS=N,O,T,B,I,d,R,L,D
      1      1059.900 DT  1     0300 Rx -  8    00 11 22 33 44 55 66 77
      2      1060.000 FD  2     0100 Tx -  8    00 01 02 03 04 05 06 07
      3      1061.000 FB  1 18EFFF00 Rx -  1    AA
      4      1062.000 DT  2     0005 Tx -  0
""",
}


@pytest.mark.parametrize(
    ("name", "format", "content"),
    [
        ("blf", "blf", blf_variants()),
        ("asc", "asc", ASC_VARIANTS),
        ("asc-decimal", "asc", ASC_DECIMAL),
        ("candump", "candump", CANDUMP_VARIANTS),
        *[(name, "trc", content) for name, content in TRC_VARIANTS.items()],
    ],
)
def test_hand_made_variants(tmp_path: Path, name: str, format: str, content: bytes) -> None:
    path = tmp_path / f"{name}{SUFFIXES[format]}"
    path.write_bytes(content)
    frames = assert_same_frames(path, format)
    assert len(frames) > 1
