"""The busdb decode and convert commands: cantools decode as the oracle of the printed frames,
Parquet files of logs written by python-can, exit statuses and one-line errors."""

import io
import subprocess
import sys
from pathlib import Path

import pytest

import busdb
from busdb import _log_commands
from busdb.cli import main

from .log_files import random_frames, write_log
from .samples import BODY_NODE_NCF, VEHICLE_DBC

pq = pytest.importorskip("pyarrow.parquet")
pytest.importorskip("cantools")

CODEC_DBC = Path(__file__).parent / "data" / "codec.dbc"

# Frames of known messages in each candump form (cantools takes the form of a whole input from its
# first line): cantools decode prints the same for them.
DECODED_LINES = {
    "log": [
        "(1436509052.249713) vcan0 100#1A0C64C8E8030301",
        "(1436509052.249713) vcan0 100#1A0C64C8E8030301 R",
        "(0.000100) can1 300#00112233445566FF",
        "(0.000200) can1 300#0111223344556677",
        "(0.000300) can1 300#02112233445566AA",
        "(0.000400) can1 18FEF1FE#0102030405060708",
    ],
    "console": [
        "  vcan0  100   [8]  1A 0C 64 C8 E8 03 03 01",
        "  vcan0  300   [8]  01 11 22 33 44 55 66 77",
        "  vcan0  18FEF1FE   [8]  01 02 03 04 05 06 07 08",
    ],
    "console with time": ["(1436509052.249713)  vcan0  300   [8]  02 11 22 33 44 55 66 77"],
}
# Lines that are no frame, or frames of no message: printed as they came.
UNCHANGED_LINES = ["", "garbage", "(0.1) vcan0 7FF#00", "  vcan0  555   [2]  01 02", "(0.2) vcan0 100#R"]


def run(arguments: list[str], stdin: str = "") -> subprocess.CompletedProcess[str]:
    return subprocess.run(
        [sys.executable, "-m", "busdb", *arguments], input=stdin, capture_output=True, text=True, check=False
    )


