"""Databases built and edited in Python: checked arguments, values that equal the loaded ones,
replace(), long names, the definitions a built database gets, and built objects that decode,
encode, check, pickle and write as loaded ones."""

import pickle
from typing import Any

import pytest

import busdb

from .samples import VEHICLE_DBC, WORLD_DBC
from .test_busdb_writing import EDGES, assert_round_trip

S: dict[str, Any] = {"name": "S", "start": 0, "length": 8}


def signals() -> list[busdb.Signal]:
    return [
        busdb.Signal(name="Page", start=0, length=8, is_multiplexer=True, receivers=["Dash"], comment="the page"),
        busdb.Signal(name="Speed", start=8, length=16, scale=0.25, minimum=0, maximum=16383.75, unit="km/h",
                     multiplexer_ids=[0], multiplexer_signal="Page", raw_initial=4),
        busdb.Signal(name="Gear", start=8, length=3, choices={0: "Park", 1: "Drive"}, multiplexer_ids=[1, 2, 5],
                     multiplexer_signal="Page", attributes={"Level": "high"}),
        busdb.Signal(name="Temperature", start=31, length=8, byte_order="big_endian", is_signed=True, offset=-40,
                     receivers=["Dash", "Engine"]),
        busdb.Signal(name="Pressure", start=32, length=32, is_float=True, unit='"bar" \\ abs'),
    ]  # fmt: skip


def parts() -> dict[str, Any]:
    """The arguments of a database with one object of every kind."""
    return {
        "version": "2.1",
        "comment": "built",
        "nodes": ["Engine", busdb.Node(name="Dash", comment="dashboard", attributes={"Address": 16})],
        "messages": [
            busdb.Message(frame_id=0x100, name="Engine", length=8, signals=signals(), senders=["Engine", "Dash"],
                          cycle_time=10, send_type="Cyclic", signal_groups={"Both": ["Speed", "Gear"]}),
            busdb.Message(frame_id=0x18FEF100, name="Pg", is_extended_frame=True, protocol="j1939"),
            busdb.Message(frame_id=0x200, name="Fd", length=64, is_fd=True, comment="one\nof \"two\""),
        ],  # fmt: skip
        "value_tables": {"Switch": {0: "Off", 1: "On"}},
        "environment_variables": [
            busdb.EnvironmentVariable(name="Limit", type=1, minimum=0, maximum=8000.5, unit="rpm", initial_value=6500,
                                      id=3, access_type="DUMMY_NODE_VECTOR2", access_nodes=["Engine"],
                                      choices={0: "none"}, comment="limit")
        ],  # fmt: skip
        "attribute_definitions": [
            busdb.AttributeDefinition(name="BusType", object_kind="network", value_type="STRING", default="CAN"),
            busdb.AttributeDefinition(name="Timeout", object_kind="node_message", value_type="INT", minimum=0,
                                      maximum=1000, default=100),
        ],  # fmt: skip
        "attributes": {"BusType": "CAN FD"},
        "relation_attributes": [busdb.RelationAttribute(name="Timeout", node="Dash", value=250, message="Engine")],
        "bit_timing": busdb.BitTiming(500, 1, 2),
    }


@pytest.fixture
def built() -> busdb.Database:
    return busdb.Database(**parts())


def test_a_built_database_holds_what_it_was_given(built: busdb.Database) -> None:
    given = parts()
    assert built.diagnostics == [] and built.check() == []
    assert built.messages == given["messages"] and built.environment_variables == given["environment_variables"]
    assert [node.name for node in built.nodes] == ["Engine", "Dash"] and built.nodes[1] == given["nodes"][1]
    assert (built.version, built.comment, built.value_tables) == ("2.1", "built", given["value_tables"])
    assert (built.bit_timing, built.relation_attributes) == (given["bit_timing"], given["relation_attributes"])
    assert built.attributes == {"BusType": "CAN FD"} and built.encoding == "utf-8"
    engine = built.message("Engine")
    assert (engine.cycle_time, engine.send_type, engine.senders) == (10, "Cyclic", ["Engine", "Dash"])
    assert (built.message("Pg").protocol, built.message("Fd").is_fd, engine.is_fd) == ("j1939", True, False)
    assert [(s.multiplexer_ids, s.multiplexer_signal) for s in engine] == [
        (None, None), ([0], "Page"), ([1, 2, 5], "Page"), (None, None), (None, None)
    ]  # fmt: skip
    speed, pressure = engine.signal("Speed"), engine.signal("Pressure")
    assert (speed.raw_initial, speed.initial, pressure.float_type, pressure.unit) == (4, 1.0, "single", '"bar" \\ abs')
    assert_round_trip(built)


