// The parser frame: the fixture file, the top-level loop and its recovery,
// the header statements VERSION, NS_, BS_ and BU_, number conversions,
// diagnostics, the trace, and bad input.
#include "dbc/parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/tests/files.h"
#include "dbc/tests/dump.h"

namespace dbc {
namespace {

using test::Case;
using test::expectCases;
using test::parseAndDescribe;

// TF_SOURCE_DIR must be defined at build time; the fixture path is built from it.
const std::string kFixture = std::string(TF_SOURCE_DIR) + "/dbc/tests/data/vehicle.dbc";

// Binary mode keeps every byte, carriage returns included. A path that cannot be opened gives an
// empty string, since the stream's state is not checked.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard output while the parser runs, with the trace on.
std::string traceOf(const std::string& text) {
    DbcParser parser("", text);
    parser.set_trace(true);
    std::ostringstream captured;
    // cout's buffer is swapped for the string stream only around parse, so everything written
    // through std::cout in between, trace lines included, ends up in the result.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    parser.parse();
    std::cout.rdbuf(old);
    return captured.str();
}

// With empty text and a non-empty name the parser reads the named file, and that name is kept in
// the result. In the expected dump, VAL_ descriptions appear as value tables named by message id
// and signal, as in "2566844926 GearSelected".
TEST(DbcParser, VehicleFixtureParsesIntoItsRecords) {
    DbcParser parser(kFixture, "");
    const DbcFile file = parser.parse();
    EXPECT_TRUE(parser.get_diagnostics().empty());
    EXPECT_EQ(file.filename, kFixture);
    EXPECT_EQ(file.baudrate, 500000u);
    EXPECT_EQ(test::describe(file),
              R"(VERSION "1.4.2"
NS_ NS_DESC_ CM_ BA_DEF_ BA_ VAL_ CAT_DEF_ CAT_ FILTER BA_DEF_DEF_ EV_DATA_ ENVVAR_DATA_ SGTYPE_ SGTYPE_VAL_ BA_DEF_SGTYPE_ BA_SGTYPE_ SIG_TYPE_REF_ VAL_TABLE_ SIG_GROUP_ SIG_VALTYPE_ SIGTYPE_VALTYPE_ BO_TX_BU_ BA_DEF_REL_ BA_REL_ BA_DEF_DEF_REL_ BU_SG_REL_ BU_EV_REL_ BU_BO_REL_ SG_MUL_VAL_
BS_ 500000 : 12,34
BU_ Engine Gearbox Dashboard Gateway
VAL_TABLE_ "GearTable" 0 "Park" 1 "Reverse" 2 "Neutral" 3 "Drive"
VAL_TABLE_ "OnOff" 0 "Off" 1 "On"
VAL_TABLE_ "2566844926 GearSelected" 0 "Park" 1 "Reverse" 2 "Neutral" 3 "Drive"
VAL_TABLE_ "EngineTestMode" 0 "Off" 1 "On"
BO_ 100 EngineData: 8 Engine
  SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Dashboard,Gateway
  SG_ CoolantTemp : 16|8@1+ (1,-40) [-40|215] "degC" Dashboard
  SG_ ThrottlePosition : 24|8@1+ (0.4,0) [0|100] "%" Gearbox
BO_ 2566844926 GearboxStatus: 8 Gearbox
  SG_ GearSelected : 7|4@0+ (1,0) [0|15] "" Dashboard,Engine
  SG_ OilPressure : 15|16@0- (0.01,0) [-327.68|327.67] "bar" Vector__XXX
BO_ 512 Diagnostics: 8 Gateway
  SG_ Service M : 0|8@1+ (1,0) [0|255] "" Dashboard
  SG_ ErrorCode m0 : 8|16@1+ (1,0) [0|65535] "" Dashboard
  SG_ SubService m1M : 8|8@1+ (1,0) [0|255] "" Dashboard
  SG_ SensorValue m3 : 16|8@1- (1,0) [-128|127] "" Dashboard
  SG_ Counter m2 : 8|4@1+ (1,0) [0|15] "" Dashboard
BO_ 768 VehicleDynamics: 8 Gateway
  SG_ VehicleSpeed : 0|32@1- (1,0) [0|300] "km/h" Dashboard,Engine,Gearbox
  SG_ YawRate : 32|16@1- (0.01,0) [-327.68|327.67] "deg/s" Dashboard
CM_ Generic 0 "" "Demo vehicle network: engine, gearbox, dashboard and gateway."
CM_ Node 0 "Engine" "Engine control unit"
CM_ Message 100 "" "Cyclic engine status"
CM_ Signal 100 "EngineSpeed" "Crankshaft speed,
measured at the flywheel"
CM_ EnvVar 0 "EngineTestMode" "Set by the test bench"
BA_DEF_ Message "GenMsgCycleTime" INT 0 65535 {} default "100"
BA_DEF_ Signal "GenSigStartValue" FLOAT -1e+09 1e+09 {} default "0"
BA_DEF_ Node "NodeLayerModules" STRING 0 0 {} default ""
BA_DEF_ None "BusType" STRING 0 0 {} default "CAN"
BA_DEF_ Message "VFrameFormat" ENUM 0 0 {"StandardCAN","ExtendedCAN","reserved"} default "StandardCAN"
BA_DEF_ EnvVar "TestPriority" HEX 0 255 {} default "0"
BA_DEF_ NodeSignalRel "GenSigTimeoutTime" INT 0 65535 {} default "0"
BA_DEF_ NodeEvRel "EvAccess" ENUM 0 0 {"Read","Write"} default "Read"
BA_DEF_ NodeBoRel "GenMsgTimeout" INT 0 10000 {} default "1000"
BA_ None "BusType" "" 0 "" = "CAN"
BA_ Node "NodeLayerModules" "Engine" 0 "" = "CANoeILNLVector.dll"
BA_ Message "GenMsgCycleTime" "" 100 "" = "10"
BA_ Message "VFrameFormat" "" 2566844926 "" = "1"
BA_ Signal "GenSigStartValue" "" 100 "CoolantTemp" = "40"
BA_ EnvVar "TestPriority" "EngineTestMode" 0 "" = "3"
BA_ NodeSignalRel "GenSigTimeoutTime" "Dashboard" 100 "EngineSpeed" = "500"
BA_ NodeEvRel "EvAccess" "Gateway" 0 "EngineTestMode" = "1"
BA_ NodeBoRel "GenMsgTimeout" "Dashboard" 768 "" = "250"
EV_ EngineTestMode: 0 [0|1] "" 0 1 Engine,Gateway
EV_ AmbientTemperature: 1 [-40.5|85] "degC" 20.5 2 Dashboard
SIG_GROUP_ 100 EngineGroup 1 : EngineSpeed CoolantTemp
SIG_VALTYPE_ 768 VehicleSpeed : 1
BO_TX_BU_ 768 : Gateway,Engine
)");
}

// The name argument is kept as filename even when the text is given. Parsing the file's bytes as
// text must give the same dump as reading the file.
TEST(DbcParser, FixtureGivenAsTextParsesTheSame) {
    DbcParser fromFile(kFixture, "");
    DbcParser fromText("other.dbc", readFile(kFixture));
    const DbcFile text = fromText.parse();
    EXPECT_EQ(text.filename, "other.dbc");
    EXPECT_EQ(test::describe(text), test::describe(fromFile.parse()));
}

// A UTF-8 name beyond ASCII opens on every system and names the diagnostics.
TEST(DbcParser, ReadsAFileNamedBeyondAscii) {
    // Appending "BO_" makes the parse end in an error, so there is a diagnostic whose file name
    // can be compared with the path. The file is removed right after parsing, and the text parse
    // then gives the dump to compare.
    const std::string path = common::test::nonAsciiPath(".dbc");
    common::test::writeFile(path, readFile(kFixture) + "BO_");
    DbcParser fromFile(path, "");
    const DbcFile file = fromFile.parse();
    common::test::removeFile(path);
    DbcParser fromText(path, readFile(kFixture) + "BO_");
    EXPECT_EQ(file.filename, path);
    EXPECT_EQ(test::describe(file), test::describe(fromText.parse()));
    ASSERT_FALSE(fromFile.get_diagnostics().empty());
    EXPECT_EQ(fromFile.get_diagnostics()[0].file.str(), path);
}

TEST(DbcParser, MissingFileThrows) {
    try {
        // The constructor itself opens the file and throws runtime_error when it cannot; FAIL is
        // reached only if no exception came.
        DbcParser parser("no/such/file.dbc", "");
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open file no/such/file.dbc");
    }
}

TEST(DbcParser, EmptyInput) {
    // An empty name with empty text opens no file, and gives an empty dump with no diagnostics.
    DbcParser parser("", "");
    const DbcFile file = parser.parse();
    EXPECT_EQ(file.filename, "");
    EXPECT_EQ(test::describe(file), "");
    EXPECT_TRUE(parser.get_diagnostics().empty());
}

TEST(DbcParser, DiagnosticsCarryTheGivenNameAndTheCurrentTokensPosition) {
    // The text is given, so the named file is never opened.
    DbcParser parser("missing/net.dbc", "VERSION\n  12");
    parser.parse();
    const auto& diagnostics = parser.get_diagnostics();
    ASSERT_EQ(diagnostics.size(), 2u);
    for (const Diagnostic& d : diagnostics) {
        EXPECT_EQ(d.severity, Diagnostic::Severity::Error);
        EXPECT_EQ(d.file, "missing/net.dbc");
        EXPECT_EQ(d.line, 2u);
        EXPECT_EQ(d.column, 3u);
    }
    EXPECT_EQ(diagnostics[0].message, "Expected version string after VERSION");
    EXPECT_EQ(diagnostics[1].message, "Unexpected token at top-level: 12");
}

// An empty VERSION string is not dumped, and a later VERSION replaces an earlier one. BU_
// statements append and keep duplicates. A missing ':' or ',' in BS_ is reported and reading goes
// on. The btr values are signed, so -1 stays -1, while 4294967298 keeps its low 32 bits as 2.
TEST(DbcParser, HeaderStatements) {
    expectCases({
        {R"(VERSION "")", ""},
        {R"(VERSION "1.0" VERSION "2.0")", "VERSION \"2.0\"\n"},
        {"VERSION 12",
         "error 1:9 Expected version string after VERSION\n"
         "error 1:9 Unexpected token at top-level: 12\n"},
        {"VERSION", "error 1:8 Expected version string after VERSION\n"},
        {"NS_ :\nBS_:", ""},
        {"NS_ : CM_ BA_DEF_ FILTER BU_SG_REL_ SG_\nBU_: A", "NS_ CM_ BA_DEF_ FILTER BU_SG_REL_ SG_\nBU_ A\n"},
        {"NS_ : A\nBO_ 1 M: 8 N", "NS_ A\nBO_ 1 M: 8 N\n"},
        {"NS_ CM_", "NS_ CM_\nerror 1:5 Expected ':' after NS_ (got 'CM_')\n"},
        {"NS_ : A 1", "NS_ A\nerror 1:9 Unexpected token at top-level: 1\n"},
        {"BS_: 500000 : 1, 2", "BS_ 500000 : 1,2\n"},
        {"BS_:", ""},
        {"BS_ 500000",
         "BS_ 500000 : 0,0\n"
         "error 1:5 Expected ':' after BS_ (got '500000')\n"
         "error 1:11 Expected ':' after baudrate (got '<EOF>')\n"
         "error 1:11 Expected ',' after btr1 (got '<EOF>')\n"},
        {"BS_: 500 1, 2", "BS_ 500 : 1,2\nerror 1:10 Expected ':' after baudrate (got '1')\n"},
        {"BS_: 500 : 1 2", "BS_ 500 : 1,2\nerror 1:14 Expected ',' after btr1 (got '2')\n"},
        {"BS_: 500 : , ;", "BS_ 500 : 0,0\n"},
        // 32-bit fields keep the low 32 bits of the 64-bit conversion.
        {"BS_: 4294967297 : -1, 4294967298", "BS_ 1 : -1,2\n"},
        {"BU_: ECU1 ECU2 ECU3\nVAL_TABLE_ T ;", "BU_ ECU1 ECU2 ECU3\nVAL_TABLE_ \"T\"\n"},
        {"BU_: A\nBU_: A B", "BU_ A A B\n"},
        {"BU_ A", "BU_ A\nerror 1:5 Expected ':' after BU_ (got 'A')\n"},
        {"BU_: A, B", "BU_ A\nerror 1:7 Unexpected token at top-level: ,\n"},
    });
}

// After an unexpected token, the top level reports it once and drops tokens until a keyword it
// restarts on; here these are VERSION, BU_, BO_ or CM_. A lone ';' is dropped without a report.
TEST(DbcParser, TopLevelSkipsToTheNextResynchronisationKeyword) {
    expectCases({
        {";; ;", ""},
        {"SG_ X : 0|8@1+ (1,0) [0|0] \"\" A\nBA_REL_ \"R\" BU_SG_REL_ A SG_ 1 S 2;\nBU_: N",
         "BU_ N\nerror 1:1 Unexpected token at top-level: SG_\n"},
        // Statements the skip does not stop at are lost with it.
        {"X BA_DEF_REL_ \"R\" INT 0 1; BA_DEF_DEF_REL_ \"R\" 1; SG_MUL_VAL_ 1 S M 1-1; BA_REL_ \"R\" 1; CM_ \"c\";",
         "CM_ Generic 0 \"\" \"c\"\nerror 1:1 Unexpected token at top-level: X\n"},
        {"ENVVAR_DATA_ Var1: 8;\nCM_ \"c\";",
         "CM_ Generic 0 \"\" \"c\"\nerror 1:1 Unexpected token at top-level: ENVVAR_DATA_\n"},
        {"CAT_DEF_ 1 Name 0;\nBO_ 100 M: 8 ECU1",
         "BO_ 100 M: 8 ECU1\nerror 1:1 Unexpected token at top-level: CAT_DEF_\n"},
        // The skip stops inside the statement it skips.
        {"CAT_ 1 BU_ ECU1;",
         "BU_ ECU1\n"
         "error 1:1 Unexpected token at top-level: CAT_\n"
         "error 1:12 Expected ':' after BU_ (got 'ECU1')\n"},
        {"1.5 \"s\" = ] INT\n", "error 1:1 Unexpected token at top-level: 1.5\n"},
        // The byte order mark is three unknown bytes; the first is reported
        // unchanged and the other two are skipped with it.
        {"\xEF\xBB\xBFVERSION \"1\"", "VERSION \"1\"\nerror 1:1 Unexpected token at top-level: \xEF\n"},
    });
}

TEST(DbcParser, EveryWordWithoutAStatementIsReportedOnce) {
    // Each word is reported exactly once, at 1:1. The "1 2 ;" after it is dropped with no further
    // reports, until BU_ on the next line restarts parsing.
    for (const char* word : {"SG_", "ENVVAR_DATA_", "CAT_DEF_", "CAT_", "SGTYPE_", "INT", "HEX", "FLOAT", "STRING",
                             "ENUM", "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_", "FILTER", "x", "7", ":", "@", "("}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(parseAndDescribe(std::string(word) + " 1 2 ;\nBU_: N"),
                  "BU_ N\nerror 1:1 Unexpected token at top-level: " + std::string(word) + "\n");
    }
}

// Integer fields take a 64-bit unsigned conversion and keep its low 32 bits: -4294967295 wraps to
// 2^64 minus 4294967295, whose low 32 bits are 1. BS_ timing values use a signed 64-bit
// conversion, so 9223372036854775808 is out of range, while 2147483648 keeps its low 32 bits as
// -2147483648. A float that overflows or underflows gives 0 with a report, and "1e5.5" converts
// only its 1e5 prefix, without a report.
TEST(DbcParser, NumbersOutOfRangeAreReportedAndGiveZero) {
    expectCases({
        {"BO_ 99999999999999999999 M: 8 A",
         "BO_ 0 M: 8 A\nerror 1:5 Numeric value out of range or invalid: 99999999999999999999\n"},
        // strtoull wraps a negative number around; the field keeps the low 32 bits.
        {"BO_ -1 M: 8 A", "BO_ 4294967295 M: 8 A\n"},
        {"BO_ 4294967396 M: -4294967295 A", "BO_ 100 M: 1 A\n"},
        {"BS_: 1 : 9223372036854775808, -9223372036854775809",
         "BS_ 1 : 0,0\n"
         "error 1:10 Numeric value out of range or invalid: 9223372036854775808\n"
         "error 1:31 Numeric value out of range or invalid: -9223372036854775809\n"},
        {"BS_: 1 : -9223372036854775808, 2147483648", "BS_ 1 : 0,-2147483648\n"},
        {"VAL_TABLE_ T 1e999 \"big\" 1e-400 \"tiny\" 1e5.5 \"x\" 5. \"y\" ;",
         "VAL_TABLE_ \"T\" 0 \"big\" 0 \"tiny\" 1e+05 \"x\" 5 \"y\"\n"
         "error 1:14 Numeric value out of range or invalid: 1e999\n"
         "error 1:26 Numeric value out of range or invalid: 1e-400\n"},
    });
}

TEST(DbcParser, LexerReportsComeAfterTheParsersOwnAndOnlyFromParse) {
    DbcParser parser("t.dbc", "\"abc\nBU_: A");
    // The constructor read the unterminated string already.
    EXPECT_TRUE(parser.get_diagnostics().empty());
    const DbcFile file = parser.parse();
    // The unterminated string is one token holding the rest of the input, so the top-level report
    // quotes abc, the line feed and BU_: A, and no BU_ statement is read.
    EXPECT_TRUE(file.nodes.empty());
    ASSERT_EQ(parser.get_diagnostics().size(), 2u);
    EXPECT_EQ(test::describe(parser.get_diagnostics()[0]), "error 1:1 Unexpected token at top-level: abc\nBU_: A");
    EXPECT_EQ(test::describe(parser.get_diagnostics()[1]), "error 1:1 Unterminated string literal");
}

TEST(DbcParser, SecondParseStartsWhereTheFirstStopped) {
    // The first parse leaves four reports: the VERSION error, the top-level report of 1, the
    // missing ';' after the comment, and the lexer's unterminated string. A second parse finds the
    // input already at its end, so it writes no trace, returns no records and starts its report
    // list afresh.
    DbcParser parser("t.dbc", "VERSION 1\nBU_: A\nCM_ \"open");
    const DbcFile first = parser.parse();
    EXPECT_EQ(test::describe(first), "BU_ A\nCM_ Generic 0 \"\" \"open\"\n");
    EXPECT_EQ(parser.get_diagnostics().size(), 4u);

    parser.set_trace(true);
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    const DbcFile second = parser.parse();
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "");
    EXPECT_EQ(second.filename, "t.dbc");
    EXPECT_EQ(test::describe(second), "");
    // Only the lexer's report, appended again.
    ASSERT_EQ(parser.get_diagnostics().size(), 1u);
    EXPECT_EQ(test::describe(parser.get_diagnostics()[0]), "error 3:5 Unterminated string literal");
}

// Each rule writes an ENTER and an EXIT line with the current token, indented two spaces per
// nesting level, and EXIT shows the token after the rule. A token with no rule, like ';' or X,
// gets only its Top-level line, and the ';' after the signal is not consumed by the message rule.
TEST(DbcParser, TraceShowsEveryRuleAndTopLevelStep) {
    const std::string text =
        "VERSION \"1\"\n"
        "BO_ 1 M: 8 A\n"
        " SG_ S : 0|8@1+ (1,0) [0|1] \"\" B\n"
        ";\n"
        "X BU_: N\n";
    EXPECT_EQ(traceOf(text),
              "[TRACE] Top-level: VERSION at 1:1 ('VERSION')\n"
              "[TRACE] ENTER parseVersion at 1:1 ('VERSION')\n"
              "[TRACE] EXIT at 2:1 ('BO_')\n"
              "[TRACE] Top-level: BO_ at 2:1 ('BO_')\n"
              "[TRACE] ENTER parseMessage at 2:1 ('BO_')\n"
              "  [TRACE] ENTER parseSignal at 3:2 ('SG_')\n"
              "  [TRACE] EXIT at 4:1 (';')\n"
              "[TRACE] EXIT at 4:1 (';')\n"
              "[TRACE] Top-level: ; at 4:1 (';')\n"
              "[TRACE] Top-level: X at 5:1 ('X')\n"
              "[TRACE] Top-level: BU_ at 5:3 ('BU_')\n"
              "[TRACE] ENTER parseNodes at 5:3 ('BU_')\n"
              "[TRACE] EXIT at 6:1 ('<EOF>')\n");
}

// Fourteen characters is the length of "[TRACE] ENTER ", so the rule name runs from there to the
// next space. Only unindented lines match, which holds because each statement here is a single
// top-level rule. Both default forms enter parseAttributeDefault.
TEST(DbcParser, TraceNamesEveryRule) {
    const std::string text =
        "NS_ : BS_: BU_: VAL_TABLE_ T ; SIG_VALTYPE_ 1 S : 1; BO_TX_BU_ 1 : A; SG_MUL_VAL_ 1 S M 1-1; VAL_ V ; "
        "CM_ \"c\"; BA_DEF_ \"a\" INT; BA_DEF_REL_ \"r\" INT; BA_DEF_DEF_ \"a\" 1; BA_DEF_DEF_REL_ \"r\" 1; "
        "BA_ \"a\" 1; BA_REL_ \"r\" 1; EV_ V: 0 [0|1] \"\" 0 1 A B; SIG_GROUP_ 1 G 1 : S;";
    std::string enters;
    std::istringstream lines(traceOf(text));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[TRACE] ENTER ", 0) == 0) enters += line.substr(14, line.find(' ', 14) - 14) + " ";
    }
    EXPECT_EQ(enters,
              "parseNewSymbols parseBitTiming parseNodes parseValueTable parseSignalExtendedValueType "
              "parseMessageTransmitter parseSignalMultiplexValue parseObjectValueTable parseComment "
              "parseAttributeDefinition parseRelationAttributeDefinition parseAttributeDefault parseAttributeDefault "
              "parseAttributeValue parseRelationAttributeValue parseEnvironmentVariable parseSignalGroup ");
}

