// BO_ with its SG_ lines, SIG_VALTYPE_, BO_TX_BU_, SG_MUL_VAL_ and SIG_GROUP_.
#include <gtest/gtest.h>

#include "dbc/tests/dump.h"

namespace dbc {
namespace {

using test::expectCases;

// SG_ lines attach to the BO_ before them and are dumped indented by two spaces until the next
// BO_. Floats are reprinted from their values, so 1e-3 shows as 0.001 and +2.5 as 2.5. Absent
// signal parts take 0, '+', factor 1 and offset 0. A missing '@' is reported, while the number
// after it is still read as the byte order.
TEST(DbcMessages, MessagesAndSignals) {
    expectCases({
        {"BO_ 100 Msg: 8 ECU1\n"
         " SG_ A : 0|8@1+ (1,0) [0|255] \"\" ECU2\n"
         " SG_ B : 8|8@1+ (1,0) [0|255] \"\" ECU2\n"
         "BO_ 200 Next: 2 ECU2\n",
         "BO_ 100 Msg: 8 ECU1\n"
         "  SG_ A : 0|8@1+ (1,0) [0|255] \"\" ECU2\n"
         "  SG_ B : 8|8@1+ (1,0) [0|255] \"\" ECU2\n"
         "BO_ 200 Next: 2 ECU2\n"},
        {"BO_ 2566844926 Ext: 8 ECU1", "BO_ 2566844926 Ext: 8 ECU1\n"},
        {"BO_ :", "BO_ 0 : 0 \n"},
        {"BO_ 100 Msg 8 ECU1", "BO_ 100 Msg: 8 ECU1\nerror 1:13 Expected ':' after message name (got '8')\n"},
        // Negative numbers are single tokens.
        {"BO_ 1 M: 8 E\n SG_ T : 16|8@1+ (0.1,-40) [-40|215] \"degC\" D",
         "BO_ 1 M: 8 E\n  SG_ T : 16|8@1+ (0.1,-40) [-40|215] \"degC\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S : 7|12@0- (1e-3,+2.5) [.5|5.] \"a\\\"b\" D",
         "BO_ 1 M: 8 E\n  SG_ S : 7|12@0- (0.001,2.5) [0.5|5] \"a\\\"b\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ : 0|8@1+ (1,0) [0|1] \"\" D", "BO_ 1 M: 8 E\n  SG_  : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        // Every part of a signal is optional except its punctuation.
        {"BO_ 1 M: 8 E\n SG_ S : |@ ( , ) [ | ]", "BO_ 1 M: 8 E\n  SG_ S : 0|0@0+ (1,0) [0|0] \"\" \n"},
        {"BO_ 1 M: 8 E\n SG_ S : 0|8 1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n  SG_ S : 0|8@1+ (1,0) [0|1] \"\" D\nerror 2:14 Expected '@' (got '1')\n"},
    });
}

// Accepted indicators are M, m with digits, the same followed by M, and a bare m. An m whose
// number is a separate token is also accepted and dumped joined, as m3.
TEST(DbcMessages, MultiplexerIndicators) {
    expectCases({
        {"BO_ 1 M: 8 E\n SG_ S M : 0|8@1+ (1,0) [0|1] \"\" D", "BO_ 1 M: 8 E\n  SG_ S M : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S m1 : 0|8@1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n  SG_ S m1 : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S m12 : 0|8@1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n  SG_ S m12 : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S m2M : 0|8@1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n  SG_ S m2M : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S m 3 : 0|8@1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n  SG_ S m3 : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        {"BO_ 1 M: 8 E\n SG_ S m : 0|8@1+ (1,0) [0|1] \"\" D", "BO_ 1 M: 8 E\n  SG_ S m : 0|8@1+ (1,0) [0|1] \"\" D\n"},
        // Not an indicator: nothing is consumed, and no rule skips, so every
        // check of the signal fails on the same word, which finally becomes
        // a receiver.
        {"BO_ 1 M: 8 E\n SG_ S mx : 0|8@1+ (1,0) [0|1] \"\" D",
         "BO_ 1 M: 8 E\n"
         "  SG_ S : 0|0@0+ (1,0) [0|0] \"\" mx\n"
         "error 2:8 Expected ':' after signal name (got 'mx')\n"
         "error 2:8 Expected '|' (got 'mx')\n"
         "error 2:8 Expected '@' (got 'mx')\n"
         "error 2:8 Expected '(' (got 'mx')\n"
         "error 2:8 Expected ',' (got 'mx')\n"
         "error 2:8 Expected ')' (got 'mx')\n"
         "error 2:8 Expected '[' (got 'mx')\n"
         "error 2:8 Expected '|' (got 'mx')\n"
         "error 2:8 Expected ']' (got 'mx')\n"
         "error 2:11 Unexpected token at top-level: :\n"},
    });
    // None of these near misses is consumed as an indicator, so each must end up as the receiver
    // after the empty unit. This is checked as a substring of the whole dump, which is printed on
    // failure.
    for (const char* word : {"mM", "Mux", "m3MM", "M1"}) {
        SCOPED_TRACE(word);
        const std::string out = test::parseAndDescribe(std::string("BO_ 1 M: 8 E\n SG_ S ") + word + " : 0|8@1+");
        EXPECT_NE(out.find(std::string("\"\" ") + word + "\n"), std::string::npos) << out;
    }
}

// Receivers are split by commas, and empty entries and a leading or trailing comma are skipped. A
// space ends the list, and the next name is then reported at the top level.
TEST(DbcMessages, ReceiverLists) {
    expectCases({
        {"BO_ 1 M: 8 E\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1,ECU2,ECU3",
         "BO_ 1 M: 8 E\n  SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1,ECU2,ECU3\n"},
        {"BO_ 1 M: 8 E\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1 ECU2",
         "BO_ 1 M: 8 E\n  SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1\nerror 2:37 Unexpected token at top-level: ECU2\n"},
        {"BO_ 1 M: 8 E\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1,,ECU2,",
         "BO_ 1 M: 8 E\n  SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1,ECU2\n"},
        {"BO_ 1 M: 8 E\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" ,ECU1",
         "BO_ 1 M: 8 E\n  SG_ S : 0|8@1+ (1,0) [0|0] \"\" ECU1\n"},
    });
}

// Once the input ends, each remaining check reports at the end position 2:12, and the signal is
// still recorded with its defaults. The ':' and the first '|' were present, so they raise nothing.
TEST(DbcMessages, TruncatedSignalReportsAtTheEnd) {
    expectCases({
        {"BO_ 1 M: 8 E\n SG_ S : 0|",
         "BO_ 1 M: 8 E\n"
         "  SG_ S : 0|0@0+ (1,0) [0|0] \"\" \n"
         "error 2:12 Expected '@' (got '<EOF>')\n"
         "error 2:12 Expected '(' (got '<EOF>')\n"
         "error 2:12 Expected ',' (got '<EOF>')\n"
         "error 2:12 Expected ')' (got '<EOF>')\n"
         "error 2:12 Expected '[' (got '<EOF>')\n"
         "error 2:12 Expected '|' (got '<EOF>')\n"
         "error 2:12 Expected ']' (got '<EOF>')\n"},
    });
}

// A missing ':' is reported but the value after it is still read. A second transmitter without a
// comma ends BO_TX_BU_ and is passed to the top level.
TEST(DbcMessages, ValueTypesAndTransmitters) {
    expectCases({
        {"SIG_VALTYPE_ 100 Sig : 1;", "SIG_VALTYPE_ 100 Sig : 1\n"},
        {"SIG_VALTYPE_ : ;", "SIG_VALTYPE_ 0  : 0\n"},
        {"SIG_VALTYPE_ 100 Sig 2;", "SIG_VALTYPE_ 100 Sig : 2\nerror 1:22 Expected ':' after signal name (got '2')\n"},
        {"SIG_VALTYPE_ 100 Sig : 1",
         "SIG_VALTYPE_ 100 Sig : 1\nerror 1:25 Expected ';' after SIG_VALTYPE_ (got '<EOF>')\n"},
        {"BO_TX_BU_ 100 : ECU1,ECU2;", "BO_TX_BU_ 100 : ECU1,ECU2\n"},
        {"BO_TX_BU_ 100 : ;", "BO_TX_BU_ 100 : \n"},
        {"BO_TX_BU_ 100 ECU1;", "BO_TX_BU_ 100 : ECU1\nerror 1:15 Expected ':' after message id (got 'ECU1')\n"},
        {"BO_TX_BU_ 100 : ECU1 ECU2;",
         "BO_TX_BU_ 100 : ECU1\n"
         "error 1:22 Expected ';' after BO_TX_BU_ (got 'ECU2')\n"
         "error 1:22 Unexpected token at top-level: ECU2\n"},
    });
}

// No record is kept, so only diagnostics appear. A range may be written as 3-3, which lexes as 3
// and -3, or with a spaced '-'. A comma after the first range ends the statement.
TEST(DbcMessages, MultiplexValuesAreReadAndDropped) {
    expectCases({
        {"SG_MUL_VAL_ 100 Sig Mux 3-3;", ""},
        {"SG_MUL_VAL_ 100 Sig Mux 0 - 1;", ""},
        {"SG_MUL_VAL_ ;", ""},
        // Not converted, so not checked either.
        {"SG_MUL_VAL_ 99999999999999999999 Sig Mux 1-2;", ""},
        {"SG_MUL_VAL_ 100 Sig Mux 0-1, 5-6;",
         "error 1:28 Expected ';' after SG_MUL_VAL_ (got ',')\n"
         "error 1:28 Unexpected token at top-level: ,\n"},
    });
}

// The message id is optional: a leading word becomes the group name with id 0. Signals are
// separated by spaces, so a comma ends the list. Both numbers keep their low 32 bits, so
// 4294967297 gives 1.
TEST(DbcMessages, SignalGroups) {
    expectCases({
        {"SIG_GROUP_ 100 Grp 1 : SigA SigB;", "SIG_GROUP_ 100 Grp 1 : SigA SigB\n"},
        {"SIG_GROUP_ Grp 2 : A;", "SIG_GROUP_ 0 Grp 2 : A\n"},
        {"SIG_GROUP_ : ;", "SIG_GROUP_ 0  0 : \n"},
        {"SIG_GROUP_ 100 Grp 1 : SigA, SigB;",
         "SIG_GROUP_ 100 Grp 1 : SigA\n"
         "error 1:28 Expected ';' after SIG_GROUP_ (got ',')\n"
         "error 1:28 Unexpected token at top-level: ,\n"},
        {"SIG_GROUP_ 100 Grp 1 A;",
         "SIG_GROUP_ 100 Grp 1 : A\nerror 1:22 Expected ':' after signal group value (got 'A')\n"},
        {"SIG_GROUP_ 4294967297 G 4294967298 : A;", "SIG_GROUP_ 1 G 2 : A\n"},
    });
}

}  // namespace
}  // namespace dbc
