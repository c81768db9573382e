"""The enumerations nested in Diagnostic, Comment, AttributeDefinition and AttributeValue."""

import enum
import operator
import pickle

import pytest

from tamsil import AttributeDefinition, AttributeValue, Comment, Diagnostic

OBJECT_TYPES = {
    "Node": 0,
    "Message": 1,
    "Signal": 2,
    "EnvVar": 3,
    "NodeSignalRel": 4,
    "NodeEvRel": 5,
    "NodeBoRel": 6,
    "None": 7,
}

# (enumeration, record it is nested in and exported onto, short name, members)
ENUMS = [
    (Diagnostic.Severity, Diagnostic, "Severity", {"Error": 0, "Warning": 1, "Info": 2}),
    (Comment.Type, Comment, "Type", {"Node": 0, "Message": 1, "Signal": 2, "EnvVar": 3, "Generic": 4}),
    (AttributeDefinition.ObjectType, AttributeDefinition, "ObjectType", OBJECT_TYPES),
    (AttributeValue.ObjectType, AttributeValue, "ObjectType", OBJECT_TYPES),
]
IDS = ["Diagnostic.Severity", "Comment.Type", "AttributeDefinition.ObjectType", "AttributeValue.ObjectType"]

MEMBERS = [(cls, name) for cls, _, _, members in ENUMS for name in members]
MEMBER_IDS = [f"{cls.__qualname__}.{name}" for cls, name in MEMBERS]


@pytest.mark.parametrize("cls, owner, short, members", ENUMS, ids=IDS)
def test_members_values_and_exported_names(cls, owner, short, members):
    assert cls.__name__ == short
    assert not issubclass(cls, enum.Enum)
    assert {name: int(member) for name, member in cls.__members__.items()} == members
    for name, number in members.items():
        member = cls.__members__[name]
        assert getattr(owner, name) is member
        assert getattr(cls, name) is member
        assert (member.name, member.value, operator.index(member), hash(member)) == (name, number, number, hash(number))
        assert cls(number) == member
        assert repr(member) == f"<{short}.{name}: {number}>"
        assert str(member) == f"{short}.{name}"


@pytest.mark.parametrize("cls, owner, short, members", ENUMS, ids=IDS)
def test_value_without_a_member(cls, owner, short, members):
    value = cls(42)
    assert (int(value), value.name) == (42, "???")
    assert repr(value) == f"<{short}.???: 42>"
    assert value not in cls.__members__.values()


def test_none_member_is_reached_through_getattr():
    member = getattr(AttributeDefinition, "None")
    assert member is AttributeDefinition.ObjectType.__members__["None"]
    assert int(member) == 7


def test_value_serves_as_index_and_dict_key():
    assert ["a", "b", "c", "d", "e"][Comment.Type.Generic] == "e"
    table = {Comment.Type.Node: "node", Comment.Type(1): "message"}
    assert table[Comment.Type.Message] == "message"


@pytest.mark.parametrize("cls, name", MEMBERS, ids=MEMBER_IDS)
def test_pickle_round_trip(cls, name):
    member = cls.__members__[name]
    copy = pickle.loads(pickle.dumps(member))
    assert type(copy) is cls
    assert copy == member


def test_equality_holds_only_within_one_enumeration():
    assert Comment.Type.Generic == Comment.Type(4)
    assert Comment.Type.Generic != Comment.Type.Node
    assert Comment.Type.Generic != 4
    assert Comment.Type.Node != 0
    assert AttributeDefinition.ObjectType.Node != AttributeValue.ObjectType.Node
    assert AttributeValue.ObjectType.Node != Comment.Type.Node
    assert Diagnostic.Severity.Error != Comment.Type.Node
    assert not (AttributeDefinition.ObjectType.Signal == AttributeValue.ObjectType.Signal)


@pytest.mark.parametrize(
    "operation",
    [
        lambda: Comment.Type.Node < Comment.Type.Message,
        lambda: Comment.Type.Node >= Comment.Type.Message,
        lambda: Comment.Type.Node + 1,
        lambda: Comment.Type.Node | Comment.Type.Message,
        lambda: -Comment.Type.Message,
    ],
    ids=["lt", "ge", "add", "or", "neg"],
)
def test_no_ordering_and_no_arithmetic(operation):
    with pytest.raises(TypeError):
        operation()
