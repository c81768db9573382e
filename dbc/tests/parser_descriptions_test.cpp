// VAL_TABLE_, VAL_ and CM_.
#include <gtest/gtest.h>

#include "dbc/tests/dump.h"

namespace dbc {
namespace {

using test::expectCases;

TEST(DbcDescriptions, ValueTables) {
    expectCases({
        {"VAL_TABLE_ Gear 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\" ;", "VAL_TABLE_ \"Gear\" 0 \"P\" 1 \"R\" 2 \"N\" 3 \"D\"\n"},
        {"VAL_TABLE_ Empty ;", "VAL_TABLE_ \"Empty\"\n"},
        {"VAL_TABLE_ T 1 2 \"two\" ;", "VAL_TABLE_ \"T\" 1 \"\" 2 \"two\"\n"},
        {"VAL_TABLE_ T -1 \"neg\" 1.5 \"half\" ;", "VAL_TABLE_ \"T\" -1 \"neg\" 1.5 \"half\"\n"},
        {"VAL_TABLE_ ;", "VAL_TABLE_ \"\"\n"},
        // A stray token ends the list; the rest of the statement is skipped.
        {"VAL_TABLE_ T 0 \"a\" X 1 \"b\" ;",
         "VAL_TABLE_ \"T\" 0 \"a\"\n"
         "error 1:20 Expected ';' after VAL_TABLE_ (got 'X')\n"
         "error 1:20 Unexpected token at top-level: X\n"},
        {"VAL_TABLE_ T 0 \"a\"", "VAL_TABLE_ \"T\" 0 \"a\"\nerror 1:19 Expected ';' after VAL_TABLE_ (got '<EOF>')\n"},
    });
}

TEST(DbcDescriptions, ValueDescriptionsOfSignalsAndVariables) {
    expectCases({
        {"VAL_ 100 EngineSpeed 0 \"Off\" 1 \"On\" ;", "VAL_TABLE_ \"100 EngineSpeed\" 0 \"Off\" 1 \"On\"\n"},
        {"VAL_ EnvVar1 0 \"A\" ;", "VAL_TABLE_ \"EnvVar1\" 0 \"A\"\n"},
        {"VAL_ 2566844926 Sig 1 \"x\" ;", "VAL_TABLE_ \"2566844926 Sig\" 1 \"x\"\n"},
        {"VAL_ 4294967396 Sig 1 \"x\" ;", "VAL_TABLE_ \"100 Sig\" 1 \"x\"\n"},
        {"VAL_ -1 Sig 1 \"x\" ;", "VAL_TABLE_ \"4294967295 Sig\" 1 \"x\"\n"},
        {"VAL_ 007 Sig ;", "VAL_TABLE_ \"7 Sig\"\n"},
        // Without a signal name the identifier is lost.
        {"VAL_ 100 0 \"x\" ;", "VAL_TABLE_ \"\" 0 \"x\"\n"},
        {"VAL_ 100 Sig 0 \"x\"", "VAL_TABLE_ \"100 Sig\" 0 \"x\"\nerror 1:19 Expected ';' after VAL_ (got '<EOF>')\n"},
    });
}

TEST(DbcDescriptions, Comments) {
    expectCases({
        {"CM_ \"File comment\";", "CM_ Generic 0 \"\" \"File comment\"\n"},
        {"CM_ BU_ ECU1 \"Node comment\";", "CM_ Node 0 \"ECU1\" \"Node comment\"\n"},
        {"CM_ BO_ 100 \"Message comment\";", "CM_ Message 100 \"\" \"Message comment\"\n"},
        {"CM_ SG_ 100 Sig \"Signal comment\";", "CM_ Signal 100 \"Sig\" \"Signal comment\"\n"},
        {"CM_ EV_ Var \"Variable comment\";", "CM_ EnvVar 0 \"Var\" \"Variable comment\"\n"},
        {"CM_ ;", "CM_ Generic 0 \"\" \"\"\n"},
        {"CM_ SG_ 100 \"c\";", "CM_ Signal 100 \"\" \"c\"\n"},
        {"CM_ BU_ ;", "CM_ Node 0 \"\" \"\"\n"},
        {"CM_ \"say \\\"hi\\\"\\n\";", "CM_ Generic 0 \"\" \"say \\\"hi\\\"\\n\"\n"},
        // The name of a message is not part of its comment.
        {"CM_ BO_ 100 Msg \"c\";",
         "CM_ Message 100 \"\" \"\"\n"
         "error 1:13 Expected ';' after comment (got 'Msg')\n"
         "error 1:13 Unexpected token at top-level: Msg\n"},
        // Line feeds stay in the text and count for the tokens after it.
        {"CM_ \"a\nb\"\nX",
         "CM_ Generic 0 \"\" \"a\nb\"\n"
         "error 3:1 Expected ';' after comment (got 'X')\n"
         "error 3:1 Unexpected token at top-level: X\n"},
        // An open string takes the rest of the file.
        {"CM_ \"abc\nBU_: X",
         "CM_ Generic 0 \"\" \"abc\nBU_: X\"\n"
         "error 2:7 Expected ';' after comment (got '<EOF>')\n"
         "error 1:5 Unterminated string literal\n"},
    });
}

}  // namespace
}  // namespace dbc