def test_a_built_database_gets_definitions_for_what_it_sets(built: busdb.Database) -> None:
    definitions = {name: (d.object_kind, d.value_type, d.minimum, d.maximum, d.choices[:1])
                   for name, d in built.attribute_definitions.items()}  # fmt: skip
    assert definitions == {
        "BusType": ("network", "STRING", None, None, []),
        "Timeout": ("node_message", "INT", 0, 1000, []),
        "Address": ("node", "INT", 0, 0, []),
        "GenMsgCycleTime": ("message", "INT", 0, 65535, []),
        "GenMsgSendType": ("message", "ENUM", None, None, ["Cyclic"]),
        "VFrameFormat": ("message", "ENUM", None, None, ["StandardCAN"]),
        "GenSigStartValue": ("signal", "INT", 0, 0, []),
        "Level": ("signal", "STRING", None, None, []),
    }


def test_built_and_loaded_objects_decode_encode_and_pickle_alike(built: busdb.Database) -> None:
    message = parts()["messages"][0]
    loaded = built.message("Engine")
    for frame in (bytes.fromhex("0010270000000000"), bytes.fromhex("0105ff7f00000000"), bytes(8)):
        assert message.decode(frame) == loaded.decode(frame) == built.decode_message(0x100, frame)
        assert message.encode(message.decode(frame)) == loaded.encode(loaded.decode(frame))
    for value in (message, message.signals[2], loaded, loaded.signals[2], built.nodes[1], parts()["attribute_definitions"][1]):
        again = pickle.loads(pickle.dumps(value))
        assert again == value and type(again) is type(value)
    again = pickle.loads(pickle.dumps(built))
    assert again == built and again.to_dbc() == built.to_dbc()


def test_a_built_database_is_checked_as_a_file() -> None:
    overlapping = busdb.Message(frame_id=1, name="M", length=1,
                                signals=[busdb.Signal(**S), busdb.Signal(name="T", start=4, length=8)])  # fmt: skip
    db = busdb.Database(messages=[overlapping], nodes=["A"])
    assert [(p.kind, p.line) for p in db.check()] == [
        ("signal-outside-message", db.to_dbc().splitlines().index(' SG_ T : 4|8@1+ (1,0) [0|0] "" Vector__XXX') + 1),
        ("signal-overlap", db.to_dbc().splitlines().index(' SG_ T : 4|8@1+ (1,0) [0|0] "" Vector__XXX') + 1),
    ]


def test_loaded_objects_equal_their_copies_and_hash_by_name() -> None:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    for message in db.messages:
        copy = busdb.Message(**message._fields())
        assert copy == message and hash(copy) == hash(message) and copy.signals == message.signals
        assert {*message.signals} == {*copy.signals}
    assert busdb.Signal(**S) != busdb.Signal(**S | {"unit": "m"}) and busdb.Signal(**S) != "S"


def typed(value_type: str, value: Any) -> busdb.Database:
    """A database with a message whose attribute X, of this type, is set to this value."""
    labels = ["a", "b"] if value_type == "ENUM" else []
    definition = busdb.AttributeDefinition(name="X", object_kind="message", value_type=value_type, choices=labels)
    message = busdb.Message(frame_id=1, name="M", attributes={"X": value})
    return busdb.Database(messages=[message], attribute_definitions=[definition])


