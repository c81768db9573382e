"""A short drive of the demonstration vehicle as CAN frames of examples/data/vehicle.dbc.

    scripts/python examples/drive.py [--seconds 30] [-o examples/data/drive.blf]

Writes the drive as a Vector BLF file with python-can's writer (the frames themselves are
encoded with busdb): the car backs out of a parking space, drives off, shifts through its
gears, brakes, speeds up again and stops. EngineData every 10 ms, WheelSpeeds and BrakeStatus
every 20 ms, DashboardInfo's three pages in turn every second, two diagnostic requests; the
times have a little jitter, as on a real bus. Seeded: the same arguments give the same frames.
examples/data/drive.blf was made with the defaults; `drive_frames` gives the same frames as
`busdb.Frames`, of any length, for benchmarks.
"""

from __future__ import annotations

import argparse
import sys
from pathlib import Path
from typing import Any

import numpy as np

import busdb

DATA = Path(__file__).parent / "data"
DBC = DATA / "vehicle.dbc"
BLF = DATA / "drive.blf"
JITTER = 0.0002  # seconds

# The speed (km/h) at these times (s) of a 30-second drive; stretched for other lengths.
PROFILE_TIMES = [0.0, 1.0, 2.0, 3.0, 3.5, 4.0, 11.0, 14.0, 17.0, 19.5, 26.0, 28.5, 30.0]
PROFILE_SPEEDS = [0.0, 0.0, -6.0, -6.0, 0.0, 0.0, 62.0, 60.0, 24.0, 24.0, 80.0, 0.0, 0.0]
# The automatic gearbox's ratios (rpm per km/h) and where it shifts up (km/h).
RATIOS = [120.0, 70.0, 48.0, 36.0, 29.0]
SHIFTS = [14.0, 27.0, 42.0, 58.0]
IDLE_RPM = 780.0


def load_database() -> busdb.Database:
    db = busdb.load_file(DBC)
    assert isinstance(db, busdb.Database)
    return db


def _profile(times: np.ndarray, seconds: float) -> tuple[np.ndarray, np.ndarray]:
    """The driver's speed (km/h, negative backwards) and its change (km/h per s)."""
    stretched = np.asarray(PROFILE_TIMES) * (seconds / PROFILE_TIMES[-1])
    speed = np.interp(times, stretched, PROFILE_SPEEDS)
    slopes = np.diff(PROFILE_SPEEDS) / np.maximum(np.diff(stretched), 1e-9)
    segment = np.clip(np.searchsorted(stretched, times, side="right") - 1, 0, len(slopes) - 1)
    return speed, slopes[segment]


def _measured(speed: np.ndarray, times: np.ndarray, rng: np.random.Generator) -> np.ndarray:
    """A speed as a sensor sees it: with the ripple of a real drive while moving."""
    ripple = 0.4 * np.sin(times * 1.7) + rng.normal(0.0, 0.05, len(times))
    return np.where(np.abs(speed) > 1.0, speed + ripple, speed)


def _gear(times: np.ndarray, seconds: float) -> np.ndarray:
    """The selector lever: Park, Reverse while backing out, Neutral for a moment, Drive, Park."""
    at = np.asarray(PROFILE_TIMES) * (seconds / PROFILE_TIMES[-1])
    gear = np.full(len(times), 3)  # Drive
    gear[times < at[4] + 0.3 * (at[5] - at[4])] = 2  # Neutral
    gear[times < at[4]] = 1  # Reverse
    gear[(times < at[1] - 0.2 * (at[2] - at[1])) | (times > at[-2] + 0.5 * (at[-1] - at[-2]))] = 0  # Park
    return gear


def _engine_data(times: np.ndarray, seconds: float, rng: np.random.Generator) -> list[dict[str, Any]]:
    speed, change = _profile(times, seconds)
    forward = np.abs(_measured(speed, times, rng))
    inner = np.searchsorted(SHIFTS, forward)  # the gearbox's own gear, 0 to 4
    rpm = np.maximum(IDLE_RPM, forward * np.asarray(RATIOS)[inner] + 400.0) + rng.normal(0, 6, len(times))
    pulling = change * np.sign(speed)  # > 0 while the engine pulls, forwards or backwards
    throttle = np.clip(14.0 + pulling * 4.0, 0.0, 100.0) * (np.abs(speed) > 0.5) + rng.normal(0, 0.3, len(times))
    torque = np.where(pulling >= 0, throttle * 2.6, pulling * 4.0) + rng.normal(0, 1.5, len(times))
    rows = _rows(
        {
            "EngineSpeed": rpm,
            "CoolantTemp": 78.0 + 12.0 * (1.0 - np.exp(-times / 40.0)),
            "ThrottlePosition": np.clip(throttle, 0.0, 100.0),
            "EngineTorque": torque,
        }
    )
    names = {0: "Park", 1: "Reverse", 2: "Neutral", 3: "Drive"}
    for row, gear in zip(rows, _gear(times, seconds).tolist()):
        row["GearPosition"] = names[gear]
    return rows


