"""Frames built by hand: defaults, checks, indexing, joining, pickling."""

from __future__ import annotations

import pickle
from typing import Any

import pytest

import busdb
from busdb import Frames, LogFrame

np = pytest.importorskip("numpy")


def test_defaults_of_a_frame_id_column() -> None:
    frames = Frames(frame_id=[0x100, 0x18FEF100])
    assert len(frames) == 2
    assert frames.frame_id.dtype == np.uint32
    assert frames.timestamp.tolist() == [0.0, 0.0]
    assert frames.channel.dtype == np.int32 and frames.channel.tolist() == [0, 0]
    assert frames.is_extended_frame.tolist() == [False, True]
    assert frames.is_rx.tolist() == [True, True]
    for flag in ("is_remote_frame", "is_error_frame", "is_fd", "bitrate_switch", "error_state_indicator"):
        assert getattr(frames, flag).dtype == np.bool_ and not getattr(frames, flag).any()
    assert frames.data.shape == (2, 8) and not frames.data.any()
    assert frames.length.tolist() == [8, 8]
    assert (frames.channel_names, frames.diagnostics, frames.skipped) == ((), [], 0)


@pytest.mark.parametrize(
    ("data", "width", "lengths", "is_fd"),
    [
        ([b"\x01\x02", bytes(8)], 8, [2, 8], [False, False]),
        ([b"", bytes(range(12))], 64, [0, 12], [False, True]),
        (np.ones((2, 3), np.uint8), 8, [3, 3], [False, False]),
        (np.ones((2, 8), np.uint8), 8, [8, 8], [False, False]),
        (np.ones((2, 20), np.uint8), 64, [20, 20], [True, True]),
        ([[1, 2, 3, 4, 5, 6, 7, 8], [0] * 8], 8, [8, 8], [False, False]),
    ],
)
def test_data_rows_are_padded_to_8_or_64(data: Any, width: int, lengths: list[int], is_fd: list[bool]) -> None:
    frames = Frames(frame_id=[1, 2], data=data)
    assert frames.data.shape == (2, width)
    assert frames.length.tolist() == lengths
    assert frames.is_fd.tolist() == is_fd


def test_an_fd_flag_widens_classic_rows() -> None:
    frames = Frames(frame_id=[1], data=[b"\x05"], is_fd=True)
    assert frames.data.shape == (1, 64)
    assert frames[0].data == b"\x05"


def test_columns_given_as_arrays_are_kept_and_single_values_fill() -> None:
    ids = np.array([1, 2, 3], np.uint32)
    stamps = np.array([0.5, 1.5, 2.5])
    frames = Frames(frame_id=ids, timestamp=stamps, channel=3, is_rx=False)
    assert frames.frame_id is ids and frames.timestamp is stamps
    assert frames.channel.tolist() == [3, 3, 3]
    assert frames.is_rx.tolist() == [False] * 3


@pytest.mark.parametrize(
    ("arguments", "complaint"),
    [
        ({"frame_id": [[1, 2]]}, "frame_id must be 1-D"),
        ({"frame_id": [1, 2], "timestamp": [0.0]}, "timestamp must have one value per frame"),
        ({"frame_id": [1, 2], "data": [b"", b"", b""]}, "data must have one row per frame"),
        ({"frame_id": [1], "data": [bytes(65)]}, "at most 64 data bytes"),
        ({"frame_id": [1], "data": np.zeros(8, np.uint8)}, "2-D array"),
    ],
)
def test_columns_that_do_not_fit_raise(arguments: dict[str, Any], complaint: str) -> None:
    with pytest.raises(ValueError, match=complaint):
        Frames(**arguments)


def test_a_frame_is_a_named_tuple_of_its_bytes() -> None:
    frames = Frames(
        frame_id=[0x123, 0x124, 0x125],
        data=[b"\xaa\xbb", bytes(8), b"\x01"],
        timestamp=[1.0, 2.0, 3.0],
        is_remote_frame=[False, True, False],
        length=[2, 4, 1],
    )
    assert frames[0] == LogFrame(1.0, 0, 0x123, False, False, False, False, False, False, True, 2, b"\xaa\xbb")
    assert frames[1].data == b"" and frames[1].length == 4  # a remote frame asks for 4 bytes
    assert frames[-1].frame_id == 0x125
    assert [frame.frame_id for frame in frames] == [0x123, 0x124, 0x125]
    with pytest.raises(IndexError, match="out of range"):
        frames[3]


def test_slices_masks_and_indices_give_frames() -> None:
    frames = Frames(frame_id=np.arange(6, dtype=np.uint32), channel_names=["can0"])
    part = frames[1:4]
    assert isinstance(part, Frames) and part.frame_id.tolist() == [1, 2, 3]
    assert np.shares_memory(part.frame_id, frames.frame_id)
    assert frames[frames.frame_id % 2 == 0].frame_id.tolist() == [0, 2, 4]
    assert frames[np.array([5, 0])].frame_id.tolist() == [5, 0]
    assert frames[np.array([5])].channel_names == ("can0",)
    with pytest.raises(IndexError):
        frames[np.zeros((2, 2), np.int64)]


def test_concatenate_widens_and_renumbers_channels() -> None:
    diagnostic = busdb.Diagnostic("a.log", 3, 1, "bad line")
    first = Frames(frame_id=[1, 2], channel=[0, 1], channel_names=["can0", "can1"], diagnostics=[diagnostic], skipped=2)
    second = Frames(frame_id=[3, 4], channel=[0, 1], channel_names=["can1", "can2"], data=[bytes(12), b""], skipped=1)
    joined = Frames.concatenate([first, second])
    assert joined.frame_id.tolist() == [1, 2, 3, 4]
    assert joined.channel_names == ("can0", "can1", "can2")
    assert joined.channel.tolist() == [0, 1, 1, 2]
    assert joined.data.shape == (4, 64)
    assert (joined.diagnostics, joined.skipped) == ([diagnostic], 3)
    assert len(Frames.concatenate([])) == 0


def test_frames_pickle() -> None:
    frames = Frames(frame_id=[1, 0x800], data=[b"\x01", bytes(16)], channel_names=["can0"])
    again = pickle.loads(pickle.dumps(frames))
    assert list(again) == list(frames)
    assert again.channel_names == ("can0",)


def test_a_binary_file_diagnostic_names_its_byte_offset() -> None:
    assert str(busdb.Diagnostic("log.blf", 0, 0, "object of size 0", offset=1234)) == (
        "log.blf: byte 1234: error: object of size 0"
    )
