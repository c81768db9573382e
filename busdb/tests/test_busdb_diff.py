"""busdb.diff: the semantic differences of two databases, one change per field."""

from collections.abc import Callable
from typing import Any

import pytest

import busdb

from .samples import VEHICLE_DBC

Edit = Callable[[busdb.Database], busdb.Database]


def vehicle() -> busdb.Database:
    db = busdb.load_file(VEHICLE_DBC)
    assert isinstance(db, busdb.Database)
    return db


def edited_message(db: busdb.Database, message: str, **changes: Any) -> busdb.Database:
    return db.replace(messages=[m.replace(**changes) if m.name == message else m for m in db.messages])


def edited_signal(db: busdb.Database, message: str, name: str, **changes: Any) -> busdb.Database:
    signals = [s.replace(**changes) if s.name == name else s for s in db.message(message).signals]
    return edited_message(db, message, signals=signals)


def renamed(db: busdb.Database, old: str, new: str) -> busdb.Database:
    """The database with a message renamed, and the relation values that name it."""
    relations = [r.replace(message=new) if r.message == old else r for r in db.relation_attributes]
    messages = [m.replace(name=new) if m.name == old else m for m in db.messages]
    return db.replace(messages=messages, relation_attributes=relations)


RENAMED_RELATION = "relation attribute GenSigTimeoutTime (node Dashboard, message {}, signal EngineSpeed)"

EDITS: list[tuple[str, Edit, list[str]]] = [
    ("the same", lambda db: db, []),
    ("written and read again", lambda db: busdb.load_string(db.to_dbc(), format="dbc"), []),
    ("messages in another order", lambda db: db.replace(messages=db.messages[::-1]), []),
    ("a scale", lambda db: edited_signal(db, "EngineData", "EngineSpeed", scale=0.125),
     ["~ EngineData.EngineSpeed: scale 0.25 -> 0.125"]),
    ("a value name", lambda db: edited_signal(db, "EngineData", "GearPosition", choices={0: "P", 1: "Reverse"}),
     ["~ EngineData.GearPosition: choice 0 'Park' -> 'P'", "~ EngineData.GearPosition: choice 2 'Neutral' -> None",
      "~ EngineData.GearPosition: choice 3 'Drive' -> None", "~ EngineData.GearPosition: choice 7 'Invalid' -> None"]),
    ("a signal left out and one added",
     lambda db: edited_message(db, "BrakeStatus", signals=[db.message("BrakeStatus").signals[0],
                                                           busdb.Signal(name="New", start=40, length=1)]),
     ["- signal BrakeStatus.BrakePedalPressed", "+ signal BrakeStatus.New"]),
    ("a message added", lambda db: db.replace(messages=[*db.messages, busdb.Message(frame_id=5, name="Foo")]),
     ["+ message Foo"]),
    ("a message left out", lambda db: db.replace(messages=db.messages[:-1]), ["- message DiagRequest"]),
    ("a message renamed", lambda db: renamed(db, "EngineData", "Engine"),
     ["~ EngineData: name 'EngineData' -> 'Engine'", "- " + RENAMED_RELATION.format("EngineData"),
      "+ " + RENAMED_RELATION.format("Engine")]),
    ("a frame id", lambda db: edited_message(db, "WheelSpeeds", frame_id=0x201), ["~ WheelSpeeds: frame_id 512 -> 513"]),
    ("an attribute", lambda db: edited_message(db, "EngineData", cycle_time=20),
     ["~ EngineData: attribute GenMsgCycleTime 10 -> 20"]),
    ("a comment", lambda db: db.replace(nodes=[n.replace(comment=None) for n in db.nodes]),
     ["~ node EngineECU: comment 'Engine control unit; sends engine speed, temperature and torque.' -> None"]),
    ("the version", lambda db: db.replace(version="2"), ["~ database: version '1.4.2' -> '2'"]),
    ("a default", lambda db: db.replace(attribute_definitions=[
        d.replace(default=50) if d.name == "GenMsgCycleTime" else d for d in db._content.attribute_definitions]),
     ["~ attribute definition GenMsgCycleTime: default 100 -> 50"]),
    ("a relation value", lambda db: db.replace(relation_attributes=[r.replace(value=1) if r.name != "EnvAccess" else r
                                                                    for r in db.relation_attributes]),
     ["~ " + RENAMED_RELATION.format("EngineData") + ": value 500 -> 1"]),
]  # fmt: skip


@pytest.mark.parametrize(("edit", "expected"), [e[1:] for e in EDITS], ids=[e[0] for e in EDITS])
def test_changes_are_one_per_field(edit: Edit, expected: list[str]) -> None:
    old = vehicle()
    changes = busdb.diff(old, edit(old))
    assert [str(change) for change in changes] == expected
    assert all(isinstance(change, busdb.Change) for change in changes)


def test_a_change_names_what_changed() -> None:
    old = vehicle()
    (change,) = busdb.diff(old, edited_signal(old, "EngineData", "EngineSpeed", unit="U/min"))
    assert change == busdb.Change("~", "signal", "EngineData.EngineSpeed", "unit", "rpm", "U/min")


def test_diff_compares_databases() -> None:
    with pytest.raises(TypeError, match="diff compares two busdb.Database, not str"):
        busdb.diff(vehicle(), "vehicle.dbc")  # type: ignore[arg-type]
