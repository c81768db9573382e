"""The example programs, run as a user runs them: in a subprocess, on the
bundled files and on small broken files."""

import os
import re
import subprocess
import sys
from pathlib import Path

import ferrow
import pytest
import tamsil

EXAMPLES = Path(__file__).resolve().parent.parent
DATA = EXAMPLES / "data"
LINE = re.compile(r"(?P<file>[^:]+):(?P<line>\d+):(?P<column>\d+): error: (?P<message>.+)")

GOOD_DBC = b'VERSION "1"\nBU_: A\n'
BAD_DBC = b'VERSION 12\nBA_DEF_ BO_ "Period" INT 0 65535\n'
BAD_DBC_LINES = [
    "bad.dbc:1:9: error: Expected version string after VERSION",
    "bad.dbc:1:9: error: Unexpected token at top-level: 12",
    "bad.dbc:3:1: error: Expected ';' after BA_DEF_ (got '<EOF>')",
]
GOOD_NCF = b'node_capability_file ;\nLIN_language_version = "2.1" ;\n'
BAD_NCF = b"node_capability_file ;\nLIN_language_version = 2.1 ;\n"
BAD_NCF_LINES = ["bad.ncf:2:24: error: Expected string literal"]


def run(script: str, *args: str, cwd: Path = EXAMPLES) -> subprocess.CompletedProcess[str]:
    env = dict(os.environ, PYTHONIOENCODING="utf-8")
    return subprocess.run(
        [sys.executable, str(EXAMPLES / script), *args],
        cwd=cwd,
        env=env,
        capture_output=True,
        text=True,
        encoding="utf-8",
        timeout=120,
    )


@pytest.fixture
def files(tmp_path: Path) -> Path:
    for name, data in [
        ("good.dbc", GOOD_DBC),
        ("bad.dbc", BAD_DBC),
        ("good.ncf", GOOD_NCF),
        ("bad.ncf", BAD_NCF),
        ("notes.txt", b"VERSION"),
    ]:
        (tmp_path / name).write_bytes(data)
    (tmp_path / "folder.dbc").mkdir()
    return tmp_path


@pytest.mark.parametrize(
    "script, expected",
    [
        (
            "dbc_summary.py",
            [
                "EngineSpeed: bit 0, 16 bits, little-endian, unsigned; raw * 0.25 [0 .. 16383.75] rpm",
                "CoolantTemp: bit 16, 8 bits, little-endian, unsigned; raw * 1 - 40 [-40 .. 215] degC",
                "0x18DA10F1 (extended) DiagRequest: 8 bytes from Dashboard",
                "values: 0 = Park, 1 = Reverse, 2 = Neutral, 3 = Drive, 7 = Invalid",
                "Engine coolant temperature at the radiator outlet.",
                "present when the switch is 2, a switch itself",
                "VFrameFormat = ExtendedCAN",
            ],
        ),
        (
            "ncf_summary.py",
            [
                "bit rate automatic, 9.6 to 19.2 kbps",
                "bit rate one of 9.6, 19.2 kbps",
                "diagnostic: NAD 0x20, 0x21, 0x22",
                "SoftwareVersion: bits 16 to 31 (16 bits), initially {0, 0}, encoding VersionEncoding",
                "PositionEncoding: 0 to 200 -> raw * 0.5 percent; 254 = moving; 255 = unknown",
                "status: response error in DoorResponseError; fault states MotorFault, SensorFault",
            ],
        ),
    ],
)
def test_summary_of_bundled_file(script: str, expected: list[str]) -> None:
    result = run(script)
    assert (result.returncode, result.stderr) == (0, "")
    for text in expected:
        assert text in result.stdout
    assert result.stdout.rstrip().endswith("Diagnostics: none")


@pytest.mark.parametrize(
    "script, suffix, expected",
    [("dbc_summary.py", ".dbc", BAD_DBC_LINES), ("ncf_summary.py", ".ncf", BAD_NCF_LINES)],
)
def test_summary_lists_the_problems_and_goes_on(files: Path, script: str, suffix: str, expected: list[str]) -> None:
    result = run(script, "bad" + suffix, "missing" + suffix, "good" + suffix, cwd=files)
    assert result.returncode == 2
    assert "missing" + suffix in result.stderr
    assert f"Diagnostics: {len(expected)}\n" in result.stdout
    for line in expected:
        assert f"  {line}\n" in result.stdout
    assert f"\ngood{suffix}: " in result.stdout


