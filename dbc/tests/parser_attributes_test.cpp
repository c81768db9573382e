// BA_DEF_, BA_DEF_REL_, BA_DEF_DEF_, BA_DEF_DEF_REL_, BA_ and BA_REL_.
#include <gtest/gtest.h>

#include "dbc/tests/dump.h"

namespace dbc {
namespace {

using test::expectCases;

// The dump line reads "BA_DEF_ kind name type min max {enum values} default", and BA_DEF_REL_ is
// written as BA_DEF_ too. BO_, SG_, BU_ and EV_ give Message, Signal, Node and EnvVar, the three
// relation words give their Rel kinds, and no object word gives None. Absent numbers are 0, a
// single number fills only min, empty enum entries are dropped, and floats are reprinted, so 2e3
// shows as 2000. A failed statement still leaves its record, and the failing token is reported
// again by the top level.
TEST(DbcAttributes, Definitions) {
    expectCases({
        {"BA_DEF_ BO_ \"Period\" INT 0 65535;", "BA_DEF_ Message \"Period\" INT 0 65535 {} default \"\"\n"},
        {"BA_DEF_ \"Kind\" STRING ;", "BA_DEF_ None \"Kind\" STRING 0 0 {} default \"\"\n"},
        {"BA_DEF_ SG_ \"SigType\" ENUM \"A\",\"B\",\"C\";",
         "BA_DEF_ Signal \"SigType\" ENUM 0 0 {\"A\",\"B\",\"C\"} default \"\"\n"},
        {"BA_DEF_ BU_ \"X\" INT 5;", "BA_DEF_ Node \"X\" INT 5 0 {} default \"\"\n"},
        {"BA_DEF_ EV_ \"X\" FLOAT -1.5 2e3;", "BA_DEF_ EnvVar \"X\" FLOAT -1.5 2000 {} default \"\"\n"},
        {"BA_DEF_ BO_ \"X\" HEX;", "BA_DEF_ Message \"X\" HEX 0 0 {} default \"\"\n"},
        {"BA_DEF_ SG_ \"E\" ENUM \"A\",,\"B\",;", "BA_DEF_ Signal \"E\" ENUM 0 0 {\"A\",\"B\"} default \"\"\n"},
        {"BA_DEF_ \"E\" ENUM;", "BA_DEF_ None \"E\" ENUM 0 0 {} default \"\"\n"},
        {"BA_DEF_ ;", "BA_DEF_ None \"\"  0 0 {} default \"\"\n"},
        {"BA_DEF_REL_ BU_SG_REL_ \"RelAttr\" HEX 0 255;",
         "BA_DEF_ NodeSignalRel \"RelAttr\" HEX 0 255 {} default \"\"\n"},
        {"BA_DEF_REL_ BU_EV_REL_ \"R\" STRING;", "BA_DEF_ NodeEvRel \"R\" STRING 0 0 {} default \"\"\n"},
        {"BA_DEF_REL_ BU_BO_REL_ \"R\" ENUM \"x\";", "BA_DEF_ NodeBoRel \"R\" ENUM 0 0 {\"x\"} default \"\"\n"},
        {"BA_DEF_REL_ \"R\" INT 1 2;", "BA_DEF_ None \"R\" INT 1 2 {} default \"\"\n"},
        // A misspelt type word is an identifier and fails the ';' check.
        {"BA_DEF_ \"X\" INTEGER 0 1;",
         "BA_DEF_ None \"X\"  0 0 {} default \"\"\n"
         "error 1:13 Expected ';' after BA_DEF_ (got 'INTEGER')\n"
         "error 1:13 Unexpected token at top-level: INTEGER\n"},
        // Each statement knows only its own object kinds.
        {"BA_DEF_ BU_SG_REL_ \"X\" INT;",
         "BA_DEF_ None \"\"  0 0 {} default \"\"\n"
         "error 1:9 Expected ';' after BA_DEF_ (got 'BU_SG_REL_')\n"
         "error 1:9 Unexpected token at top-level: BU_SG_REL_\n"},
        {"BA_DEF_REL_ \"X\" INT 0 1",
         "BA_DEF_ None \"X\" INT 0 1 {} default \"\"\n"
         "error 1:24 Expected ';' after BA_DEF_REL_ (got '<EOF>')\n"},
    });
}

// A default is stored only into a definition that already exists, matched by exact, case-sensitive
// name, and only into the first of several with that name. Its text is kept as written, so 1e3
// stays "1e3", while a definition's range is reprinted. A missing ';' after the value still leaves
// the default set.
TEST(DbcAttributes, DefaultsFillTheFirstDefinitionOfThatName) {
    expectCases({
        {"BA_DEF_ BO_ \"Period\" INT 0 65535;\nBA_DEF_DEF_ \"Period\" 100;",
         "BA_DEF_ Message \"Period\" INT 0 65535 {} default \"100\"\n"},
        {"BA_DEF_DEF_ \"Period\" 100;\nBA_DEF_ BO_ \"Period\" INT 0 65535;",
         "BA_DEF_ Message \"Period\" INT 0 65535 {} default \"\"\n"},
        {"BA_DEF_ \"Kind\" STRING;\nBA_DEF_DEF_ \"Kind\" \"CAN\";",
         "BA_DEF_ None \"Kind\" STRING 0 0 {} default \"CAN\"\n"},
        {"BA_DEF_ \"P\" INT; BA_DEF_ \"P\" FLOAT; BA_DEF_DEF_ \"P\" -1;",
         "BA_DEF_ None \"P\" INT 0 0 {} default \"-1\"\nBA_DEF_ None \"P\" FLOAT 0 0 {} default \"\"\n"},
        // Either default statement fills either kind of definition.
        {"BA_DEF_ \"P\" FLOAT; BA_DEF_REL_ BU_BO_REL_ \"R\" FLOAT; BA_DEF_DEF_REL_ \"P\" 0.5; BA_DEF_DEF_ \"R\" 1e3;",
         "BA_DEF_ None \"P\" FLOAT 0 0 {} default \"0.5\"\nBA_DEF_ NodeBoRel \"R\" FLOAT 0 0 {} default \"1e3\"\n"},
        {"BA_DEF_ \"p\" INT; BA_DEF_DEF_ \"P\" 1;", "BA_DEF_ None \"p\" INT 0 0 {} default \"\"\n"},
        {"BA_DEF_ \"P\" INT; BA_DEF_DEF_ \"P\" 1",
         "BA_DEF_ None \"P\" INT 0 0 {} default \"1\"\n"
         "error 1:35 Expected ';' after attribute default (got '<EOF>')\n"},
        {"BA_DEF_DEF_ \"P\" X;",
         "error 1:17 Expected ';' after attribute default (got 'X')\n"
         "error 1:17 Unexpected token at top-level: X\n"},
    });
}

// The dump line reads "BA_ kind name node id signal = value". The value keeps its source text,
// escaped quote included, and a value that cannot be read is left empty. The message id keeps its
// low 32 bits: 4294967396 minus 2^32 gives 100.
TEST(DbcAttributes, Values) {
    expectCases({
        {"BA_ \"Period\" BO_ 100 50;", "BA_ Message \"Period\" \"\" 100 \"\" = \"50\"\n"},
        {"BA_ \"SigAttr\" SG_ 100 Sig 2;", "BA_ Signal \"SigAttr\" \"\" 100 \"Sig\" = \"2\"\n"},
        {"BA_ \"Kind\" \"CAN\";", "BA_ None \"Kind\" \"\" 0 \"\" = \"CAN\"\n"},
        {"BA_ \"Attr\" BO_ 100 -1.5;", "BA_ Message \"Attr\" \"\" 100 \"\" = \"-1.5\"\n"},
        {"BA_ \"A\" BU_ ECU1 1e3;", "BA_ Node \"A\" \"ECU1\" 0 \"\" = \"1e3\"\n"},
        {"BA_ \"A\" EV_ Var \"x\\\"y\";", "BA_ EnvVar \"A\" \"Var\" 0 \"\" = \"x\\\"y\"\n"},
        {"BA_ \"A\" BO_ 4294967396 1;", "BA_ Message \"A\" \"\" 100 \"\" = \"1\"\n"},
        {"BA_ ;", "BA_ None \"\" \"\" 0 \"\" = \"\"\n"},
        {"BA_ \"A\" BO_ 100 X;",
         "BA_ Message \"A\" \"\" 100 \"\" = \"\"\n"
         "error 1:17 Expected ';' after BA_ (got 'X')\n"
         "error 1:17 Unexpected token at top-level: X\n"},
    });
}

// Each relation word decides which object parts follow. BU_SG_REL_ takes a node, then SG_ with an
// id and a signal. BU_BO_REL_ takes a node and an id, with or without BO_ before it. BU_EV_REL_
// takes a node, then EV_ with a name. Absent parts stay 0 or empty. The dump lists messages before
// attribute values, so the BO_ read after the failed statement comes first.
TEST(DbcAttributes, RelationValues) {
    expectCases({
        {"BA_REL_ \"RelAttr\" BU_SG_REL_ ECU1 SG_ 100 Sig 7;",
         "BA_ NodeSignalRel \"RelAttr\" \"ECU1\" 100 \"Sig\" = \"7\"\n"},
        {"BA_REL_ \"RelAttr\" BU_BO_REL_ ECU1 BO_ 100 1;", "BA_ NodeBoRel \"RelAttr\" \"ECU1\" 100 \"\" = \"1\"\n"},
        // The message id written without BO_ before it, as many tools write it.
        {"BA_REL_ \"RelAttr\" BU_BO_REL_ ECU1 100 1;", "BA_ NodeBoRel \"RelAttr\" \"ECU1\" 100 \"\" = \"1\"\n"},
        {"BA_REL_ \"R\" BU_EV_REL_ ECU1 EV_ Var 2;", "BA_ NodeEvRel \"R\" \"ECU1\" 0 \"Var\" = \"2\"\n"},
        {"BA_REL_ \"R\" BU_SG_REL_ ECU1 7;", "BA_ NodeSignalRel \"R\" \"ECU1\" 0 \"\" = \"7\"\n"},
        {"BA_REL_ \"R\" \"v\";", "BA_ None \"R\" \"\" 0 \"\" = \"v\"\n"},
        // BO_ is no relation: the statement ends early and BO_ starts a message.
        {"BA_REL_ \"R\" BO_ 100 1;",
         "BO_ 100 : 1 \n"
         "BA_ None \"R\" \"\" 0 \"\" = \"\"\n"
         "error 1:13 Expected ';' after BA_REL_ (got 'BO_')\n"
         "error 1:21 Expected ':' after message name (got '1')\n"},
    });
}

}  // namespace
}  // namespace dbc