// With the trace left off, neither the rules nor the error at X write anything to standard output.
TEST(DbcParser, TraceOffWritesNothing) {
    DbcParser parser("", "BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" B\nX");
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    parser.parse();
    std::cout.rdbuf(old);
    EXPECT_EQ(captured.str(), "");
}

// Bad input never crashes, never hangs and still returns a file; every
// report points into the text.
TEST(DbcParser, BadInputIsReportedNeverFatal) {
    // The inputs are every proper prefix of the fixture, which cuts tokens and statements at each
    // byte, plus 200 random strings of 300 bytes. A few extreme cases follow: a huge exponent and
    // a 5000-digit number in an open string, an unclosed string and comment, and long runs of one
    // byte.
    std::vector<std::string> inputs;
    const std::string fixture = readFile(kFixture);
    for (std::size_t size = 0; size < fixture.size(); ++size) inputs.push_back(fixture.substr(0, size));
    std::uint32_t seed = 12345;
    for (int n = 0; n < 200; ++n) {
        std::string garbage;
        for (int i = 0; i < 300; ++i) {
            // The fixed seed gives the same strings on every run. The top byte is used because the
            // low bits of this kind of generator repeat with short periods.
            seed = seed * 1664525u + 1013904223u;
            garbage += static_cast<char>(seed >> 24);
        }
        inputs.push_back(garbage);
    }
    inputs.push_back("BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1e999999999999999999,-1e-999999999999999) [" +
                     std::string(5000, '9') + "|1] \"unit");
    inputs.push_back("CM_ \"never closed;\nBU_: A /* and a comment never closed\n");
    inputs.push_back("BA_DEF_ ENUM \"a\",,,,,,");
    inputs.push_back(std::string(10000, ','));
    inputs.push_back(std::string(10000, 'M'));
    inputs.push_back(std::string("\0\0\0BU_:\0", 8));

    for (const std::string& input : inputs) {
        DbcParser parser("", input);
        parser.parse();
        // Lines are one plus the count of line feeds. A column may be one past the last byte,
        // where EndOfFile sits, and the input size is a loose upper bound for that column.
        std::uint64_t lines = 1;
        for (char c : input) lines += c == '\n';
        for (const Diagnostic& d : parser.get_diagnostics()) {
            EXPECT_GE(d.line, 1u);
            EXPECT_LE(d.line, lines);
            EXPECT_GE(d.column, 1u);
            EXPECT_LE(d.column, input.size() + 1);
        }
    }
}

}  // namespace
}  // namespace dbc