def test_dbc_summary_reads_a_windows_code_page(tmp_path: Path) -> None:
    (tmp_path / "cp1252.dbc").write_bytes('CM_ "Kühlmitteltemperatur in °C";\n'.encode("cp1252"))
    result = run("dbc_summary.py", "cp1252.dbc", cwd=tmp_path)
    assert result.returncode == 0
    assert "Kühlmitteltemperatur in °C" in result.stdout


@pytest.mark.parametrize(
    "args, status",
    [
        ([], 0),
        (["good.dbc", "good.ncf"], 0),
        (["bad.dbc"], 1),
        (["good.ncf", "bad.ncf"], 1),
        (["missing.dbc"], 2),
        (["missing.ncf", "bad.dbc"], 2),
        (["notes.txt"], 2),
        (["folder.dbc"], 2),
    ],
)
def test_check_exit_status(files: Path, args: list[str], status: int) -> None:
    result = run("check.py", *args, cwd=files)
    assert result.returncode == status
    assert bool(result.stdout) == (status == 1 or "bad.dbc" in args)
    assert bool(result.stderr) == (status == 2)


def test_check_prints_one_line_per_problem_and_goes_on(files: Path) -> None:
    result = run("check.py", "bad.dbc", "missing.dbc", "good.dbc", "bad.ncf", cwd=files)
    assert result.returncode == 2
    assert result.stdout.splitlines() == BAD_DBC_LINES + BAD_NCF_LINES
    assert result.stderr.splitlines() == ["check.py: cannot open missing.dbc"]


def test_check_shows_file_names_that_are_not_utf8_escaped(tmp_path: Path) -> None:
    (tmp_path / os.fsdecode(b"\xff.dbc")).write_bytes(BAD_DBC)
    result = run("check.py", os.fsdecode(b"\xff.dbc"), os.fsdecode(b"\xfe.ncf"), cwd=tmp_path)
    assert result.returncode == 2
    assert result.stdout.splitlines() == [line.replace("bad.dbc", r"\xff.dbc") for line in BAD_DBC_LINES]
    assert result.stderr.splitlines() == [r"check.py: cannot open \xfe.ncf"]


def test_check_line_format_survives_odd_messages(tmp_path: Path) -> None:
    # A byte order mark is three stray bytes for the DBC reader; its message
    # quotes a lone 0xEF, which is not UTF-8. In the NCF file a string with a
    # line feed stands where a brace belongs and is quoted by the report.
    (tmp_path / "bom.dbc").write_bytes(b'\xef\xbb\xbfVERSION ""\n')
    (tmp_path / "odd.ncf").write_bytes(GOOD_NCF + b'node N "x\ny" }\n')
    result = run("check.py", "bom.dbc", "odd.ncf", cwd=tmp_path)
    assert result.returncode == 1
    lines = result.stdout.splitlines()
    assert lines[0] == r"bom.dbc:1:1: error: Unexpected token at top-level: \xef"
    assert lines[1] == r"odd.ncf:3:8: error: Expected {, found 'x\ny'"
    for line in lines:
        match = LINE.fullmatch(line)
        assert match and match["file"] in ("bom.dbc", "odd.ncf"), line


def test_bundled_dbc_uses_every_statement_kind() -> None:
    dbc = tamsil.DbcParser(str(DATA / "vehicle.dbc")).parse()
    lists = [name for name in dir(tamsil.DbcFile) if isinstance(getattr(dbc, name), list)]
    assert len(lists) == 11 and all(getattr(dbc, name) for name in lists)
    assert {c.type.name for c in dbc.comments} == set(tamsil.Comment.Type.__members__)
    definitions, values = dbc.attribute_definitions, dbc.attribute_values
    assert {d.object_type.name for d in definitions} == set(tamsil.AttributeDefinition.ObjectType.__members__)
    assert {v.object_type.name for v in values} == set(tamsil.AttributeValue.ObjectType.__members__)
    assert {d.value_type for d in definitions} == {"INT", "HEX", "FLOAT", "STRING", "ENUM"}
    assert all(d.default_value for d in definitions)
    marks = {s.multiplexer_indicator for m in dbc.messages for s in m.signals}
    kinds = {
        "plain" if not m else "switch" if m == "M" else "switched switch" if m.endswith("M") else "switched"
        for m in marks
    }
    assert kinds == {"plain", "switch", "switched", "switched switch"}


