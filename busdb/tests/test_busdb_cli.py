"""The command line: output, exit codes, help, failures in one line."""

import os
import subprocess
import sys
import tomllib
from pathlib import Path

import pytest

import busdb
from busdb.cli import KINDS, main

from .samples import BODY_NODE_NCF, REPOSITORY, VEHICLE_DBC, WORLD_DBC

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
    assert status == 1 and err == "busdb: 2 errors, 1 warning (signal-outside-message 1)\n"
    assert lines == [
        f"{broken}:1:9: error: Expected version string after VERSION",
        f"{broken}:1:9: error: Unexpected token at top-level: 12",
        f"{warned}:3:2: warning: [signal-outside-message] signal 'S' (0|9) does not fit in the 1 bytes of message"
        " 'M'",
    ]


@pytest.mark.parametrize(
    ("options", "kinds", "summary"),
    [
        ([], ["unknown-node", "unknown-node", "signal-outside-message"],
         "3 warnings (unknown-node 2, signal-outside-message 1)"),
        (["--ignore", "unknown-node"], ["signal-outside-message"], "1 warning (signal-outside-message 1)"),
        (["--select", "unknown-node,zero-scale"], ["unknown-node", "unknown-node"], "2 warnings (unknown-node 2)"),
        (["--select", "unknown-node", "--select", "signal-outside-message", "--ignore", "unknown-node"],
         ["signal-outside-message"], "1 warning (signal-outside-message 1)"),
        (["--ignore", "unknown-node", "--ignore", "signal-outside-message"], [], None),
    ],
)
def test_check_selects_kinds_and_counts_them(
    capsys: pytest.CaptureFixture[str], tmp_path: Path, options: list[str], kinds: list[str], summary: str | None
) -> None:
    path = tmp_path / "kinds.dbc"
    path.write_bytes(b'BU_: A\nBO_ 1 M: 1 C\n SG_ S : 0|9@1+ (1,0) [0|0] "" D\n')
    status, lines, err = run(capsys, "check", *options, str(path))
    assert [line.split("[")[1].split("]")[0] for line in lines] == kinds
    assert (status, err) == ((1, f"busdb: {summary}\n") if summary else (0, ""))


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
        (["dump", "{broken}"], 1),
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
        (["dump", "--encoding", "rot13", "x.dbc"],
         "busdb dump: error: argument --encoding: 'rot13' is not a text encoding (see busdb dump --help)"),
        (["check", "--ignore", "unknown-nodes", "x.dbc"],
         "busdb check: error: argument --ignore: unknown kind 'unknown-nodes' (kinds: " + ", ".join(KINDS)
         + ") (see busdb check --help)"),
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


def test_version(capsys: pytest.CaptureFixture[str]) -> None:
    with pytest.raises(SystemExit) as exited:
        main(["--version"])
    assert exited.value.code == 0
    assert capsys.readouterr().out == f"busdb {busdb.__version__}\n"
    project = tomllib.loads((REPOSITORY / "pyproject.toml").read_text(encoding="utf-8"))["project"]
    assert busdb.__version__ == project["version"]


def test_dump_reports_diagnostics_on_standard_error(capsys: pytest.CaptureFixture[str], tmp_path: Path) -> None:
    path = tmp_path / "twelve.dbc"
    path.write_bytes(b"12 " * 12)
    status, lines, err = run(capsys, "dump", str(path))
    assert status == 1 and lines == [f"{path}: DBC, version '', 0 messages, 0 nodes"]
    assert err.splitlines() == [
        f"busdb: {path}: 1 diagnostic:",
        f"{path}:1:1: error: Unexpected token at top-level: 12",
    ]
    path.write_bytes(b"BU_ A\n" * 12)
    shown = run(capsys, "dump", str(path))[2].splitlines()
    assert shown[:2] == [
        f"busdb: {path}: 12 diagnostics; the first 10:",
        f"{path}:1:5: error: Expected ':' after BU_ (got 'A')",
    ]
    assert len(shown) == 11


@pytest.mark.parametrize(("options", "end"), [([], "..."), (["--wide"], "7=Value number 7")])
def test_dump_fits_the_terminal(
    capsys: pytest.CaptureFixture[str], monkeypatch: pytest.MonkeyPatch, tmp_path: Path, options: list[str], end: str
) -> None:
    names = " ".join(f'{value} "Value number {value}"' for value in range(8))
    path = tmp_path / "choices.dbc"
    path.write_text(f'BU_: A\nBO_ 1 M: 1 A\n SG_ S : 0|8@1+ (1,0) [0|0] "" A\nVAL_ 1 S {names} ;\n')
    monkeypatch.setenv("COLUMNS", "100")
    lines = run(capsys, "dump", *options, str(path))[1]
    assert lines[-1].endswith(end)
    assert (len(lines[-1]) == 100) == (not options)


def test_closed_standard_output_is_one_line(tmp_path: Path) -> None:
    result = subprocess.run(
        [sys.executable, "-m", "busdb", "dump", str(VEHICLE_DBC)],
        capture_output=False, stdout=None, stderr=subprocess.PIPE, text=True, timeout=120,
        preexec_fn=lambda: os.close(1),
    )  # fmt: skip
    assert (result.returncode, result.stderr) == (2, "busdb: error: standard output is closed\n")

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
    assert (result.returncode, result.stderr) == (1, "busdb: 1 warning (signal-outside-message 1)\n")
    assert result.stdout.startswith(f"{files['warned']}:3:2: warning: [signal-outside-message]")
