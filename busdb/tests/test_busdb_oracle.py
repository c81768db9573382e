"""busdb against cantools as a black-box oracle: the same messages, frame ids,
signals, choices, comments and cycle times, over the bundled file, the DBC test
fixtures and the real files of ../shared/corpus/opendbc.

cantools serves only here; busdb never depends on it. Where the two differ by
design, the comparison says so next to the case (and the differences are listed
in DIFFERENCES); everything else must match exactly."""

import math
from pathlib import Path
from typing import Any

import pytest

import busdb

from .samples import CORPUS, REPOSITORY, VEHICLE_DBC, WORLD_DBC

cantools = pytest.importorskip("cantools")

FIXTURES = [VEHICLE_DBC, REPOSITORY / "dbc" / "tests" / "data" / "vehicle.dbc"]
CORPUS_FILES = sorted(CORPUS.glob("**/*.dbc")) if CORPUS.is_dir() else []

# Where cantools and busdb read the same file differently, on purpose:
# file name -> (message, signal, field) paths whose values differ.
DIFFERENCES: dict[str, set[tuple[str, ...]]] = {
    # A multiplexed signal without an SG_MUL_VAL_ statement, in a message that has some: busdb
    # keeps its mark's value and the message's switch (M); cantools makes it a plain signal.
    "examples/data/vehicle.dbc": {
        ("DashboardInfo", "Odometer", "multiplexer_ids"),
        ("DashboardInfo", "Odometer", "multiplexer_signal"),
        ("DashboardInfo", "TripDistance", "multiplexer_ids"),
        ("DashboardInfo", "TripDistance", "multiplexer_signal"),
        ("DashboardInfo", "ServiceMode", "multiplexer_ids"),
        ("DashboardInfo", "ServiceMode", "multiplexer_signal"),
    },
    "dbc/tests/data/vehicle.dbc": {
        ("Diagnostics", "ErrorCode", "multiplexer_ids"),
        ("Diagnostics", "ErrorCode", "multiplexer_signal"),
        ("Diagnostics", "SubService", "multiplexer_ids"),
        ("Diagnostics", "SubService", "multiplexer_signal"),
        ("Diagnostics", "Counter", "multiplexer_ids"),
        ("Diagnostics", "Counter", "multiplexer_signal"),
    },
    # The last VAL_ lacks its ';' at the end of the file: the reader keeps the
    # statement (with a diagnostic), cantools drops it.
    "gm_global_a_powertrain.dbc": {("ECMPRDNL2", "ManualMode", "choices")},
    # busdb reads the escape \\ as one backslash; cantools keeps both.
    "<world>": {("Motordaten_Mit_Einem_Sehr_Langen_Namen", "Druck", "comment")},
}


def cantools_text(path: Path) -> str:
    """The file's text without what cantools cannot read: relation attributes
    of environment variables and messages, BS_ with a baud rate, and a
    multiplexer value written apart from its m ("m 2")."""
    lines = path.read_text(encoding="utf-8").replace(" m 2 :", " m2 :").splitlines(keepends=True)
    unsupported = ("BU_EV_REL_", "BU_BO_REL_")
    kept = [line for line in lines if not (line.startswith("BA_REL_") and any(u in line for u in unsupported))]
    return "".join("BS_:\n" if line.startswith("BS_:") else line for line in kept)


def fields(message: Any, signal: Any) -> dict[str, Any]:
    """What is compared of one signal. cantools writes an empty unit as None,
    a [0.0|0.0] range as 0.0, and keeps Vector__XXX among other receivers;
    those are written the busdb way before comparing."""
    choices = None if signal.choices is None else {value: str(text) for value, text in signal.choices.items()}
    minimum, maximum = signal.minimum, signal.maximum
    if minimum == 0 and maximum == 0:
        minimum = maximum = None
    return {
        "start": signal.start,
        "length": signal.length,
        "byte_order": signal.byte_order,
        "is_signed": signal.is_signed,
        "is_float": signal.is_float,
        "scale": signal.scale,
        "offset": signal.offset,
        "minimum": minimum,
        "maximum": maximum,
        "unit": signal.unit or "",
        "receivers": [name for name in signal.receivers if name != "Vector__XXX"],
        "choices": choices,
        "comment": signal.comment,
        "is_multiplexer": signal.is_multiplexer,
        "multiplexer_ids": signal.multiplexer_ids,
        "multiplexer_signal": signal.multiplexer_signal,
        "raw_initial": signal.raw_initial,
        "initial": signal.initial if isinstance(signal.initial, (int, float, type(None))) else str(signal.initial),
    }