def test_bundled_ncf_uses_every_clause() -> None:
    ncf = ferrow.NcfParser(str(DATA / "body_node.ncf")).parse()
    door = ncf.nodes[0]
    optionals = [
        *(getattr(door.general, a) for a in ("sends_wake_up_signal", "volt_from", "temp_from", "conformance")),
        *(getattr(door.diagnostic, a) for a in ("nad_rhs", "diagnostic_class", "p2_min", "st_min")),
        *(getattr(door.diagnostic, a) for a in ("n_as_timeout", "n_cr_timeout", "max_message_length")),
        *(getattr(door.frames[0].properties, a) for a in ("min_period", "max_period", "event_triggered_frame")),
        door.free_text,
    ]
    assert None not in optionals
    assert door.diagnostic.support_sids and door.status.fault_state_signals
    assert {n.general.bitrate.type for n in ncf.nodes} == {"automatic", "select", "fixed"}
    nads = [(n.diagnostic.nad_rhs is not None, bool(n.diagnostic.nad_list)) for n in ncf.nodes]
    assert nads == [(True, False), (False, True), (False, False)]
    assert {f.kind for f in door.frames} == {"publish", "subscribe"}
    signals = [s.properties for f in door.frames for s in f.signals]
    assert {p.init_value.is_array for p in signals} == {True, False}
    assert {p.encoding_name is None for p in signals} == {True, False}
    values = [v for e in door.encodings for v in e.values]
    assert {v.type for v in values} == {"logical", "physical", "bcd", "ascii"}
    assert {v.logical_value.text_info is None for v in values if v.logical_value} == {True, False}


def test_decode_log_prints_a_table_per_signal_and_the_rate() -> None:
    result = run("decode_log.py", "--frames", "2000")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0].split() == ["message", "signal", "frames", "min", "mean", "max"]
    assert any(line.split()[:2] == ["EngineData", "EngineSpeed"] for line in lines)
    assert re.fullmatch(r"2,000 frames \(0 of unknown ids\), [\d,]+ signal values in .* million values per second", lines[-1])


def test_the_bundled_drive_is_what_drive_py_makes() -> None:
    # Read back with python-can, whose writer made the file: the same frames at the same times.
    can = pytest.importorskip("can")
    sys.path.insert(0, str(EXAMPLES))
    try:
        import drive
    finally:
        sys.path.remove(str(EXAMPLES))
    frames = drive.drive_frames(drive.load_database())
    read = list(can.BLFReader(str(DATA / "drive.blf")))
    assert len(read) == len(frames) > 6000
    for message, frame in zip(read, frames):
        assert (message.arbitration_id, message.is_extended_id, bytes(message.data)) == (
            frame.frame_id,
            frame.is_extended_frame,
            frame.data,
        )
        assert message.timestamp - 1_700_000_000 == pytest.approx(frame.timestamp, abs=1e-6)


def test_the_demo_does_the_main_job(tmp_path: Path) -> None:
    result = run("demo.py", "-o", str(tmp_path / "demo"))
    assert (result.returncode, result.stderr) == (0, "")
    steps = [line.split()[0] for line in result.stdout.splitlines() if line.startswith("  ") and " ms  " in line]
    assert steps == ["import", "load", "read", "decode", "write", "draw"]
    assert "drive.blf: 6,032 frames over 30.0 s" in result.stdout
    parquet = sorted(path.name for path in (tmp_path / "demo" / "parquet").iterdir())
    assert parquet == [f"{name}.parquet" for name in sorted(("BrakeStatus", "DashboardInfo", "DiagRequest", "EngineData", "WheelSpeeds"))]
    assert (tmp_path / "demo" / "drive.png").read_bytes().startswith(b"\x89PNG")
