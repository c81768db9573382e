"""Lookups and the values of messages, signals and nodes, in the bundled file
and in a file with long names, escapes and a multiplexer."""

import pydoc
from functools import cached_property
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


@pytest.mark.parametrize(
    ("expression", "attribute"),
    [
        ("db", "filename"),
        ("db", "messages"),
        ("db", "anything"),
        ("db.message('EngineData')", "length"),
        ("db.message('EngineData').signal('EngineSpeed')", "scale"),
        ("db.message('EngineData').signal('EngineSpeed')", "anything"),
        ("db.node('BrakeECU')", "comment"),
        ("db.environment_variables[0]", "unit"),
        ("db.attribute_definitions['GenMsgCycleTime']", "default"),
    ],
)
def test_loaded_objects_are_read_only(vehicle: busdb.Database, expression: str, attribute: str) -> None:
    target = eval(expression, {"db": vehicle})
    with pytest.raises(AttributeError):
        setattr(target, attribute, 1000)
    with pytest.raises(AttributeError):
        delattr(target, attribute)


@pytest.mark.parametrize("cls", [busdb.Database, busdb.Message, busdb.Signal, busdb.Node, busdb.EnvironmentVariable,
                                 busdb.NodeCapabilityFile, busdb.LinNode, busdb.Frame, busdb.FrameSignal,
                                 busdb.Encoding, busdb.AttributeDefinition])  # fmt: skip
def test_every_public_attribute_is_documented(cls: type) -> None:
    shown = pydoc.render_doc(cls, renderer=pydoc.TextDoc())
    undocumented = [
        name for name, value in vars(cls).items()
        if not name.startswith("_") and isinstance(value, (property, cached_property)) and not value.__doc__
    ]  # fmt: skip
    assert undocumented == []
    if cls in (busdb.Database, busdb.NodeCapabilityFile):
        assert "busdb.load_file(" in shown and "busdb.load_string(" in shown


@pytest.mark.parametrize(
    ("call", "message"),
    [
        ("db.message('EngineDat')", "no message named 'EngineDat'; did you mean 'EngineData'?"),
        ("db.message('enginedata')", "no message named 'enginedata'; did you mean 'EngineData'?"),
        ("db.message(0x100).signal('EngineSped')",
         "message 'EngineData' has no signal 'EngineSped'; did you mean 'EngineSpeed' or 'EngineTorque'?"),
        ("db.node('BrakeEcu')", "no node named 'BrakeEcu'; did you mean 'BrakeECU'?"),
    ],
)
def test_missing_names_suggest_the_closest(vehicle: busdb.Database, call: str, message: str) -> None:
    with pytest.raises(KeyError) as raised:
        eval(call, {"db": vehicle})
    assert raised.value.args == (message,)


def test_numpy_integers_are_frame_ids(vehicle: busdb.Database) -> None:
    np = pytest.importorskip("numpy")
    assert vehicle.message(np.int64(0x100)) is vehicle.message(0x100)
    assert np.uint32(0x100) in vehicle and np.int64(0x7FF) not in vehicle
    assert np.float64(256) not in vehicle and True not in vehicle
    with pytest.raises(KeyError, match="0x7ff"):
        vehicle.message(np.int16(0x7FF))


FRAMES = """VERSION ""
BU_: A
BO_ 100 Pg: 8 A
 SG_ Speed : 0|8@1+ (2,1) [0|0] "" A
 SG_ Ratio : 8|8@1+ (0.5,0) [0|0] "" A
 SG_ Flag : 16|1@1+ (1,0) [0|0] "" A
 SG_ Other : 24|8@1+ (1,0) [0|0] "" A
BO_ 2147483848 Fd: 64 A
BO_ 300 Plain: 8 A
BA_DEF_ BO_ "VFrameFormat" ENUM "StandardCAN","ExtendedCAN","reserved","J1939PG","StandardCAN_FD","ExtendedCAN_FD";
BA_DEF_ BO_ "GenMsgSendType" ENUM "Cyclic","NotUsed","IfActive";
BA_DEF_ SG_ "GenSigStartValue" INT 0 100;
BA_DEF_DEF_ "VFrameFormat" "StandardCAN";
BA_DEF_DEF_ "GenMsgSendType" "NotUsed";
BA_DEF_DEF_ "GenSigStartValue" 5;
BA_ "VFrameFormat" BO_ 100 3;
BA_ "VFrameFormat" BO_ 2147483848 5;
BA_ "GenMsgSendType" BO_ 100 2;
BA_ "GenSigStartValue" SG_ 100 Speed 7;
BA_ "GenSigStartValue" SG_ 100 Ratio 3;
BA_ "GenSigStartValue" SG_ 100 Flag 1;
VAL_ 100 Flag 0 "Off" 1 "On" ;
"""


@pytest.mark.parametrize(
    ("expression", "expected"),
    [
        ("[(m.protocol, m.is_fd, m.send_type) for m in db.messages]",
         [("j1939", False, "IfActive"), (None, True, "NotUsed"), (None, False, "NotUsed")]),
        ("[(s.raw_initial, s.initial) for s in db.messages[0].signals]",
         [(7, 15), (3, 1.5), (1, "On"), (None, None)]),
        ("[type(s.initial) for s in db.messages[0].signals][:2]", [int, float]),
    ],
)
def test_frame_formats_send_types_and_initial_values(expression: str, expected: Any) -> None:
    db = busdb.load_string(FRAMES, format="dbc")
    assert eval(expression, {"db": db}) == expected
    theirs = pytest.importorskip("cantools").database.load_string(FRAMES, database_format="dbc", strict=False)
    assert eval(expression, {"db": theirs}) == expected  # a value name of cantools equals its text


def test_texts_of_crlf_files_end_lines_with_newline() -> None:
    text = 'BU_: A\r\nBO_ 1 M: 8 A\r\nCM_ BO_ 1 "two\r\nlines\rand one";\r\nCM_ "net\r\nwork";\r\n'
    db = busdb.load_string(text.encode(), format="dbc")
    assert (db.message("M").comment, db.comment) == ("two\nlines\nand one", "net\nwork")
    assert db.record.comments[0].comment == "two\r\nlines\rand one"