@pytest.mark.parametrize(
    ("call", "error", "words"),
    [
        (lambda: busdb.Signal(**S | {"name": ""}), ValueError, "name must not be empty"),
        (lambda: busdb.Signal(**S | {"name": 5}), TypeError, "name must be a str, not int"),
        (lambda: busdb.Signal(**S | {"start": "0"}), TypeError, "start must be an int, not str"),
        (lambda: busdb.Signal(**S | {"length": 2**31}), ValueError, "length must be from -2147483648 to 2147483647"),
        (lambda: busdb.Signal(**S | {"byte_order": "intel"}), ValueError, "byte_order must be 'little_endian' or"),
        (lambda: busdb.Signal(**S | {"scale": float("nan")}), ValueError, "scale must be a finite number"),
        (lambda: busdb.Signal(**S | {"scale": 1e-320}), ValueError, "too close to 0"),
        (lambda: busdb.Signal(**S | {"offset": True}), TypeError, "offset must be a number, not bool"),
        (lambda: busdb.Signal(**S | {"receivers": "A"}), TypeError, "receivers must be a list of names"),
        (lambda: busdb.Signal(**S | {"choices": {1.5: "x"}}), TypeError, "a value of choices must be an int"),
        (lambda: busdb.Signal(**S | {"choices": {2**60: "x"}}), ValueError, "a value of choices must be from"),
        (lambda: busdb.Signal(**S | {"choices": {1: 1}}), TypeError, "the name of 1 in choices must be a str"),
        (lambda: busdb.Signal(**S | {"multiplexer_signal": "W"}), ValueError, "without multiplexer_ids"),
        (lambda: busdb.Signal(**S | {"multiplexer_ids": [1, 2]}), ValueError, "without multiplexer_signal"),
        (lambda: busdb.Signal(**S | {"multiplexer_ids": "12"}), TypeError, "multiplexer_ids must be a list of int"),
        (lambda: busdb.Signal(**S | {"is_float": False, "float_type": "single"}), ValueError, "disagree"),
        (lambda: busdb.Signal(**S | {"float_type": "half"}), ValueError, "float_type must be"),
        (lambda: busdb.Signal(**S | {"attributes": {"X": [1]}}), TypeError, "attribute 'X' must be a number"),
        (lambda: busdb.Signal(**S | {"raw_initial": "1"}), TypeError, "raw_initial must be a number"),
        (lambda: busdb.Signal(**S, unknown=1), TypeError, "unexpected keyword argument 'unknown'"),  # type: ignore[call-arg]
        (lambda: busdb.Message(frame_id=-1, name="M"), ValueError, "frame_id must be from 0 to 2147483647"),
        (lambda: busdb.Message(frame_id=1, name="M", signals=[1]), TypeError, "each of signals must be a busdb.Signal"),  # type: ignore[list-item]
        (lambda: busdb.Message(frame_id=1, name="M", signals=busdb.Signal(**S)), TypeError, "a list of Signal"),  # type: ignore[arg-type]
        (lambda: busdb.Message(frame_id=1, name="M", protocol="can"), ValueError, "protocol must be 'j1939' or None"),
        (lambda: busdb.Message(frame_id=1, name="M", protocol="j1939", is_fd=True), ValueError, "not a CAN FD"),
        (lambda: busdb.Message(frame_id=1, name="M", cycle_time=-5), ValueError, "cycle_time must be from 0"),
        (lambda: busdb.Message(frame_id=1, name="M", signal_groups={"a b": []}), ValueError, "must be a DBC name"),
        (lambda: busdb.Message(frame_id=1, name="M", signals=[
            busdb.Signal(**S | {"is_multiplexer": True}), busdb.Signal(name="T", start=8, length=8, multiplexer_ids=[1])
         ]), ValueError, "has multiplexer_ids but no multiplexer_signal, while the message has a switch (S)"),
        (lambda: busdb.Node(name=""), ValueError, "name must not be empty"),
        (lambda: busdb.EnvironmentVariable(name="E", access_type="x y"), ValueError, "access_type must be a DBC name"),
        (lambda: busdb.AttributeDefinition(name="X", object_kind="thing", value_type="INT"), ValueError, "object_kind"),
        (lambda: busdb.AttributeDefinition(name="X", object_kind="network", value_type="STRING", minimum=0),
         ValueError, "a STRING attribute has no minimum or maximum"),
        (lambda: busdb.AttributeDefinition(name="X", object_kind="network", value_type="ENUM", choices=["a"], default=1),
         ValueError, "the default of a ENUM attribute is a str"),
        (lambda: busdb.AttributeDefinition(name="X", object_kind="network", value_type="INT", default=1.5),
         ValueError, "the default of a INT attribute is an integer"),
        (lambda: busdb.RelationAttribute(name="R", node="A", value=1), ValueError, "a relation names a message"),
        (lambda: busdb.Database(messages=[1]), TypeError, "each of messages must be a busdb.Message"),  # type: ignore[list-item]
        (lambda: busdb.Database(nodes=["A", "A"]), ValueError, "two nodes are named 'A'"),
        (lambda: busdb.Database(messages=[busdb.Message(frame_id=1, name="M", senders=["Über"])]), ValueError,
         "message 'M' names 'Über', which is no node of the database and no DBC name"),
        (lambda: busdb.Database(value_tables={"a b": {}}), ValueError, "a value table's name must be a DBC name"),
        (lambda: busdb.Database(relation_attributes=[busdb.RelationAttribute(name="R", node="A", value=1, message="M")]),
         ValueError, "names message 'M', which does not exist (a message renamed or left out"),
        (lambda: busdb.Database(bit_timing=(1, 2)), TypeError, "bit_timing must be a BitTiming"),  # type: ignore[arg-type]
        (lambda: busdb.Database(new_symbols=["NS_DESC_", "a b"]), ValueError, "a new symbol must be a DBC name"),
        (lambda: busdb.Database(version=None), TypeError, "version must be a str, not NoneType"),  # type: ignore[arg-type]
        (lambda: typed("ENUM", 1), ValueError, "attribute 'X' of message 'M' is a ENUM: give a str (one of 'a', 'b'), not 1"),
        (lambda: typed("STRING", 2.5), ValueError, "attribute 'X' of message 'M' is a STRING: give a str, not 2.5"),
        (lambda: typed("INT", 2.5), ValueError, "attribute 'X' of message 'M' is an INT: give an int, not 2.5"),
        (lambda: busdb.Database().replace(nope=1), TypeError, "Database.replace() got an unexpected keyword argument 'nope'"),
        (lambda: busdb.Signal(**S).replace(nope=1), TypeError, "unexpected keyword argument 'nope'"),
    ],
)  # fmt: skip
def test_arguments_are_checked(call: Any, error: type[Exception], words: str) -> None:
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


