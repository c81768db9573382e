// The NCF parser as a whole: a realistic file, the file and node structure,
// the top-level stop, reports of broken structure, repeated parses, the trace
// and robustness against bad input.
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "common/tests/files.h"
#include "ncf/tests/helpers.h"

namespace ncf {
namespace {

using testutil::located;
using testutil::messages;
using testutil::NodeText;
using testutil::parseText;
using I = std::vector<std::int32_t>;

// Built from the TF_SOURCE_DIR macro, which the build has to define.
const std::string kFixture = std::string(TF_SOURCE_DIR) + "/ncf/tests/data/node.ncf";

// Copied into a std::string, so the text stays valid after the object returned by loadText is
// destroyed at the end of the statement.
std::string fixtureText() { return std::string(common::loadText(kFixture, "").bytes()); }

// Collects what is written to std::cout while it lives.
class CaptureStdout {
public:
    // out_ is declared before old_, so it is constructed before its buffer is handed to std::cout
    // in old_'s initializer.
    CaptureStdout() : old_(std::cout.rdbuf(out_.rdbuf())) {}
    // Restores std::cout's own buffer. This runs before the members are destroyed, so std::cout
    // never points at the freed buffer of out_.
    ~CaptureStdout() { std::cout.rdbuf(old_); }
    // A copy would restore std::cout a second time, possibly to a stale buffer, so copying is
    // disabled.
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::streambuf* old_;
};

// A UTF-8 name beyond ASCII opens on every system and names the diagnostics.
TEST(NcfParser, ReadsAFileNamedBeyondAscii) {
    const std::string path = common::test::nonAsciiPath(".ncf");
    // The trailing "node x" leaves a node unfinished, so the parse is sure to report something
    // that carries the file name.
    common::test::writeFile(path, fixtureText() + "node x");
    NcfParser parser(path, "");
    const NcfFile file = parser.parse();
    // The file is removed before any ASSERT can return early, so a failing check does not leave it
    // behind.
    common::test::removeFile(path);
    EXPECT_EQ(file.filename, path);
    ASSERT_EQ(file.nodes.size(), 3u);  // the fixture's two and the unfinished one
    EXPECT_EQ(file.nodes[1].name, "ClimateSlave");
    ASSERT_FALSE(parser.get_diagnostics().empty());
    // The path in each report must be the UTF-8 name unchanged.
    EXPECT_EQ(parser.get_diagnostics()[0].file.str(), path);
}

TEST(NcfParser, ReadsTheFixture) {
    NcfParser parser(kFixture, "");
    const NcfFile file = parser.parse();
    // The streamed message is evaluated only when the check fails, so at(0) is never called on an
    // empty list.
    EXPECT_TRUE(parser.get_diagnostics().empty()) << testutil::located(parser.get_diagnostics()).at(0);
    EXPECT_EQ(file.filename, kFixture);
    EXPECT_EQ(file.language_version, "2.1");
    ASSERT_EQ(file.nodes.size(), 2u);

    const NcfNodeDef& seat = file.nodes[0];
    EXPECT_EQ(seat.name, "SeatCtrl");
    const NcfGeneralDef& g = seat.general;
    EXPECT_EQ(g.protocol_version, "2.1");
    EXPECT_EQ(g.supplier_id, 0x7FFF);
    EXPECT_EQ(g.function_id, 0x12);
    EXPECT_EQ(g.variant_id, 3);
    EXPECT_EQ(g.bitrate.type, "automatic");
    EXPECT_EQ(g.bitrate.min_br, 1.0);
    EXPECT_EQ(g.bitrate.max_br, 20.0);
    EXPECT_TRUE(g.bitrate.rates.empty());
    // EXPECT_FALSE on an optional checks that the clause was absent in the fixture.
    EXPECT_FALSE(g.bitrate.fixed_rate);
    EXPECT_EQ(g.sends_wake_up_signal, true);
    EXPECT_EQ(g.volt_from, 7.0);
    EXPECT_EQ(g.volt_to, 18.0);
    EXPECT_EQ(g.temp_from, -40.0);
    EXPECT_EQ(g.temp_to, 85.5);
    EXPECT_EQ(g.conformance, "LIN2.1");

    const NcfDiagnosticDef& d = seat.diagnostic;
    EXPECT_EQ(d.nad_lhs, 1);
    EXPECT_EQ(d.nad_rhs, 5);
    EXPECT_TRUE(d.nad_list.empty());
    EXPECT_EQ(d.diagnostic_class, 2);
    EXPECT_EQ(d.p2_min, 50.0);
    // A present zero, unlike the absent optionals checked elsewhere.
    EXPECT_EQ(d.st_min, 0.0);
    EXPECT_EQ(d.n_as_timeout, 1000.0);
    EXPECT_EQ(d.n_cr_timeout, 1000.0);
    EXPECT_EQ(d.support_sids, (I{0xB0, 0xB2, 0xB7}));
    EXPECT_EQ(d.max_message_length, 4095);

    ASSERT_EQ(seat.frames.size(), 2u);
    const NcfSingleFrame& status = seat.frames[0];
    EXPECT_EQ(status.kind, "publish");
    EXPECT_EQ(status.name, "SeatStatus");
    EXPECT_EQ(status.properties.length, 4);
    EXPECT_EQ(status.properties.min_period, 10);
    EXPECT_EQ(status.properties.max_period, 100);
    EXPECT_EQ(status.properties.event_triggered_frame, "SeatEvent");
    ASSERT_EQ(status.signals.size(), 3u);
    struct Signal {
        const char* name;
        std::int32_t size, offset;
        bool isArray;
        std::int32_t scalar;
        I array;
        std::optional<std::string> encoding;
    };
    const Signal statusSignals[] = {
        {"SeatPosition", 8, 0, false, 0, {}, "PositionEnc"},
        {"SeatTemp", 8, 8, false, 0x14, {}, "TempEnc"},
        {"SeatSerial", 16, 16, true, 0, {0, 255}, std::nullopt},
    };
    const Signal commandSignals[] = {
        {"SeatTarget", 8, 0, false, 0, {}, "PositionEnc"},
        {"SeatHeat", 2, 8, false, 1, {}, std::nullopt},
    };
    // The ASSERT inside the lambda returns only from the lambda, so a wrong signal count skips
    // that frame's rows but not the rest of the test.
    const auto checkSignals = [](const NcfSingleFrame& frame, const auto& expected) {
        ASSERT_EQ(frame.signals.size(), std::size(expected));
        for (std::size_t i = 0; i < frame.signals.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            const NcfSignalDef& s = frame.signals[i];
            EXPECT_EQ(s.name, expected[i].name);
            EXPECT_EQ(s.properties.size, expected[i].size);
            EXPECT_EQ(s.properties.offset, expected[i].offset);
            EXPECT_EQ(s.properties.init_value.is_array, expected[i].isArray);
            EXPECT_EQ(s.properties.init_value.scalar, expected[i].scalar);
            // For a scalar initial value the array must be empty, and for an array the scalar
            // stays 0.
            EXPECT_EQ(s.properties.init_value.array_values, expected[i].array);
            EXPECT_EQ(s.properties.encoding_name, expected[i].encoding);
        }
    };
    checkSignals(status, statusSignals);
    const NcfSingleFrame& command = seat.frames[1];
    EXPECT_EQ(command.kind, "subscribe");
    EXPECT_EQ(command.name, "SeatCommand");
    EXPECT_EQ(command.properties.length, 2);
    EXPECT_FALSE(command.properties.min_period || command.properties.max_period ||
                 command.properties.event_triggered_frame);
    checkSignals(command, commandSignals);

    ASSERT_EQ(seat.encodings.size(), 2u);
    const NcfEncodingEntry& position = seat.encodings[0];
    EXPECT_EQ(position.name, "PositionEnc");
    ASSERT_EQ(position.values.size(), 3u);
    EXPECT_EQ(position.values[0].type, "logical");
    EXPECT_EQ(position.values[0].logical_value->signal_value, 0);
    EXPECT_EQ(position.values[0].logical_value->text_info, "home");
    EXPECT_EQ(position.values[1].logical_value->signal_value, 1);
    EXPECT_EQ(position.values[1].logical_value->text_info, "moving");
    // Asserted before the dereference below, so a missing range stops the test instead of reading
    // an empty optional.
    ASSERT_TRUE(position.values[2].physical_range);
    const NcfPhysicalRange& mm = *position.values[2].physical_range;
    EXPECT_EQ(mm.min_value, 2);
    EXPECT_EQ(mm.max_value, 254);
    EXPECT_EQ(mm.scale, 0.5);
    EXPECT_EQ(mm.offset_val, -10.0);
    EXPECT_EQ(mm.text_info, "mm");
    const NcfEncodingEntry& temp = seat.encodings[1];
    EXPECT_EQ(temp.name, "TempEnc");
    ASSERT_EQ(temp.values.size(), 4u);
    EXPECT_EQ(temp.values[0].type, "physical");
    EXPECT_EQ(temp.values[0].physical_range->min_value, 0);
    EXPECT_EQ(temp.values[0].physical_range->max_value, 250);
    EXPECT_EQ(temp.values[0].physical_range->offset_val, -40.0);
    EXPECT_EQ(temp.values[0].physical_range->text_info, "\xC2\xB0"
                                                        "C");  // ISO 8859-1 degree sign, now UTF-8
    EXPECT_EQ(temp.values[1].type, "logical");
    EXPECT_EQ(temp.values[1].logical_value->signal_value, 255);
    // A logical value without text has its text_info absent.
    EXPECT_FALSE(temp.values[1].logical_value->text_info);
    EXPECT_EQ(temp.values[2].type, "bcd");
    EXPECT_EQ(temp.values[3].type, "ascii");
    // bcd and ascii values carry neither a logical nor a physical sub-record.
    EXPECT_FALSE(temp.values[3].logical_value || temp.values[3].physical_range);

    EXPECT_EQ(seat.status.response_error, "SeatStatus");
    // The list of views is compared element by element against owned strings.
    EXPECT_EQ(seat.status.fault_state_signals, (std::vector<std::string>{"SeatPosition", "SeatTemp"}));
    EXPECT_EQ(seat.free_text, "Seat module, rev. B");

    const NcfNodeDef& climate = file.nodes[1];
    EXPECT_EQ(climate.name, "ClimateSlave");
    EXPECT_EQ(climate.general.protocol_version, "2.0");
    EXPECT_EQ(climate.general.supplier_id, 17);
    EXPECT_EQ(climate.general.function_id, 0x1E);
    EXPECT_EQ(climate.general.variant_id, 0);
    EXPECT_EQ(climate.general.bitrate.type, "select");
    EXPECT_EQ(climate.general.bitrate.rates, (std::vector<double>{9.6, 19.2}));
    EXPECT_EQ(climate.general.sends_wake_up_signal, false);
    EXPECT_FALSE(climate.general.volt_from || climate.general.temp_from || climate.general.conformance);
    EXPECT_EQ(climate.diagnostic.nad_lhs, 0x10);
    EXPECT_FALSE(climate.diagnostic.nad_rhs);
    EXPECT_EQ(climate.diagnostic.nad_list, (I{0x11, 0x12}));
    EXPECT_FALSE(climate.diagnostic.diagnostic_class || climate.diagnostic.p2_min);
    EXPECT_TRUE(climate.frames.empty());
    EXPECT_TRUE(climate.encodings.empty());
    EXPECT_EQ(climate.status.response_error, "ClimateError");
    EXPECT_TRUE(climate.status.fault_state_signals.empty());
    EXPECT_FALSE(climate.free_text);
}

TEST(NcfParser, FileThatCannotBeOpened) {
    try {
        // With empty content the parser opens the file itself and throws just as the lexer does
        // when the file cannot be opened.
        NcfParser parser("/nonexistent/n.ncf", "");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/n.ncf");
    }
}

TEST(NcfParser, ContentWinsOverTheFileName) {
    NcfParser parser("/nonexistent/n.ncf", "node_capability_file ; LIN_language_version = 2.1 ;");
    const NcfFile file = parser.parse();
    EXPECT_EQ(file.filename, "/nonexistent/n.ncf");
    // The unquoted 2.1 is reported at column 47: the first word fills columns 1 to 20, the
    // semicolon is at 22, LIN_language_version fills 24 to 43, and '=' is at 45. The parser still
    // records the token's text as the version.
    EXPECT_EQ(file.language_version, "2.1");  // the offending token's text all the same
    ASSERT_EQ(parser.get_diagnostics().size(), 1u);
    const common::Diagnostic& d = parser.get_diagnostics()[0];
    EXPECT_EQ(d.severity, common::Diagnostic::Severity::Error);
    EXPECT_EQ(d.file, "/nonexistent/n.ncf");
    EXPECT_EQ(d.line, 1u);
    EXPECT_EQ(d.column, 47u);
    EXPECT_EQ(d.message, "Expected string literal");
}

// On empty input, every part of the header is missing, and each one is reported in turn at the end
// of the input. The string-literal report is the only one without a "found" part.
const std::vector<std::string> kSixReports = {
    "Expected node_capability_file, found '<EOF>'",
    "Expected ;, found '<EOF>'",
    "Expected LIN_language_version, found '<EOF>'",
    "Expected =, found '<EOF>'",
    "Expected string literal",
    "Expected ;, found '<EOF>'",
};

TEST(NcfParser, EmptyText) {
    NcfParser parser("", "");
    const NcfFile file = parser.parse();
    EXPECT_EQ(file.filename, "");
    // The missing string is replaced by the end token's text.
    EXPECT_EQ(file.language_version, "<EOF>");
    EXPECT_TRUE(file.nodes.empty());
    EXPECT_EQ(messages(parser.get_diagnostics()), kSixReports);
    // Empty text ends at 1:1, so every report sits there.
    for (const auto& d : parser.get_diagnostics()) {
        EXPECT_EQ(d.file, "");
        EXPECT_EQ(d.line, 1u);
        EXPECT_EQ(d.column, 1u);
    }
}

TEST(NcfParser, StructureOfFileAndNodes) {
    const std::string header = "node_capability_file ;\nLIN_language_version = \"2.1\" ;\n";
    const std::string node = NodeText().block();
    const auto renamed = [&](const std::string& name) {
        std::string text = header + node;
        // Replaces the eight bytes of "node N {" with the same line under a new name.
        text.replace(text.find("node N {"), 8, "node " + name + " {");
        return text;
    };
    const auto withFreeText = [&](const std::string& block) {
        NodeText n;
        n.freeText = block;
        return n.str();
    };
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> nodeNames;
        std::vector<std::string> messages;  // "line:column message"
    };
    const Case cases[] = {
        {"header only", header, {}, {}},
        {"stray token after the header", header + "x", {}, {"3:1 Unexpected token at top level: 'x'"}},
        {"stray token between nodes", header + node + ";\n" + node, {"N"}, {"11:1 Unexpected token at top level: ';'"}},
        {"two nodes", header + node + node, {"N", "N"}, {}},
        {"keyword as node name", renamed("node"), {"node"}, {}},
        {"number as node name", renamed("5"), {"5"}, {}},
        {"free text unquoted", withFreeText("free_text { hello }"), {"N"}, {"9:13 Expected string literal"}},
        // Without the status section the node's closing brace is taken as the
        // response error, and the end of the input meets the closing checks.
        {"missing status_management",
         [] {
             NodeText n;
             n.status = "";
             return n.str();
         }(),
         {"N"},
         {"10:1 Expected status_management, found '}'", "10:1 Expected {, found '}'",
          "10:1 Expected response_error, found '}'", "10:1 Expected =, found '}'", "11:1 Expected ;, found '<EOF>'",
          "11:1 Expected }, found '<EOF>'", "11:1 Expected }, found '<EOF>'"}},
        {"missing frames",
         [] {
             NodeText n;
             n.frames = "";
             return n.str();
         }(),
         {"N"},
         {"8:1 Expected frames, found 'status_management'", "8:1 Expected {, found 'status_management'",
          "8:1 Expected }, found 'status_management'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parseText returns the file together with a copy of the reports, so each case is read
        // from a new parser.
        const auto parsed = parseText(c.text);
        std::vector<std::string> names;
        for (const auto& n : parsed.file.nodes) names.emplace_back(n.name);
        EXPECT_EQ(names, c.nodeNames);
        EXPECT_EQ(located(parsed.diagnostics), c.messages);
    }
}

TEST(NcfParser, NodeWithoutOptionalSections) {
    NodeText n;
    // The escaped quotes are in the C++ source; the NCF text holds backslash-quote pairs inside
    // the string.
    n.freeText = "free_text { \"a \\\"b\\\" c\" }";
    const auto withText = parseText(n.str());
    EXPECT_TRUE(withText.diagnostics.empty());
    EXPECT_EQ(withText.file.nodes.at(0).free_text, "a \\\"b\\\" c");  // kept raw

    const auto without = parseText(NodeText().str());
    EXPECT_TRUE(without.diagnostics.empty());
    EXPECT_TRUE(without.file.nodes.at(0).encodings.empty());
    // No free_text section leaves the optional absent, and no encoding section leaves an empty
    // list, both without any report.
    EXPECT_FALSE(without.file.nodes.at(0).free_text);
}

// One node with one of each section, so every traced rule appears once in the trace below.
const char* const kSmallFile =
    "node_capability_file ;\n"
    "LIN_language_version = \"2.1\" ;\n"
    "node N1 {\n"
    "  general {\n"
    "    LIN_protocol_version = \"2.1\" ; supplier = 1 ; function = 2 ; variant = 3 ;\n"
    "    bitrate = 19.2 kbps ;\n"
    "  }\n"
    "  diagnostic { NAD = 1 ; }\n"
    "  frames {\n"
    "    publish F { length = 1 ; signals { S { size = 8 ; } } }\n"
    "  }\n"
    "  encoding { E { bcd_value ; } }\n"
    "  status_management { response_error = S ; }\n"
    "  free_text { \"t\" }\n"
    "}\n";

TEST(NcfParser, Trace) {
    NcfParser parser("small.ncf", kSmallFile);
    parser.set_trace(true);
    // The capture starts after set_trace and before parse, so only the trace lines are collected.
    CaptureStdout capture;
    parser.parse();
    EXPECT_TRUE(parser.get_diagnostics().empty());
    // Each nesting level indents by two spaces. ENTER names the rule and the token it starts on;
    // EXIT shows the token that comes after the rule. For example, bitrate_definition starts at
    // the value 19.2 (6:15, after "bitrate =") and exits at the ';' at 6:25, before that ';' is
    // consumed.
    EXPECT_EQ(capture.text(),
              "[TRACE] ENTER ncf_file at 1:1 ('node_capability_file')\n"
              "  [TRACE] ENTER language_version at 2:1 ('LIN_language_version')\n"
              "  [TRACE] EXIT at 3:1 ('node')\n"
              "  [TRACE] ENTER node_definition at 3:1 ('node')\n"
              "    [TRACE] ENTER general_definition at 4:3 ('general')\n"
              "      [TRACE] ENTER bitrate_definition at 6:15 ('19.2')\n"
              "      [TRACE] EXIT at 6:25 (';')\n"
              "    [TRACE] EXIT at 8:3 ('diagnostic')\n"
              "    [TRACE] ENTER diagnostic_definition at 8:3 ('diagnostic')\n"
              "    [TRACE] EXIT at 9:3 ('frames')\n"
              "    [TRACE] ENTER frame_definition at 9:3 ('frames')\n"
              "      [TRACE] ENTER single_frame at 10:5 ('publish')\n"
              "        [TRACE] ENTER frame_properties at 10:17 ('length')\n"
              "        [TRACE] EXIT at 10:30 ('signals')\n"
              "        [TRACE] ENTER signal_definition at 10:30 ('signals')\n"
              "          [TRACE] ENTER signal_entry at 10:40 ('S')\n"
              "            [TRACE] ENTER signal_properties at 10:44 ('size')\n"
              "            [TRACE] EXIT at 10:55 ('}')\n"
              "          [TRACE] EXIT at 10:57 ('}')\n"
              "        [TRACE] EXIT at 10:59 ('}')\n"
              "      [TRACE] EXIT at 11:3 ('}')\n"
              "    [TRACE] EXIT at 12:3 ('encoding')\n"
              "    [TRACE] ENTER encoding_definition at 12:3 ('encoding')\n"
              "      [TRACE] ENTER encoding_entry at 12:14 ('E')\n"
              "        [TRACE] ENTER encoding_value at 12:18 ('bcd_value')\n"
              "        [TRACE] EXIT at 12:30 ('}')\n"
              "      [TRACE] EXIT at 12:32 ('}')\n"
              "    [TRACE] EXIT at 13:3 ('status_management')\n"
              "    [TRACE] ENTER status_management at 13:3 ('status_management')\n"
              "    [TRACE] EXIT at 14:3 ('free_text')\n"
              "    [TRACE] ENTER free_text at 14:3 ('free_text')\n"
              "    [TRACE] EXIT at 15:1 ('}')\n"
              "  [TRACE] EXIT at 16:1 ('<EOF>')\n"
              "[TRACE] EXIT at 16:1 ('<EOF>')\n");
}

// A clean first parse leaves the parser at the end of the input: a second one
// reports the missing header there. The trace, switched on in between, starts
// from depth 0.
TEST(NcfParser, SecondParse) {
    NcfParser parser("small.ncf", kSmallFile);
    std::string quiet;
    {
        CaptureStdout capture;
        EXPECT_EQ(parser.parse().nodes.size(), 1u);
        quiet = capture.text();
    }
    // Before set_trace(true), parse writes nothing at all.
    EXPECT_EQ(quiet, "");
    EXPECT_TRUE(parser.get_diagnostics().empty());

    parser.set_trace(true);
    CaptureStdout capture;
    const NcfFile again = parser.parse();
    EXPECT_EQ(again.language_version, "<EOF>");
    EXPECT_TRUE(again.nodes.empty());
    EXPECT_EQ(messages(parser.get_diagnostics()), kSixReports);
    for (const auto& d : parser.get_diagnostics()) {
        // kSmallFile has fifteen lines, each ending in a line feed, so its end is at 16:1.
        EXPECT_EQ(d.line, 16u);
        EXPECT_EQ(d.column, 1u);
    }
    EXPECT_EQ(capture.text(),
              "[TRACE] ENTER ncf_file at 16:1 ('<EOF>')\n"
              "  [TRACE] ENTER language_version at 16:1 ('<EOF>')\n"
              "  [TRACE] EXIT at 16:1 ('<EOF>')\n"
              "[TRACE] EXIT at 16:1 ('<EOF>')\n");
}

// The lexer reports into its own list already while the parser reads its first
// token; the report reaches the parser's list at the end of every parse.
TEST(NcfParser, LexerReportsComeLastAndAgain) {
    NcfParser parser("open.ncf", "\"abc");
    // Building the parser puts nothing in its list; the reports appear only once parse runs.
    EXPECT_TRUE(parser.get_diagnostics().empty());
    EXPECT_EQ(parser.parse().language_version, "abc");
    // The parser's five reports come first, and the lexer's report comes last even though its
    // position 1:1 is the earliest. The end of the input is at 1:5, after the four bytes of "abc.
    // The string-literal check passes, because the unclosed string is still a string token.
    EXPECT_EQ(located(parser.get_diagnostics()),
              (std::vector<std::string>{"1:1 Expected node_capability_file, found 'abc'", "1:1 Expected ;, found 'abc'",
                                        "1:1 Expected LIN_language_version, found 'abc'",
                                        "1:1 Expected =, found 'abc'", "1:5 Expected ;, found '<EOF>'",
                                        "1:1 Unterminated string literal"}));
    parser.parse();
    std::vector<std::string> second = kSixReports;
    second.push_back("Unterminated string literal");
    // The parser's list starts over with each parse: the second one holds only the six
    // end-of-input reports, plus the lexer's report added again.
    EXPECT_EQ(messages(parser.get_diagnostics()), second);
}

// Every prefix and many random corruptions of a realistic file: each parse
// ends, returns a record and places its reports on real positions.
TEST(NcfParser, BadInputNeverBreaksTheParser) {
    const std::string text = fixtureText();
    ASSERT_FALSE(text.empty());
    // Parsing twice also exercises a second parse that starts wherever the first one stopped. An
    // ASSERT failure returns only from this lambda.
    const auto parseAll = [](const std::string& input) {
        NcfParser parser("bad.ncf", input);
        parser.parse();
        parser.parse();
        for (const auto& d : parser.get_diagnostics()) {
            ASSERT_GE(d.line, 1u);
            ASSERT_GE(d.column, 1u);
        }
    };
    // Every proper prefix of the fixture, from one byte up to all bytes but the last.
    for (std::size_t n = 1; n < text.size(); ++n) parseAll(text.substr(0, n));

    // Bytes that open or close the lexer's constructs (braces, strings, escapes, comments, numbers
    // and line endings), along with bytes above 0x7F.
    const std::string alphabet = "{};,=\"\\/*\n\r\t 0x9.e-+_az\x80\xFF";
    // A fixed seed makes every run use the same corruptions, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string input = text;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // input is never empty here, so the modulo has a nonzero divisor.
            const std::size_t at = random() % input.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: input[at] = c; break;
                case 1: input.insert(at, 1, c); break;
                // Erasing removes one to 40 bytes; erase stops at the end of the string when fewer
                // remain.
                default: input.erase(at, 1 + random() % 40); break;
            }
            // An erase can empty the input; refilling it keeps the next position draw from
            // dividing by zero.
            if (input.empty()) input = "x";
        }
        parseAll(input);
    }

    // Short inputs that end inside a construct: an open string or comment, a bare prefix or sign,
    // half a byte order mark, unbalanced braces, and files cut off mid-node or mid-bitrate list.
    for (const char* input : {"\"", "/*", "//", "\\", "0x", "-", ".", "\xEF\xBB", "{{{{", "}}}}", ";;;;",
                              "node_capability_file ; LIN_language_version = \"\" ; node",
                              "node_capability_file ; LIN_language_version = \"\" ; node N { general { bitrate = "
                              "select { , , , 1 kbps"}) {
        SCOPED_TRACE(input);
        parseAll(input);
    }
}

}  // namespace
}  // namespace ncf
