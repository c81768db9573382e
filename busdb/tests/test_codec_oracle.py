"""The codec against cantools, as a black-box oracle: every message of the bundled and the real
DBC files, seeded random payloads; decode with and without choices, and encode."""

import math
import random
from pathlib import Path
from typing import Any

import pytest

import busdb

from .samples import unmarked_switch_signals

cantools = pytest.importorskip("cantools")

HERE = Path(__file__).parent
CORPUS = HERE.parents[1].parent / "shared" / "corpus" / "opendbc" / "dbc"
BUNDLED = [HERE / "data" / "codec.dbc", HERE.parents[1] / "examples" / "data" / "vehicle.dbc"]
PAYLOADS = 4
DRAWS = 400  # a multiplexed message takes payloads until enough select a branch


def corpus_files() -> list[Path]:
    return sorted(CORPUS.glob("*.dbc")) if CORPUS.is_dir() else []


def same(expected: object, got: object) -> bool:
    if isinstance(expected, float) or isinstance(got, float):
        a, b = float(expected), float(got)  # type: ignore[arg-type]
        return a == b or (math.isnan(a) and math.isnan(b)) or abs(a - b) <= 1e-9 * max(abs(a), abs(b))
    return expected == got


def expected_values(cantools_values: dict[str, Any], message: busdb.Message) -> dict[str, Any]:
    # cantools gives choices as objects that keep the raw value; busdb gives the name its own
    # reading of the file holds for that value (the two read undecodable texts differently).
    result = {}
    for name, value in cantools_values.items():
        if not isinstance(value, (int, float)):
            choices = message.signal(name).choices
            assert choices is not None
            value = choices[value.value]
        result[name] = value
    return result


def compared(message: busdb.Message, data: bytes, **options: bool) -> dict[str, Any]:
    """busdb's values of the frame, those cantools does not decode left out."""
    left_out = unmarked_switch_signals(message)
    return {name: value for name, value in message.decode(data, **options).items() if name not in left_out}


def check_file(path: Path) -> int:
    try:
        reference = cantools.database.load_file(str(path), strict=False)
    except Exception:
        return 0  # files cantools cannot read have no oracle
    db = busdb.load_file(path)
    assert isinstance(db, busdb.Database)
    rng = random.Random(path.name)
    checked = 0
    for ref_message in reference.messages:
        message = db.message(ref_message.name)
        accepted = 0
        for _ in range(DRAWS):
            if accepted == PAYLOADS:
                break
            data = bytes(rng.randrange(256) for _ in range(ref_message.length))
            try:
                raw = ref_message.decode(data, decode_choices=False, scaling=False)
            except cantools.database.DecodeError as error:
                decoded = message.decode(data)
                if "multiplexer" in str(error):
                    # A multiplexer value that selects nothing: busdb decodes the other signals.
                    plain = {s.name for s in message.signals if s.multiplexer_ids is None}
                    assert set(decoded) == plain, (path.name, message.name)
                continue
            accepted += 1
            for choices in (True, False):
                expected = expected_values(ref_message.decode(data, decode_choices=choices), message)
                got = compared(message, data, decode_choices=choices)
                assert got.keys() == expected.keys(), (path.name, message.name)
                for name in expected:
                    assert same(expected[name], got[name]), (path.name, message.name, name, data.hex())
            assert compared(message, data, scaling=False) == expected_values(
                ref_message.decode(data, scaling=False), message
            )
            checked += 1
            if unmarked_switch_signals(message):
                continue  # cantools cannot encode the frames as busdb does
            scaled = ref_message.decode(data, decode_choices=False)
            assert message.encode(scaled, strict=False) == ref_message.encode(scaled, strict=False), (
                path.name,
                message.name,
                data.hex(),
            )
            assert message.encode(raw, scaling=False, strict=False) == ref_message.encode(
                raw, scaling=False, strict=False
            )
    return checked


@pytest.mark.parametrize("path", BUNDLED, ids=lambda p: p.name)
def test_bundled_files_decode_and_encode_as_cantools(path: Path) -> None:
    if path.name == "codec.dbc":
        assert check_file(path) > 0
    else:
        check_file(path)


def test_real_files_decode_and_encode_as_cantools() -> None:
    files = corpus_files()
    if not files:
        pytest.skip("../shared/corpus/opendbc is absent")
    assert sum(check_file(path) for path in files) > 1000