@pytest.mark.parametrize(
    ("changes", "expected"),
    [
        ({"scale": 2}, {"scale": 2.0, "attributes": {"GenSigStartValue": 4}}),
        ({"is_float": True, "length": 64}, {"float_type": "double", "is_float": True}),
        ({"raw_initial": None}, {"raw_initial": None, "attributes": {}}),
        ({"raw_initial": 2.5}, {"raw_initial": 2.5}),
        ({"minimum": None, "maximum": None}, {"minimum": None, "maximum": None}),
        ({"minimum": 0, "maximum": 0}, {"minimum": None, "maximum": None}),
        ({"multiplexer_ids": [3, 1, 3]}, {"multiplexer_ids": [1, 3], "multiplexer_signal": "Page"}),
    ],
)
def test_signals_are_replaced(changes: dict[str, Any], expected: dict[str, Any]) -> None:
    signal = signals()[1]
    edited = signal.replace(**changes)
    assert {name: getattr(edited, name) for name in expected} == expected
    assert signal == signals()[1]  # unchanged


@pytest.mark.parametrize(
    ("changes", "expected"),
    [
        ({"cycle_time": 20}, {"cycle_time": 20}),
        ({"cycle_time": None}, {"cycle_time": None, "attributes": {"GenMsgSendType": "Cyclic"}}),
        ({"is_fd": True}, {"is_fd": True, "attributes": {"GenMsgCycleTime": 10, "GenMsgSendType": "Cyclic",
                                                         "VFrameFormat": "StandardCAN_FD"}}),
        ({"protocol": "j1939", "is_extended_frame": True}, {"protocol": "j1939", "frame_id": 0x100}),
        ({"name": "Other"}, {"name": "Other", "short_name": "Other"}),
    ],
)  # fmt: skip
def test_messages_are_replaced(changes: dict[str, Any], expected: dict[str, Any]) -> None:
    message = parts()["messages"][0]
    edited = message.replace(**changes)
    assert {name: getattr(edited, name) for name in expected} == expected
    assert message == parts()["messages"][0]


