"""Log files written by python-can's writers (a test oracle, never a dependency of busdb)."""

from pathlib import Path

import numpy as np
import pytest

import busdb

can = pytest.importorskip("can")


def write_log(path: Path, frames: busdb.Frames) -> Path:
    """The frames written to `path` by python-can's writer for its suffix (.blf, .asc, .log)."""
    with can.Logger(str(path)) as writer:
        for frame in frames:
            writer.on_message_received(
                can.Message(
                    timestamp=frame.timestamp,
                    arbitration_id=frame.frame_id,
                    is_extended_id=frame.is_extended_frame,
                    is_remote_frame=frame.is_remote_frame,
                    is_fd=frame.is_fd,
                    channel=frame.channel,
                    dlc=frame.length,
                    data=frame.data,
                )
            )
    return path


def random_frames(count: int, frame_ids: list[int], seed: int, start: float = 1.7e9) -> busdb.Frames:
    """`count` classic frames of the given ids with random data, 1 ms apart."""
    rng = np.random.default_rng(seed)
    return busdb.Frames(
        frame_id=rng.choice(frame_ids, count),
        data=rng.integers(0, 256, (count, 8), dtype=np.uint8),
        timestamp=start + np.arange(count) / 1000,
        channel=1,
    )