def _wheels(times: np.ndarray, seconds: float, rng: np.random.Generator) -> list[dict[str, Any]]:
    speed = np.abs(_measured(_profile(times, seconds)[0], times, rng))
    turn = 0.03 * speed * np.sin(times * 0.5)  # outer wheels run faster in the curves
    values = {
        "WheelSpeedFL": speed + turn,
        "WheelSpeedFR": speed - turn,
        "WheelSpeedRL": speed + 0.8 * turn,
        "WheelSpeedRR": speed - 0.8 * turn,
    }
    return _rows({name: np.clip(v + rng.normal(0, 0.08, len(times)), 0.0, None) for name, v in values.items()})


def _brakes(times: np.ndarray, seconds: float, rng: np.random.Generator) -> list[dict[str, Any]]:
    speed, change = _profile(times, seconds)
    braking = -change * np.sign(speed)  # > 0 while slowing down
    pressure = np.where(braking > 1.0, braking * 2.5 + rng.normal(0, 0.6, len(times)), 0.0)
    rows = _rows({"BrakePressure": np.clip(pressure, 0.0, 250.0)})
    for row in rows:
        row["BrakePedalPressed"] = int(row["BrakePressure"] > 0)
    return rows


def _dashboard(times: np.ndarray, seconds: float, rng: np.random.Generator) -> list[dict[str, Any]]:
    rows: list[dict[str, Any]] = []
    for index, time in enumerate(times.tolist()):
        page = index % 3
        if page == 0:
            rows.append({"InfoPage": 0, "Odometer": round(48213.7 + time * 0.015, 1)})
        elif page == 1:
            rows.append({"InfoPage": 1, "TripDistance": round(12.5 + time * 0.015, 2)})
        else:
            rows.append({"InfoPage": 2, "ServiceMode": 0})
    return rows


def _rows(columns: dict[str, np.ndarray]) -> list[dict[str, Any]]:
    names = list(columns)
    return [dict(zip(names, values)) for values in zip(*(columns[n].tolist() for n in names))]


MESSAGES = [("EngineData", 0.010, _engine_data), ("WheelSpeeds", 0.020, _wheels), ("BrakeStatus", 0.020, _brakes),
            ("DashboardInfo", 1.0, _dashboard)]  # fmt: skip
DIAGNOSTICS = [(5.0, b"\x22\x01\xf1"), (25.0, b"\x22\x02\xf1")]  # ServiceId 0x22, DataIdentifier


def drive_frames(db: busdb.Database, seconds: float = 30.0, seed: int = 26) -> busdb.Frames:
    """The drive as frames in time order."""
    rng = np.random.default_rng(seed)
    times: list[float] = []
    ids: list[int] = []
    payloads: list[bytes] = []
    for offset, (name, period, make) in enumerate(MESSAGES):
        message = db.message(name)
        sent = np.arange(offset * 0.0013, seconds, period)
        sent = sent + rng.uniform(-JITTER, JITTER, len(sent)).clip(-sent, None)
        for time, values in zip(sent.tolist(), make(sent, seconds, rng)):
            times.append(time)
            ids.append(message.frame_id)
            payloads.append(message.encode(values, strict=False))
    diag = db.message("DiagRequest")
    for time, head in DIAGNOSTICS:
        if time < seconds:
            times.append(time * seconds / 30.0)
            ids.append(diag.frame_id)
            payloads.append(head + bytes(diag.length - len(head)))
    order = np.argsort(times, kind="stable")
    return busdb.Frames(
        frame_id=np.asarray(ids, np.uint32)[order],
        data=[payloads[i] for i in order.tolist()],
        timestamp=np.asarray(times)[order],
    )


def write_blf(frames: busdb.Frames, path: Path, start: float = 1_700_000_000.0) -> None:
    """The frames into a BLF file with python-can (times from `start`, a Unix time)."""
    import can

    with can.BLFWriter(str(path), compression_level=9) as writer:
        for frame in frames:
            writer.on_message_received(
                can.Message(
                    timestamp=start + frame.timestamp,
                    arbitration_id=frame.frame_id,
                    is_extended_id=frame.is_extended_frame,
                    dlc=frame.length,
                    data=frame.data,
                    channel=0,
                )
            )


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("-o", "--output", type=Path, default=BLF)
    args = parser.parse_args()
    frames = drive_frames(load_database(), args.seconds)
    write_blf(frames, args.output)
    print(f"{args.output}: {len(frames)} frames over {args.seconds:g} s, {args.output.stat().st_size:,} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
