"""read_log and iter_log: formats by suffix and content, paths, errors, chunks, strictness, and
what reaches Python (numpy columns that own the reader's buffers)."""

from __future__ import annotations

import gzip
import io
import os
from pathlib import Path
from typing import Any

import pytest

import busdb
from busdb import Frames, LogError

from .blf_objects import blf_file, can_message, container

np = pytest.importorskip("numpy")

CANDUMP = b"(1.5) can0 123#1122\n(1.6) can1 1ABCDEF0#R T\n(1.7) can0 7FF##1AABB\n"
ASC = b"date Wed Sep 30 10:06:16 2020\nbase hex  timestamps absolute\n0.5 1 123 Rx d 2 11 22\n"
TRC = b";$FILEVERSION=2.1\n      1      1.000 DT  1     0300 Rx -  1    05\n"
BLF = blf_file(container(can_message(1, 0, 2, 0x123, b"\x11\x22", 500_000_000)))


def write(folder: Path, name: str, data: bytes) -> Path:
    path = folder / name
    path.write_bytes(data)
    return path


@pytest.mark.parametrize(
    ("name", "data", "count"),
    [
        ("a.log", CANDUMP, 3),
        ("a.candump", CANDUMP, 3),
        ("A.LOG", CANDUMP, 3),
        ("a.asc", ASC, 1),
        ("a.trc", TRC, 1),
        ("a.blf", BLF, 1),
        ("a.log.gz", gzip.compress(CANDUMP), 3),
        ("a.asc.GZ", gzip.compress(ASC), 1),
        ("a.trc.gz", gzip.compress(TRC), 1),
        ("no-suffix", CANDUMP, 3),
        ("a.txt", ASC, 1),
        ("a.dat", BLF, 1),
        ("a.gz", gzip.compress(TRC), 1),
    ],
)
def test_format_by_suffix_else_by_content(tmp_path: Path, name: str, data: bytes, count: int) -> None:
    frames = busdb.read_log(write(tmp_path, name, data))
    assert len(frames) == count
    assert frames.diagnostics == []


def test_format_argument_overrides_the_suffix(tmp_path: Path) -> None:
    path = write(tmp_path, "drive.txt", CANDUMP)
    assert len(busdb.read_log(path, format="candump")) == 3
    # Read as ASC, candump lines are not lines of an ASC log.
    assert len(busdb.read_log(path, format="asc").diagnostics) == 3


@pytest.mark.parametrize("kind", [str, bytes, Path])
def test_paths_of_every_kind(tmp_path: Path, kind: Any) -> None:
    path = write(tmp_path, "Zündung.log", CANDUMP)
    name = os.fsencode(path) if kind is bytes else kind(path)
    assert len(busdb.read_log(name)) == 3
    assert len(busdb.Frames.concatenate(busdb.iter_log(name))) == 3


def test_unknown_formats_name_the_supported_ones(tmp_path: Path) -> None:
    for path in (write(tmp_path, "a.bin", b"\x00\x01 no log\n"), write(tmp_path, "empty", b"")):
        with pytest.raises(ValueError, match=r"blf \(\.blf\), asc \(\.asc\), candump \(\.log, \.candump\), trc"):
            busdb.read_log(path)
    with pytest.raises(ValueError, match="unknown log format 'mf4'"):
        busdb.read_log(write(tmp_path, "a.log", CANDUMP), format="mf4")
    with pytest.raises(ValueError, match="unknown log format"):
        busdb.iter_log(write(tmp_path, "b.log", CANDUMP), format="mf4")


def test_files_that_cannot_be_opened_raise_what_open_raises(tmp_path: Path) -> None:
    missing = tmp_path / "missing.blf"
    with pytest.raises(FileNotFoundError) as error:
        busdb.read_log(missing)
    assert error.value.filename == str(missing)
    with pytest.raises(FileNotFoundError):
        busdb.iter_log(missing)  # at the call, not at the first chunk
    with pytest.raises(IsADirectoryError):
        busdb.read_log(tmp_path)


def test_columns_are_typed_numpy_arrays_that_own_the_readers_memory(tmp_path: Path) -> None:
    frames = busdb.read_log(write(tmp_path, "a.log", CANDUMP))
    dtypes = {
        "timestamp": np.float64,
        "channel": np.int32,
        "frame_id": np.uint32,
        "is_extended_frame": np.bool_,
        "is_remote_frame": np.bool_,
        "is_error_frame": np.bool_,
        "is_fd": np.bool_,
        "bitrate_switch": np.bool_,
        "error_state_indicator": np.bool_,
        "is_rx": np.bool_,
        "length": np.uint8,
        "data": np.uint8,
    }
    for name, dtype in dtypes.items():
        column = getattr(frames, name)
        assert column.dtype == dtype, name
        # Handed over, not copied: the array's memory belongs to the native buffer it came in.
        assert type(column.base).__name__ == "PyCapsule", name
    assert frames.data.shape == (3, 64)  # a CAN FD frame widens the rows
    assert frames.channel_names == ("can0", "can1")
    assert frames[1] == busdb.LogFrame(1.6, 1, 0x1ABCDEF0, True, True, False, False, False, False, False, 0, b"")
    assert frames[2].data == b"\xaa\xbb" and frames[2].bitrate_switch