def test_an_edited_database_keeps_its_file_name_encoding_and_hidden_message() -> None:
    db = busdb.load_string(WORLD_DBC.encode("cp1252"), format="dbc", filename="welt.dbc")
    edited = db.replace(version="2")
    assert (edited.version, db.version) == ("2", "Welt 1 ä")
    assert (edited.filename, edited.encoding, edited.diagnostics) == ("welt.dbc", "cp1252", [])
    assert edited.replace(version=db.version) == db and edited != db
    assert db.replace(comment="中").encoding == "utf-8"  # the text cannot be written in Windows-1252 any more
    edges = busdb.load_string(EDGES, format="dbc")
    kept = edges.replace(messages=edges.messages[:1])
    assert [message.name for message in kept._all_messages] == ["M", "VECTOR__INDEPENDENT_SIG_MSG"]


def test_a_loaded_object_keeps_the_name_its_statement_writes_until_renamed() -> None:
    db = busdb.load_string(WORLD_DBC, format="dbc")
    message = db.message("Motordaten_Mit_Einem_Sehr_Langen_Namen")
    assert message.replace(length=4).short_name == "Motordaten_Mit_Einem_Sehr_Langen"
    renamed = message.replace(name="Kurz")
    assert renamed.short_name == "Kurz" and renamed.record is None and renamed.signals[0].message is message
    edited = db.replace(messages=[renamed, *db.messages[1:]], relation_attributes=[])
    assert edited.message("Kurz").short_name == "Kurz"
    assert edited.message("Kurz").attributes["SystemMessageLongSymbol"] == ""  # no long name any more


def test_long_names_are_written_short_and_unique() -> None:
    long = "Engine_Coolant_Temperature_At_The_Radiator_Outlet"
    names = [long, long + "_Filtered", "Öltemperatur", "3rd gear", "BO_"]
    message = busdb.Message(frame_id=1, name="M", signals=[busdb.Signal(name=name, start=n, length=1)
                                                           for n, name in enumerate(names)])  # fmt: skip
    db = busdb.Database(messages=[message])
    read = db.message("M")
    assert [signal.name for signal in read] == names
    shorts = [signal.short_name for signal in read]
    assert shorts == ["Engine_Coolant_Temperature_At_Th", "Engine_Coolant_Temperature_At__1", "_ltemperatur",
                      "_3rd_gear", "_BO_"]  # fmt: skip
    assert all(read.signal(name) is read.signal(short) for name, short in zip(names, shorts))
    assert message.signals[3].short_name == "_3rd_gear"  # before it is written, as it will be


def test_built_objects_are_read_only() -> None:
    for value in (busdb.Signal(**S), busdb.Message(frame_id=1, name="M"), busdb.Node(name="N"), busdb.Database()):
        with pytest.raises(AttributeError):
            value.name = "x"  # type: ignore[misc]


def test_an_empty_database_is_a_minimal_file() -> None:
    text = busdb.Database().to_dbc()
    assert text.startswith('VERSION ""\n\nNS_ :\n\tNS_DESC_\n') and text.endswith("BS_:\n\nBU_:\n")
    assert busdb.load_string(text, format="dbc") == busdb.Database()
