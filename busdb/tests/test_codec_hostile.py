"""The codec's Python entry points against hostile messages and values: any numbers in a
signal's description (negative, huge, NaN, float types of any length, multiplexer values beyond
64 bits), any kind of value given to encode. Whatever comes in, the codec answers with a result
or with DecodeError / EncodeError (a ValueError naming what it could not do); anything else, or
a crash, fails."""

import decimal
from typing import Any

import numpy as np
from hypothesis import HealthCheck, given, settings, strategies as st

import busdb
from busdb import codec

from .stand_ins import StandInMessage, StandInSignal

HUGE = 2**70

any_int = st.one_of(st.integers(-2, 600), st.integers(-HUGE, HUGE))
any_real = st.one_of(st.floats(-1e6, 1e6), st.floats(allow_nan=True, allow_infinity=True), st.just(0.0))


def mostly(usual: st.SearchStrategy[Any], hostile: st.SearchStrategy[Any]) -> st.SearchStrategy[Any]:
    """Usual values nine times in ten, so that many messages can be laid out."""
    return st.integers(0, 9).flatmap(lambda draw: hostile if draw == 0 else usual)


@st.composite
def signals(draw: st.DrawFn, index: int) -> StandInSignal:
    multiplexed = index > 0 and draw(st.booleans())
    float_type: codec.FloatType | None = draw(st.sampled_from([None, None, "single", "double"]))
    usual_length = st.integers(1, 64) if float_type is None else st.just(32 if float_type == "single" else 64)
    return StandInSignal(
        name=f"S{index}",
        start=draw(mostly(st.integers(0, 70), any_int)),
        length=draw(mostly(usual_length, any_int)),
        byte_order=draw(st.sampled_from(["little_endian", "big_endian"])),
        is_signed=draw(st.booleans()),
        float_type=float_type,
        scale=draw(mostly(st.sampled_from([1, 0.5, 2, -1]), st.one_of(any_real, st.integers(-HUGE, HUGE)))),
        offset=draw(mostly(st.sampled_from([0, 10, -0.25]), any_real)),
        minimum=draw(st.one_of(st.none(), any_real)),
        maximum=draw(st.one_of(st.none(), any_real)),
        choices=draw(st.one_of(st.none(), st.dictionaries(any_int, st.sampled_from(["a", "b"]), max_size=3))),
        multiplexer_ids=draw(st.lists(mostly(st.integers(0, 3), any_int), min_size=1, max_size=3)) if multiplexed else None,
        multiplexer_signal="S0" if multiplexed else None,
    )


@st.composite
def messages(draw: st.DrawFn) -> StandInMessage:
    count = draw(st.integers(1, 4))
    return StandInMessage(
        name="M",
        frame_id=draw(st.integers(-1, 0x1FFFFFFF)),
        protocol=draw(st.sampled_from([None, "j1939"])),
        length=draw(mostly(st.integers(0, 64), any_int)),
        signals=[draw(signals(i)) for i in range(count)],
    )


values = st.one_of(
    st.integers(-10, 300),
    st.integers(-(2**1100), 2**1100),
    st.floats(allow_nan=True, allow_infinity=True),
    st.sampled_from(["a", "b", "no such choice", None, 1j, [1], b"\x01", decimal.Decimal("NaN")]),
    st.builds(np.int64, st.integers(-(2**63), 2**63 - 1)),
    st.builds(np.float32, st.floats(width=32)),
    st.builds(lambda n: np.array([n]), st.integers(0, 9)),
)


def answered(call: Any, *errors: type[Exception]) -> Any:
    """The call's result, or None when it raised one of `errors`."""
    try:
        return call()
    except errors:
        return None


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(message=messages(), data=st.binary(max_size=80), given_values=st.lists(values, min_size=4, max_size=4),
       scaling=st.booleans(), strict=st.booleans())
def test_hostile_messages_and_values_get_a_result_or_a_codec_error(
    message: StandInMessage, data: bytes, given_values: list[Any], scaling: bool, strict: bool
) -> None:
    decoded = answered(lambda: codec.decode(message, data, scaling=scaling), busdb.DecodeError)
    if decoded is not None:
        assert set(decoded) <= {s.name for s in message.signals}
    encoded = answered(
        lambda: codec.encode(message, dict(zip(["S0", "S1", "S2", "S3"], given_values)), scaling=scaling, strict=strict),
        busdb.EncodeError,
    )
    if encoded is not None:
        assert len(encoded) == message.length
    rows = np.frombuffer(data.ljust(80, b"\0"), dtype=np.uint8).reshape(5, 16)
    columns = answered(lambda: codec.decode_array(message, rows, scaling=scaling), busdb.DecodeError)
    if columns is not None:
        assert all(len(column) == 5 for column in columns.values())
    log = answered(
        lambda: codec.decode_frames([message], np.full(5, message.frame_id), rows, scaling=scaling),
        busdb.DecodeError,
    )
    if log is not None:
        assert log.unknown_frames + sum(len(frames.rows) for frames in log.values()) == 5
