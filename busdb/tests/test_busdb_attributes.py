"""Attributes typed by their definitions, with their defaults."""

from typing import Any

import pytest

import busdb

ATTRIBUTES_DBC = """BU_: A B
BO_ 1 M: 8 A
 SG_ S : 0|8@1+ (1,0) [0|255] "" B
BO_ 2 N: 8 B

BA_DEF_ BO_ "Int" INT 0 100;
BA_DEF_ BO_ "Hex" HEX 0 255;
BA_DEF_ BO_ "Float" FLOAT -1.5 1.5;
BA_DEF_ BO_ "String" STRING;
BA_DEF_ BO_ "Enum" ENUM "Zero","One","Two";
BA_DEF_ BO_ "NoDefaultInt" INT 5 10;
BA_DEF_ BO_ "NoDefaultEnum" ENUM "First","Second";
BA_DEF_ BO_ "NoDefaultString" STRING;
BA_DEF_ SG_ "SignalOnly" INT 0 0;
BA_DEF_ BU_ "NodeOnly" STRING;
BA_DEF_DEF_ "Int" 10;
BA_DEF_DEF_ "Hex" 16;
BA_DEF_DEF_ "Float" 0.5;
BA_DEF_DEF_ "String" "text";
BA_DEF_DEF_ "Enum" "One";
BA_DEF_DEF_ "SignalOnly" 7;
BA_DEF_DEF_ "NodeOnly" "node";
BA_ "Int" BO_ 1 1e1;
BA_ "Hex" BO_ 1 255;
BA_ "Float" BO_ 1 -1;
BA_ "String" BO_ 1 "a \\"quoted\\" word";
BA_ "Enum" BO_ 1 2;
BA_ "NoDefaultEnum" BO_ 1 "Second";
BA_ "Int" BO_ 2 "many";
BA_ "Undefined" BO_ 2 3;
BA_ "NodeOnly" BU_ B "bee";
"""

DEFAULTS = {
    "Int": 10,
    "Hex": 16,
    "Float": 0.5,
    "String": "text",
    "Enum": "One",
    "NoDefaultInt": 5,
    "NoDefaultEnum": "First",
    "NoDefaultString": "",
}


@pytest.mark.parametrize(
    ("expression", "expected"),
    [
        ("db.message('M').attributes",
         DEFAULTS | {"Int": 10, "Hex": 255, "Float": -1.0, "String": 'a "quoted" word', "Enum": "Two",
                     "NoDefaultEnum": "Second"}),
        # A value that does not fit its type stays the text; one without a definition too.
        ("db.message('N').attributes", DEFAULTS | {"Int": "many", "Undefined": "3"}),
        ("[type(v) for v in db.message('M').attributes.values()]", [int, int, float, str, str, int, str, str]),
        ("db.message('M').signal('S').attributes", {"SignalOnly": 7}),
        ("[n.attributes for n in db.nodes]", [{"NodeOnly": "node"}, {"NodeOnly": "bee"}]),
        ("db.attributes", {}),
        ("db.message('M').cycle_time", None),
        ("db.attribute_definitions['Enum'].choices", ["Zero", "One", "Two"]),
        ("(db.attribute_definitions['Float'].minimum, db.attribute_definitions['Float'].maximum)", (-1.5, 1.5)),
        ("(db.attribute_definitions['Hex'].minimum, db.attribute_definitions['Hex'].maximum)", (0, 255)),
        ("db.attribute_definitions['NodeOnly'].object_kind", "node"),
        ("db.attribute_definitions['String'].default", "text"),
    ],
)
def test_typed_attributes(expression: str, expected: Any) -> None:
    db = busdb.load_string(ATTRIBUTES_DBC, format="dbc")
    assert db.diagnostics == []
    assert eval(expression, {"db": db}) == expected


@pytest.mark.parametrize(
    ("definition", "value", "expected"),
    [
        ('BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535; BA_DEF_DEF_ "GenMsgCycleTime" 100;', None, 100),
        ('BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535; BA_DEF_DEF_ "GenMsgCycleTime" 100;', "0", None),
        ('BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535; BA_DEF_DEF_ "GenMsgCycleTime" 0;', None, None),
        ('BA_DEF_ BO_ "GenMsgCycleTime" FLOAT 0 65535;', "12.0", 12),
        ("", None, None),
    ],
)
def test_cycle_time(definition: str, value: str | None, expected: int | None) -> None:
    text = f"BU_: A\nBO_ 1 M: 8 A\n{definition}\n"
    if value is not None:
        text += f'BA_ "GenMsgCycleTime" BO_ 1 {value};\n'
    assert busdb.load_string(text, format="dbc").message(1).cycle_time == expected