def test_iter_log_gives_chunks_in_order_that_join_to_the_whole_log(tmp_path: Path) -> None:
    lines = b"".join(b"(%d) can%d %03X#%02X\n" % (i, i % 3, i, i % 256) for i in range(1000))
    path = write(tmp_path, "a.log", lines + b"oops\n")
    whole = busdb.read_log(path)
    with busdb.iter_log(path, chunk_frames=300) as chunks:
        parts = list(chunks)
    assert [len(part) for part in parts] == [300, 300, 300, 100]
    assert [len(part.diagnostics) for part in parts] == [0, 0, 0, 1]
    joined = Frames.concatenate(parts)
    for name in busdb.logs.COLUMNS:
        assert np.array_equal(getattr(joined, name), getattr(whole, name)), name
    assert joined.channel_names == whole.channel_names == ("can0", "can1", "can2")
    assert joined.diagnostics == whole.diagnostics


def test_iter_log_of_an_empty_log_gives_one_empty_chunk(tmp_path: Path) -> None:
    chunks = list(busdb.iter_log(write(tmp_path, "a.log", b"")))
    assert [len(chunk) for chunk in chunks] == [0]


@pytest.mark.parametrize("size", [0, -1, 1.5, True, "10"])
def test_chunk_size_must_be_a_positive_integer(tmp_path: Path, size: Any) -> None:
    with pytest.raises(ValueError, match="chunk_frames"):
        busdb.iter_log(write(tmp_path, "a.log", CANDUMP), chunk_frames=size)


def test_iter_log_closes_its_file(tmp_path: Path) -> None:
    path = write(tmp_path, "a.log", CANDUMP * 10)
    chunks = busdb.iter_log(path, chunk_frames=4)
    assert len(next(chunks)) == 4
    chunks.close()
    assert list(chunks) == []


def test_problems_are_diagnostics_with_their_place(tmp_path: Path) -> None:
    frames = busdb.read_log(write(tmp_path, "a.log", b"(1) can0 1#\n(2) can0 12#1\n(3) can0 3#\n"))
    assert len(frames) == 2
    [diagnostic] = frames.diagnostics
    assert (diagnostic.line, diagnostic.column, diagnostic.offset) == (2, 13, None)
    assert str(diagnostic).endswith("a.log:2:13: error: Expected two hexadecimal digits per data byte")


def test_blf_problems_name_the_byte_offset(tmp_path: Path) -> None:
    whole = blf_file(container(can_message(1, 0, 0, 1, bytes(8))) + container(can_message(1, 0, 0, 2, bytes(8))))
    frames = busdb.read_log(write(tmp_path, "cut.blf", whole[:-10]))
    assert frames.frame_id.tolist() == [1]
    [diagnostic] = frames.diagnostics
    assert (diagnostic.line, diagnostic.column) == (0, 0)
    assert diagnostic.offset is not None and diagnostic.offset > 144
    assert "truncated" in diagnostic.message
    assert f": byte {diagnostic.offset}: error: " in str(diagnostic)


def test_strict_raises_log_error_at_the_first_problem(tmp_path: Path) -> None:
    path = write(tmp_path, "a.log", b"(1) can0 1#\n(2) can0 zz\n(3) can0 zz\n")
    with pytest.raises(LogError, match=r"a\.log:2:10: error: Expected") as error:
        busdb.read_log(path, strict=True)
    assert isinstance(error.value, ValueError)
    assert error.value.diagnostic.line == 2
    with pytest.raises(LogError):
        list(busdb.iter_log(path, strict=True))
    assert len(busdb.read_log(write(tmp_path, "b.log", CANDUMP), strict=True)) == 3


def test_a_cut_gzip_log_keeps_its_whole_lines(tmp_path: Path) -> None:
    lines = b"".join(b"(%d) can0 123#1122334455667788\n" % i for i in range(5000))
    packed = gzip.compress(lines)
    frames = busdb.read_log(write(tmp_path, "cut.log.gz", packed[: len(packed) // 2]))
    assert 0 < len(frames) < 5000
    assert frames.timestamp.tolist() == list(range(len(frames)))
    [diagnostic] = frames.diagnostics
    assert diagnostic.line == len(frames) + 1
    assert "cut short" in diagnostic.message


def test_skipped_objects_are_counted(tmp_path: Path) -> None:
    frames = busdb.read_log(write(tmp_path, "a.asc", b"0.1 1 Statistic: D 0\n0.2 1 1 Rx d 0\n0.3 1 1 TxRq d 0\n"))
    assert (len(frames), frames.skipped) == (1, 2)


def test_a_binary_file_object_is_read_where_it_stands_and_left_open(tmp_path: Path) -> None:
    path = write(tmp_path, "a.log", b"(0) can0 1#\n" + CANDUMP)
    with path.open("rb") as file:
        file.readline()
        frames = busdb.read_log(file)
        assert not file.closed
    assert frames.frame_id.tolist() == [0x123, 0x1ABCDEF0, 0x7FF]
    with io.BytesIO(CANDUMP) as memory:
        assert len(busdb.Frames.concatenate(busdb.iter_log(memory, format="candump", chunk_frames=1))) == 3
