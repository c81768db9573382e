"""Node capability files: lookups and the values of nodes, frames, signals and encodings."""

from typing import Any

import pytest

import busdb

from .samples import BODY_NODE_NCF


@pytest.fixture(scope="module")
def body() -> busdb.NodeCapabilityFile:
    ncf = busdb.load_file(BODY_NODE_NCF)
    assert isinstance(ncf, busdb.NodeCapabilityFile) and ncf.diagnostics == []
    return ncf


NCF_LOOKUPS: list[tuple[str, Any]] = [
    ("ncf.language_version", "2.1"),
    ("[n.name for n in ncf]", ["DoorModule", "SeatHeater", "RainSensor"]),
    ("(len(ncf), 'SeatHeater' in ncf, 'Nope' in ncf)", (3, True, False)),
    ("door.protocol_version, door.supplier, door.function, door.variant", ("2.1", 0x5A, 0x101, 2)),
    ("door.bitrate", busdb.Bitrate("automatic", 9.6, 19.2, [], None)),
    ("ncf.node('SeatHeater').bitrate", busdb.Bitrate("select", None, None, [9.6, 19.2], None)),
    ("ncf.node('RainSensor').bitrate", busdb.Bitrate("fixed", None, None, [], 19.2)),
    ("door.sends_wake_up_signal, door.voltage_range, door.temperature_range, door.conformance",
     (True, (7.0, 18.0), (-40.0, 85.0), "LIN2.1")),
    ("door.nad, list(door.nads)", (0x10, [0x10, 0x11, 0x12, 0x13])),
    ("list(ncf.node('SeatHeater').nads), list(ncf.node('RainSensor').nads)", ([0x20, 0x21, 0x22], [0x30])),
    ("door.diagnostic_class, door.p2_min, door.st_min, door.n_as_timeout, door.n_cr_timeout",
     (2, 50.0, 0.0, 1000.0, 1000.0)),
    ("door.support_sids, door.max_message_length", ([0xB0, 0xB2, 0xB7, 0x22], 64)),
    ("ncf.node('SeatHeater').diagnostic_class", None),
    ("[f.name for f in door]", ["DoorStatus", "DoorCommand", "DoorLabel"]),
    ("status.direction, status.length, status.min_period, status.max_period, status.event_triggered_frame",
     ("publish", 4, 10, 100, "DoorEvent")),
    ("door.frame('DoorCommand').direction, door.frame('DoorCommand').min_period", ("subscribe", None)),
    ("[(s.name, s.offset, s.size, s.init_value, s.encoding_name) for s in status][:2]",
     [("WindowPosition", 0, 8, 0, "PositionEncoding"), ("LockState", 8, 2, 0, "LockEncoding")]),
    ("status.signal('SoftwareVersion').init_value", [0, 0]),
    ("status.signal('WindowPosition').encoding is door.encodings['PositionEncoding']", True),
    ("status.signal('MotorFault').encoding", None),
    ("status.signal('WindowPosition').frame is status and status.node is door", True),
    ("door.encodings['PositionEncoding'].physical_ranges", [busdb.PhysicalRange(0, 200, 0.5, 0.0, "percent")]),
    ("door.encodings['LockEncoding'].logical_values[2:]",
     [busdb.LogicalValue(2, "child lock"), busdb.LogicalValue(3, None)]),
    ("door.encodings['LockEncoding'].choices", {0: "unlocked", 1: "locked", 2: "child lock"}),
    ("[(e.is_bcd, e.is_ascii) for e in door.encodings.values()]",
     [(False, False), (False, False), (True, False), (False, True)]),
    ("door.status_management", busdb.StatusManagement("DoorResponseError", ["MotorFault", "SensorFault"])),
    ("door.free_text", "Front left door: window lift, central locking and mirror fold."),
    ("ncf.node('SeatHeater').free_text, ncf.node('SeatHeater').encodings", (None, {})),
    ("door.record.name, status.record.name, status.signals[0].record.name",
     ("DoorModule", "DoorStatus", "WindowPosition")),
    ("repr(door)", "Node('DoorModule', LIN 2.1, nad=0x10, frames=3)"),
    ("repr(status)", "Frame('DoorStatus', publish, length=4, signals=6)"),
]


@pytest.mark.parametrize(("expression", "expected"), NCF_LOOKUPS, ids=[e for e, _ in NCF_LOOKUPS])
def test_ncf_lookups(body: busdb.NodeCapabilityFile, expression: str, expected: Any) -> None:
    door = body.node("DoorModule")
    names = {"ncf": body, "door": door, "status": door.frame("DoorStatus")}
    assert eval(expression, names) == expected


@pytest.mark.parametrize(
    ("call", "message"),
    [
        ("ncf.node('Nope')", "no node named 'Nope'"),
        ("ncf.node('DoorModule').frame('Nope')", "node 'DoorModule' has no frame 'Nope'"),
        ("ncf.node('DoorModule').frame('DoorStatus').signal('Nope')", "frame 'DoorStatus' has no signal 'Nope'"),
    ],
)
def test_missing_names_are_named(body: busdb.NodeCapabilityFile, call: str, message: str) -> None:
    with pytest.raises(KeyError) as raised:
        eval(call, {"ncf": body})
    assert raised.value.args == (message,)


def test_stray_bytes_in_names_stay_readable() -> None:
    # A name that is not an identifier is kept as the token that stands there:
    # here the first byte of a UTF-8 character, shown as \xNN.
    text = 'node_capability_file ; LIN_language_version = "2.1" ; node \xe4 { }'.encode()
    ncf = busdb.load_string(text, format="ncf")
    assert ncf.nodes[0].name == "\\xc3"
    assert all(isinstance(d.message, str) for d in ncf.diagnostics)
