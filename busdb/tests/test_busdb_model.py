"""Lookups and the values of messages, signals and nodes, in the bundled file
and in a file with long names, escapes and a multiplexer."""

from typing import Any

import pytest

import busdb

from .samples import VEHICLE_DBC, WORLD_DBC


@pytest.fixture(scope="module")
def vehicle() -> busdb.Database:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    return db


@pytest.fixture(scope="module")
def world() -> busdb.Database:
    db = busdb.load_string(WORLD_DBC, format="dbc")
    assert isinstance(db, busdb.Database) and db.diagnostics == []
    return db


# (expression on the database, expected value)
VEHICLE_LOOKUPS: list[tuple[str, Any]] = [
    ("db.version", "1.4.2"),
    ("[n.name for n in db.nodes]", ["EngineECU", "GatewayECU", "BrakeECU", "Dashboard"]),
    ("db.node('EngineECU').comment", "Engine control unit; sends engine speed, temperature and torque."),
    ("db.node('BrakeECU').attributes", {"NodeAddress": 32}),
    ("db.node('Dashboard').attributes", {"NodeAddress": 0}),
    ("[m.name for m in db]", ["EngineData", "WheelSpeeds", "BrakeStatus", "DashboardInfo", "DiagRequest"]),
    ("db.message('EngineData') is db.message(0x100)", True),
    ("(db.message(0x18DA10F1).name, db.message(0x98DA10F1).name)", ("DiagRequest", "DiagRequest")),
    ("(db.message('DiagRequest').frame_id, db.message('DiagRequest').is_extended_frame)", (0x18DA10F1, True)),
    ("(db.message(0x100).frame_id, db.message(0x100).is_extended_frame)", (0x100, False)),
    ("(len(db), 'WheelSpeeds' in db, 0x200 in db, 'Nope' in db, 0x201 in db)", (5, True, True, False, False)),
    ("db.message('BrakeStatus').senders", ["BrakeECU", "GatewayECU"]),
    ("db.message('EngineData').comment", "Cyclic engine status, sent every 10 ms."),
    ("db.message('WheelSpeeds').comment", None),
    ("[m.cycle_time for m in db]", [10, 20, 20, 1000, 100]),
    ("db.message('DiagRequest').attributes", {"GenMsgCycleTime": 100, "VFrameFormat": "ExtendedCAN"}),
    ("db.message('WheelSpeeds').signal_groups",
     {"FrontWheels": ["WheelSpeedFL", "WheelSpeedFR"], "RearWheels": ["WheelSpeedRL", "WheelSpeedRR"]}),
    ("[s.name for s in db.message('BrakeStatus')]", ["BrakePressure", "BrakePedalPressed"]),
    ("db.message('BrakeStatus').signal('BrakePressure').is_float", True),
    ("db.message('EngineData').signal('GearPosition').choices",
     {0: "Park", 1: "Reverse", 2: "Neutral", 3: "Drive", 7: "Invalid"}),
    ("db.message('EngineData').signal('EngineSpeed').choices", None),
    ("db.message('EngineData').signal('CoolantTemp').comment", "Engine coolant temperature at the radiator outlet."),
    ("db.message('EngineData').signal('CoolantTemp').attributes", {"GenSigStartValue": 40.0}),
    ("db.message('EngineData').signal('EngineSpeed').attributes", {"GenSigStartValue": 0.0}),
    ("[(s.start, s.length, s.byte_order, s.is_signed, s.scale, s.offset, s.minimum, s.maximum, s.unit, s.receivers)"
     " for s in db.message('EngineData')][3]",
     (32, 16, "little_endian", True, 0.1, 0.0, -3276.8, 3276.7, "Nm", ["GatewayECU", "BrakeECU"])),
    ("db.message('WheelSpeeds').signal('WheelSpeedFL').byte_order", "big_endian"),
    ("[(s.is_multiplexer, s.multiplexer_ids, s.multiplexer_signal) for s in db.message('DashboardInfo')]",
     [(True, None, None), (False, [0], "InfoPage"), (False, [1], "InfoPage"), (True, [2], "InfoPage"),
      (False, [3], "ServiceMode")]),
    ("(db.message('DashboardInfo').is_multiplexed, db.message('EngineData').is_multiplexed)", (True, False)),
    ("db.value_tables", {"GearPositions": {0: "Park", 1: "Reverse", 2: "Neutral", 3: "Drive", 7: "Invalid"},
                         "OnOff": {0: "Off", 1: "On"}}),
    ("[(v.name, v.unit, v.access_nodes, v.choices) for v in db.environment_variables]",
     [("EngineSpeedLimit", "rpm", ["EngineECU", "GatewayECU"], None),
      ("DiagSession", "", ["Dashboard"], {0: "Default", 1: "Programming", 2: "Extended", 3: "Safety"})]),
    ("db.environment_variables[0].comment", "Rev limiter threshold used by test benches."),
    ("[v.attributes for v in db.environment_variables]", [{"EnvVarPriority": 2}, {"EnvVarPriority": 5}]),
    ("db.attributes", {"BusType": "CAN"}),
    ("db.comment", "Powertrain and chassis network of a small demonstration vehicle."),
    ("sorted(db.attribute_definitions)", ["BusType", "EnvAccess", "EnvVarPriority", "GenMsgCycleTime",
                                          "GenSigStartValue", "GenSigTimeoutTime", "NodeAddress", "NodeTxPriority",
                                          "VFrameFormat"]),
    ("db.message(0x100).record.id", 256),
    ("db.message(0x100).signals[0].record.name", "EngineSpeed"),
]


