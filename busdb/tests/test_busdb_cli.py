"""The command line: output, exit codes, help, failures in one line."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

from busdb.cli import main

from .samples import BODY_NODE_NCF, VEHICLE_DBC, WORLD_DBC

BROKEN = b'VERSION 12\nBU_: A\nBO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] "" A\n'
WARNED = b'BU_: A\nBO_ 1 M: 1 A\n SG_ S : 0|9@1+ (1,0) [0|0] "" A\n'


def run(capsys: pytest.CaptureFixture[str], *args: str) -> tuple[int, list[str], str]:
    status = main(list(args))
    out, err = capsys.readouterr()
    return status, out.splitlines(), err


@pytest.fixture
def files(tmp_path: Path) -> dict[str, str]:
    paths = {"broken": BROKEN, "warned": WARNED, "cp1252": WORLD_DBC.encode("cp1252")}
    for name, data in paths.items():
        (tmp_path / f"{name}.dbc").write_bytes(data)
    return {name: str(tmp_path / f"{name}.dbc") for name in paths}


def test_check_reports_diagnostics_then_problems(capsys: pytest.CaptureFixture[str], files: dict[str, str]) -> None:
    broken, warned = files["broken"], files["warned"]
    status, lines, err = run(capsys, "check", broken, warned)
    assert status == 1 and err == ""
    assert lines == [
        f"{broken}:1:9: error: Expected version string after VERSION",
        f"{broken}:1:9: error: Unexpected token at top-level: 12",
        f"{warned}: warning: [signal-outside-message] signal 'S' (0|9) does not fit in the 1 bytes of message 'M'",
    ]


@pytest.mark.parametrize(
    ("args", "status"),
    [
        (["check", str(VEHICLE_DBC), str(BODY_NODE_NCF)], 0),
        (["check", "{cp1252}"], 0),
        (["check", "{warned}"], 1),
        (["check", "--errors-only", "{warned}"], 0),
        (["check", "--errors-only", "{broken}"], 1),
        (["check", "{warned}", "missing.dbc"], 2),
        (["check", "missing.dbc", str(VEHICLE_DBC)], 2),
        (["check", "--encoding", "utf-8", "{cp1252}"], 2),
        (["dump", str(VEHICLE_DBC)], 0),
        (["dump", "missing.dbc"], 2),
    ],
)
def test_exit_status(capsys: pytest.CaptureFixture[str], files: dict[str, str], args: list[str], status: int) -> None:
    assert run(capsys, *(arg.format(**files) for arg in args))[0] == status


def test_failures_are_one_line(capsys: pytest.CaptureFixture[str], files: dict[str, str], tmp_path: Path) -> None:
    status, _, err = run(capsys, "check", str(tmp_path / "missing.dbc"), str(tmp_path))
    assert status == 2
    assert err.splitlines() == [
        f"busdb: error: cannot read {tmp_path / 'missing.dbc'}: No such file or directory",
        f"busdb: error: cannot read {tmp_path}: Is a directory",
    ]
    status, _, err = run(capsys, "dump", "--encoding", "utf-8", files["cp1252"])
    assert status == 2
    assert err == f"busdb: error: {files['cp1252']} is not utf-8 text: invalid continuation byte at byte 16\n"


@pytest.mark.parametrize(
    ("args", "message"),
    [
        ([], "busdb: error: the following arguments are required: COMMAND (see busdb --help)"),
        (["check"], "busdb check: error: the following arguments are required: FILE (see busdb check --help)"),
        (["dump", "--encoding", "nope", "x.dbc"],
         "busdb dump: error: argument --encoding: unknown encoding 'nope' (see busdb dump --help)"),
    ],
)
def test_wrong_command_lines_are_one_line(capsys: pytest.CaptureFixture[str], args: list[str], message: str) -> None:
    with pytest.raises(SystemExit) as exited:
        main(args)
    assert exited.value.code == 2
    assert capsys.readouterr().err == message + "\n"


@pytest.mark.parametrize("args", [["--help"], ["check", "--help"], ["dump", "--help"]])
def test_help(capsys: pytest.CaptureFixture[str], args: list[str]) -> None:
    with pytest.raises(SystemExit) as exited:
        main(args)
    assert exited.value.code == 0
    assert capsys.readouterr().out.startswith("usage: busdb")


def test_dump_shows_messages_and_signals(capsys: pytest.CaptureFixture[str], files: dict[str, str]) -> None:
    status, lines, _ = run(capsys, "dump", str(VEHICLE_DBC))
    assert status == 0
    assert lines[0].endswith("vehicle.dbc: DBC, version '1.4.2', 5 messages, 4 nodes")
    assert "0x300 BrakeStatus: standard, 8 bytes, from BrakeECU, GatewayECU, every 20 ms" in lines
    assert "0x18da10f1 DiagRequest: extended, 8 bytes, from Dashboard, every 100 ms" in lines
    header = lines.index("0x100 EngineData: standard, 8 bytes, from EngineECU, every 10 ms")
    assert lines[header + 1].split() == [
        "signal", "start", "length", "order", "sign", "scale", "offset", "range", "unit", "receivers", "choices"
    ]  # fmt: skip
    assert lines[header + 2].split() == [
        "EngineSpeed", "0", "16", "little", "unsigned", "0.25", "0", "0..16383.75", "rpm", "Dashboard,GatewayECU", "-"
    ]  # fmt: skip
    assert "0=Park, 1=Reverse, 2=Neutral, 3=Drive, 7=Invalid" in lines[header + 6]
    _, lines, _ = run(capsys, "dump", files["cp1252"])
    assert any("°C" in line for line in lines)


def test_dump_shows_nodes_and_frames(capsys: pytest.CaptureFixture[str]) -> None:
    status, lines, _ = run(capsys, "dump", str(BODY_NODE_NCF))
    assert status == 0
    assert lines[2] == (
        "node DoorModule: LIN 2.1, supplier 0x005a, function 0x0101, variant 2, automatic 9.6..19.2 kbit/s,"
        " NAD 0x10..0x13"
    )
    assert lines[3] == "  publish DoorStatus: 4 bytes, period 10..100 ms"
    assert lines[5].split() == ["WindowPosition", "0", "8", "0", "PositionEncoding"]


def test_python_m_busdb_runs_as_a_program(files: dict[str, str]) -> None:
    env = dict(os.environ, PYTHONIOENCODING="utf-8")
    result = subprocess.run(
        [sys.executable, "-m", "busdb", "check", files["warned"], str(VEHICLE_DBC)],
        capture_output=True, text=True, encoding="utf-8", env=env, timeout=120,
    )  # fmt: skip
    assert (result.returncode, result.stderr) == (1, "")
    assert result.stdout.startswith(f"{files['warned']}: warning: [signal-outside-message]")