@pytest.mark.parametrize("form", DECODED_LINES)
@pytest.mark.parametrize("single_line", [False, True], ids=["blocks", "single-line"])
def test_decode_prints_candump_lines_as_cantools_does(form: str, single_line: bool) -> None:
    option = ["--single-line"] if single_line else []
    text = "\n".join(DECODED_LINES[form]) + "\n"
    expected = subprocess.run(
        [sys.executable, "-m", "cantools", "decode", *option, str(CODEC_DBC)],
        input=text,
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    got = run(["decode", "--db", str(CODEC_DBC), *option, "-"], text)
    assert (got.returncode, got.stderr) == (0, "")
    assert got.stdout == expected


def test_decode_prints_other_lines_as_they_came(monkeypatch: pytest.MonkeyPatch, capsys: pytest.CaptureFixture[str]) -> None:
    decoded = DECODED_LINES["log"][0]
    lines = [*UNCHANGED_LINES, decoded, *UNCHANGED_LINES]
    monkeypatch.setattr(sys, "stdin", io.StringIO("\n".join(lines) + "\n"))
    assert main(["decode", "--db", str(CODEC_DBC), "--single-line", "--no-decode-choices"]) == 0
    out = capsys.readouterr().out.splitlines()
    assert out[: len(UNCHANGED_LINES)] == out[len(UNCHANGED_LINES) + 1 :] == UNCHANGED_LINES
    assert out[len(UNCHANGED_LINES)].startswith(decoded + " :: Mixed(Counter: 10, ")
    assert "Gear: 3," in out[len(UNCHANGED_LINES)]  # a number, not its name


@pytest.mark.parametrize(
    ("arguments", "message"),
    [
        (["decode", "--db", "absent.dbc"], "busdb: error: cannot read absent.dbc: No such file or directory"),
        (["decode", "--db", str(BODY_NODE_NCF)], f"busdb: error: {BODY_NODE_NCF} is not a DBC file"),
        (["convert", "--db", str(VEHICLE_DBC), "x.blf"], "the following arguments are required: -o/--output"),
    ],
)
def test_command_errors_are_one_line(arguments: list[str], message: str) -> None:
    result = run(arguments)
    assert result.returncode == 2
    assert result.stderr.count("\n") == 1 and message in result.stderr


def test_progress_is_a_line_on_a_terminal() -> None:
    class Terminal(io.StringIO):
        def isatty(self) -> bool:
            return True

    terminal = Terminal()
    progress = _log_commands._Progress(1_000_000, terminal)
    progress.update(12345)
    drawn = terminal.getvalue()
    assert drawn.startswith("\r") and "12,345 frames" in drawn and "\n" not in drawn
    progress.clear()
    assert terminal.getvalue().endswith("\r")
    quiet = io.StringIO()
    _log_commands._Progress(1_000_000, quiet).update(1)
    assert quiet.getvalue() == ""


def test_convert_writes_a_parquet_file_per_message(tmp_path: Path) -> None:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    logs = [write_log(tmp_path / f"log{index}.blf", random_frames(2000, [0x100, 0x400, 0x7FF], index)) for index in range(2)]
    result = run(["convert", "--db", str(VEHICLE_DBC), *map(str, logs), "-o", str(tmp_path / "out")])
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.startswith("2 logs (") and "4,000 frames, 2,607 decoded, 1,393 of unknown ids" in result.stdout
    expected = db.decode_log(chunk for log in logs for chunk in busdb.tables.log_chunks(log))
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["DashboardInfo.parquet", "EngineData.parquet"]
    for name, table in expected.items():
        assert pq.read_table(tmp_path / "out" / f"{name}.parquet").equals(table)


def damaged(tmp_path: Path, kind: str) -> Path:
    """A log of one kind of damage, next to whole ones."""
    log = write_log(tmp_path / "whole.blf", random_frames(3000, [0x100], 1))
    paths = {
        "absent": tmp_path / "absent.blf",
        "folder": tmp_path,
        "not a log": tmp_path / "notes.txt",
        "not a BLF": tmp_path / "noise.blf",
        "truncated": tmp_path / "cut.blf",
        "bad lines": tmp_path / "lines.log",
    }
    paths["not a log"].write_text("hello\n")
    paths["not a BLF"].write_bytes(bytes(range(256)) * 8)
    paths["truncated"].write_bytes(log.read_bytes()[: log.stat().st_size // 2])
    paths["bad lines"].write_text("(0.1) can0 100#11\n" + "(0.2) can0 garbage\n" * 30)
    return paths[kind]


@pytest.mark.parametrize(
    ("kind", "status", "messages"),
    [
        ("absent", 2, ["busdb: error: cannot read {log}: No such file or directory"]),
        ("folder", 2, ["busdb: error: cannot read {log}: Is a directory"]),
        ("not a log", 2, ["busdb: error: {log}: not a log in a format busdb reads"]),
        ("not a BLF", 2, ["{log}: byte 0: error: ", "busdb: error: no frames could be read from {log}"]),
        ("truncated", 1, ["{log}: byte "]),
        # 30 bad lines: the first 20 shown, then their count.
        ("bad lines", 1, ["{log}:2:", *[""] * 19, "busdb: ... and 10 more problems in {log}"]),
    ],
)
def test_convert_tells_each_problem_in_a_line_and_by_its_status(
    tmp_path: Path, kind: str, status: int, messages: list[str]
) -> None:
    log = damaged(tmp_path, kind)
    whole = tmp_path / "whole.blf"
    result = run(["convert", "--db", str(VEHICLE_DBC), str(log), str(whole), "-o", str(tmp_path / "out")])
    assert result.returncode == status
    lines = result.stderr.splitlines()
    assert len(lines) == len(messages)
    for line, message in zip(lines, messages):
        assert line.startswith(message.format(log=log))
    assert "3,000 decoded" in result.stdout or kind in ("truncated", "bad lines")  # the whole log goes in
    assert (tmp_path / "out" / "EngineData.parquet").is_file()


def test_convert_refuses_an_output_that_is_no_folder(tmp_path: Path) -> None:
    log = write_log(tmp_path / "log.blf", random_frames(10, [0x100], 1))
    (tmp_path / "file").write_text("")
    for output in (tmp_path / "file", tmp_path / "file" / "below"):
        result = run(["convert", "--db", str(VEHICLE_DBC), str(log), "-o", str(output)])
        assert result.returncode == 2 and result.stdout == ""
        assert result.stderr.startswith(f"busdb: error: cannot write into {output}: ") and result.stderr.count("\n") == 1


def test_convert_goes_on_past_an_input_it_cannot_read(tmp_path: Path) -> None:
    log = write_log(tmp_path / "log.blf", random_frames(100, [0x100], 1))
    result = run(["convert", "--db", str(VEHICLE_DBC), str(tmp_path / "absent.blf"), str(log), "-o", str(tmp_path)])
    assert result.returncode == 2
    assert result.stderr == f"busdb: error: cannot read {tmp_path / 'absent.blf'}: No such file or directory\n"
    assert (tmp_path / "EngineData.parquet").is_file()