@pytest.mark.parametrize(("expression", "expected"), VEHICLE_LOOKUPS, ids=[e for e, _ in VEHICLE_LOOKUPS])
def test_vehicle_lookups(vehicle: busdb.Database, expression: str, expected: Any) -> None:
    assert eval(expression, {"db": vehicle}) == expected


WORLD_LOOKUPS: list[tuple[str, Any]] = [
    ("db.version", "Welt 1 ä"),
    ("db.comment", "Netz für Prüfstände"),
    ("[n.name for n in db.nodes]", ["Steuergeraet_Mit_Sehr_Langem_Namen_Über_32", "Anzeige"]),
    ("db.node('Anzeige').comment", 'Kombiinstrument, "Tacho"'),
    ("db.node('Steuergeraet_Mit_Sehr_Langem_Nam') is db.node('Steuergeraet_Mit_Sehr_Langem_Namen_Über_32')", True),
    ("db.node('Anzeige').attributes['Adresse']", 32),
    ("[m.name for m in db]", ["Motordaten_Mit_Einem_Sehr_Langen_Namen", "Leer"]),
    ("db.message('Motordaten_Mit_Einem_Sehr_Langen') is db.message('Motordaten_Mit_Einem_Sehr_Langen_Namen')", True),
    ("(db.message(0x101).frame_id, db.message(0x101).is_extended_frame)", (0x101, True)),
    ("db.message(0x101).senders", ["Steuergeraet_Mit_Sehr_Langem_Namen_Über_32"]),
    ("db.message('Leer').senders", []),
    ("db.message(0x101).comment", "Größe in Byte"),
    ("[s.name for s in db.message(0x101)]", ["Temperatur_Mit_Einem_Sehr_Langen_Namen", "Druck"]),
    ("db.message(0x101).signal('Temperatur_Mit_Einem_Sehr_Langen').name", "Temperatur_Mit_Einem_Sehr_Langen_Namen"),
    ("db.message(0x101).signal_groups", {"Gruppe": ["Temperatur_Mit_Einem_Sehr_Langen_Namen", "Druck"]}),
    ("[s.unit for s in db.message(0x101)]", ["°C", "€/m²"]),
    ("[s.receivers for s in db.message(0x101)]", [["Anzeige"], ["Anzeige"]]),
    ("[(s.minimum, s.maximum) for s in db.message(0x101)]", [(-40.0, 87.5), (None, None)]),
    ("db.message(0x101).signal('Druck').comment", "Öldruck \\ Rücklauf"),
    ("db.message(0x101).signal('Druck').choices", {0: "drucklos", 255: "Überdruck"}),
    ("db.message(0x101).signal('Druck').attributes",
     {"SystemSignalLongSymbol": "", "GenSigStartValue": 12.5}),
    ("(db.message(0x101).cycle_time, db.message('Leer').cycle_time)", (100, None)),
    ("db.message('Leer').attributes['GenMsgSendType']", "Ereignis"),
    ("db.message(0x101).attributes['GenMsgSendType']", "Cyclic"),
    ("db.attributes", {"Hersteller": "Müller"}),
    ("db.value_tables", {"Stufen": {0: "Aus", 1: "Stufe ½"}}),
]


@pytest.mark.parametrize(("expression", "expected"), WORLD_LOOKUPS, ids=[e for e, _ in WORLD_LOOKUPS])
def test_world_lookups(world: busdb.Database, expression: str, expected: Any) -> None:
    assert eval(expression, {"db": world}) == expected


@pytest.mark.parametrize(
    ("call", "message"),
    [
        ("db.message('Nope')", "no message named 'Nope'"),
        ("db.message(0x7FF)", "no message with frame id 0x7ff (2047)"),
        ("db.message(0x100).signal('Nope')", "message 'EngineData' has no signal 'Nope'"),
        ("db.node('Nope')", "no node named 'Nope'"),
    ],
)
def test_missing_keys_are_named(vehicle: busdb.Database, call: str, message: str) -> None:
    with pytest.raises(KeyError) as raised:
        eval(call, {"db": vehicle})
    assert raised.value.args == (message,)


def test_message_key_must_be_a_name_or_an_id(vehicle: busdb.Database) -> None:
    with pytest.raises(TypeError):
        vehicle.message(1.5)  # type: ignore[arg-type]


def test_reprs_name_what_they_show(vehicle: busdb.Database) -> None:
    message = vehicle.message("DiagRequest")
    assert repr(message) == "Message('DiagRequest', frame_id=0x18da10f1 (extended), length=8, signals=2)"
    assert repr(message.signals[1]) == "Signal('DataIdentifier', 8|16@1+, scale=1, offset=0, unit='')"
    assert repr(vehicle).startswith("<busdb.Database '") and "5 messages, 4 nodes, 0 diagnostics" in repr(vehicle)