def flatten(db: Any) -> dict[tuple[str, ...], Any]:
    """Every compared value of a database by (message, [signal,] field)."""
    values: dict[tuple[str, ...], Any] = {}
    for message in db.messages:
        name = message.name
        values[(name, "frame_id")] = message.frame_id
        values[(name, "is_extended_frame")] = message.is_extended_frame
        values[(name, "length")] = message.length
        values[(name, "senders")] = message.senders
        values[(name, "comment")] = message.comment
        values[(name, "cycle_time")] = message.cycle_time
        values[(name, "protocol")] = message.protocol
        values[(name, "is_fd")] = message.is_fd
        values[(name, "send_type")] = message.send_type
        values[(name, "signals")] = [signal.name for signal in message.signals]
        for signal in message.signals:
            for field, value in fields(message, signal).items():
                values[(name, signal.name, field)] = value
    return values


def same(ours: Any, theirs: Any) -> bool:
    if isinstance(ours, float) and isinstance(theirs, (int, float)):
        return math.isclose(ours, theirs, rel_tol=1e-12)
    return bool(ours == theirs)


def compare(ours: busdb.Database, theirs: Any, known: set[tuple[str, ...]]) -> None:
    mine, other = flatten(ours), flatten(theirs)
    assert [m.name for m in ours.messages] == [m.name for m in theirs.messages]
    different = {key for key in mine.keys() | other.keys() if not same(mine.get(key), other.get(key))}
    unexpected = sorted(different - known)
    assert not unexpected, [(key, mine.get(key), other.get(key)) for key in unexpected[:10]]
    assert known <= different, f"no longer different: {sorted(known - different)}"


@pytest.mark.parametrize("path", FIXTURES, ids=lambda p: str(p.relative_to(REPOSITORY)))
def test_fixtures_read_as_cantools_reads_them(path: Path) -> None:
    theirs = cantools.database.load_string(cantools_text(path), database_format="dbc", strict=False, sort_signals=None)
    ours = busdb.load_file(path)
    assert isinstance(ours, busdb.Database)
    compare(ours, theirs, DIFFERENCES[str(path.relative_to(REPOSITORY))])


def test_code_pages_and_long_names_read_as_cantools_reads_them() -> None:
    theirs = cantools.database.load_string(WORLD_DBC, database_format="dbc", strict=False, sort_signals=None)
    compare(busdb.load_string(WORLD_DBC, format="dbc"), theirs, DIFFERENCES["<world>"])


@pytest.mark.skipif(not CORPUS_FILES, reason="../shared/corpus/opendbc is absent")
@pytest.mark.parametrize("path", CORPUS_FILES, ids=lambda p: str(p.relative_to(CORPUS)))
def test_real_files_read_as_cantools_reads_them(path: Path) -> None:
    ours = busdb.load_file(path)
    assert isinstance(ours, busdb.Database)
    try:
        # cantools reads Windows-1252 unless told otherwise: it gets the
        # encoding busdb found.
        theirs = cantools.database.load_file(path, encoding=ours.encoding, strict=False, sort_signals=None)
    except Exception as refused:  # noqa: BLE001 - syntax cantools does not take, ids above 11 bits
        pytest.skip(f"cantools refuses the file: {str(refused)[:120]}")
    compare(ours, theirs, DIFFERENCES.get(path.name, set()))
