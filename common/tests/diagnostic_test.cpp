/*
 * Tests the Reporter and its trace output. Reports keep their order, carry the reporter's file
 * name as one shared string, and stop at kMaxDiagnostics with one last report of a fixed text.
 * Trace lines go to std::cout and are indented two spaces per depth level. Depth follows enter and
 * exit even while tracing is off, and TraceScope writes ENTER and EXIT around a parser rule.
 * CaptureStdout swaps std::cout's buffer so the tests can compare the exact bytes written.
 */
#include "common/diagnostic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {
namespace {

// Collects what is written to std::cout while it lives.
class CaptureStdout {
public:
    // The old buffer is kept so the destructor can put it back. Anything written after the capture
    // is destroyed goes to the real stdout again.
    CaptureStdout() : old_(std::cout.rdbuf(captured_.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(old_); }
    std::string text() const { return captured_.str(); }

private:
    // Declared before old_ so that it is constructed before the initializer of old_ hands its
    // buffer to std::cout.
    std::ostringstream captured_;
    std::streambuf* old_;
};

TEST(Reporter, ErrorsCarryTheFileNameAndComeInOrder) {
    Reporter reporter("dir/net.dbc");
    reporter.error(3, 7, "first");
    // The same report twice is stored twice; nothing removes duplicates.
    reporter.error(3, 7, "first");
    // Appended diagnostics keep their own file ("lexer") instead of taking the reporter's name.
    reporter.append({Diagnostic{Diagnostic::Severity::Error, "lexer", 1, 2, "second"}});
    const auto& list = reporter.diagnostics();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].severity, Diagnostic::Severity::Error);
    EXPECT_EQ(list[0].file, "dir/net.dbc");
    EXPECT_EQ(list[0].line, 3u);
    EXPECT_EQ(list[0].column, 7u);
    EXPECT_EQ(list[1].message, "first");
    EXPECT_EQ(list[2].file, "lexer");
    EXPECT_EQ(list[2].message, "second");
    reporter.clear();
    EXPECT_TRUE(reporter.diagnostics().empty());
}

// A long name is held once, however many reports carry it.
TEST(Reporter, DiagnosticsShareTheFileName) {
    Reporter reporter(std::string(4000, 'd'));
    reporter.error(1, 1, "a");
    reporter.error(1, 2, "b");
    // A copy of a diagnostic still points at the reporter's one string, as the address checks
    // below show.
    const Diagnostic copy = reporter.diagnostics()[1];
    EXPECT_EQ(&reporter.diagnostics()[0].file.str(), &reporter.filename());
    EXPECT_EQ(&copy.file.str(), &reporter.filename());
    EXPECT_EQ(copy.file, std::string(4000, 'd'));
}

// The lexer's reports, appended last, count towards the limit too: the first
// report past it becomes the last one, and later ones are dropped.
TEST(Reporter, StopsAtTheLimitWithOneLastReport) {
    Reporter reporter("net.dbc");
    // This fills the list with kMaxDiagnostics - 1 reports. The first appended report then fills
    // the last regular place, and the second one passes the limit. With a limit of 100, that gives
    // 99 errors, then "kept", then the closing report as the 101st.
    for (std::uint64_t column = 1; column < Reporter::kMaxDiagnostics; ++column) reporter.error(1, column, "bad");
    reporter.append({Diagnostic{Diagnostic::Severity::Error, "net.dbc", 5, 1, "kept"},
                     Diagnostic{Diagnostic::Severity::Error, "net.dbc", 6, 2, "replaced"},
                     Diagnostic{Diagnostic::Severity::Error, "net.dbc", 7, 3, "dropped"}});
    reporter.error(8, 1, "dropped");
    const auto& list = reporter.diagnostics();
    ASSERT_EQ(list.size(), Reporter::kMaxDiagnostics + 1);
    EXPECT_EQ(list[Reporter::kMaxDiagnostics - 1].message, "kept");
    const Diagnostic& last = list.back();
    EXPECT_EQ(last.severity, Diagnostic::Severity::Error);
    EXPECT_EQ(last.file, "net.dbc");
    // The closing report takes the position of the report it replaces (6:2), but not its message.
    EXPECT_EQ(last.line, 6u);
    EXPECT_EQ(last.column, 2u);
    EXPECT_EQ(last.message, "Too many problems; further problems are not reported");
    reporter.clear();
    // clear() also resets the count toward the limit, so a new parse can report again.
    reporter.error(1, 1, "next parse");
    EXPECT_EQ(reporter.diagnostics().size(), 1u);
}

TEST(Reporter, SeverityNumbers) {
    // The enumerators' numbers are pinned, so reordering Severity fails here.
    EXPECT_EQ(static_cast<int>(Diagnostic::Severity::Error), 0);
    EXPECT_EQ(static_cast<int>(Diagnostic::Severity::Warning), 1);
    EXPECT_EQ(static_cast<int>(Diagnostic::Severity::Info), 2);
}

TEST(Trace, LinesAreIndentedByDepth) {
    Reporter reporter("");
    reporter.setTrace(true);
    CaptureStdout out;
    // enter writes its line at the current depth and then goes one deeper. exit goes back one
    // level first and then writes. That is why ENTER and EXIT of the same rule line up.
    reporter.traceLine("Top-level: BO_", 12, 1, "BO_");
    reporter.enter("parseMessage", 12, 1, "BO_");
    reporter.enter("parseSignal", 13, 2, "SG_");
    reporter.traceLine("label", 14, 3, "it's");
    reporter.exit(15, 1, "BO_");
    reporter.exit(15, 1, "BO_");
    EXPECT_EQ(out.text(),
              "[TRACE] Top-level: BO_ at 12:1 ('BO_')\n"
              "[TRACE] ENTER parseMessage at 12:1 ('BO_')\n"
              "  [TRACE] ENTER parseSignal at 13:2 ('SG_')\n"
              "    [TRACE] label at 14:3 ('it's')\n"
              "  [TRACE] EXIT at 15:1 ('BO_')\n"
              "[TRACE] EXIT at 15:1 ('BO_')\n");
}

TEST(Trace, DepthMovesWhileTheTraceIsOff) {
    Reporter reporter("");
    CaptureStdout out;
    // Tracing is off here, but enter still raises the depth, so "shown" comes out indented one
    // level.
    reporter.enter("parseMessage", 1, 1, "BO_");
    reporter.traceLine("hidden", 1, 1, "x");
    EXPECT_FALSE(reporter.tracing());
    reporter.setTrace(true);
    reporter.traceLine("shown", 2, 1, "y");
    reporter.exit(3, 1, "z");
    reporter.exit(4, 1, "z");  // below zero: no indentation
    EXPECT_EQ(out.text(),
              "  [TRACE] shown at 2:1 ('y')\n"
              "[TRACE] EXIT at 3:1 ('z')\n"
              "[TRACE] EXIT at 4:1 ('z')\n");
}

TEST(Trace, TextIsWrittenUnchanged) {
    Reporter reporter("");
    reporter.setTrace(true);
    CaptureStdout out;
    // A byte that is not UTF-8, a NUL and a line feed are all written as they are, with no
    // escaping.
    reporter.traceLine("Top-level: \xEF", 1, 1, std::string_view("a\0\n", 3));
    EXPECT_EQ(out.text(), "[TRACE] Top-level: \xEF at 1:1 ('" + std::string("a\0\n", 3) + "')\n");
}

struct FakeToken {
    std::string_view text;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// TraceScope is instantiated with this type. That shows current(), reporter() and the token's
// text, line and column are all it needs.
struct FakeParser {
    FakeToken token;
    Reporter reporter_{""};
    const FakeToken& current() const { return token; }
    Reporter& reporter() { return reporter_; }
};

// ENTER shows the token current at the start, EXIT the one current at the
// end, also when the rule returns early.
TEST(Trace, ScopeWritesEnterAndExit) {
    FakeParser parser;
    parser.reporter_.setTrace(true);
    parser.token = {"BU_", 1, 1};
    CaptureStdout out;
    const auto rule = [&](bool early) {
        // The constructor writes ENTER with the token current now. The destructor writes EXIT with
        // whatever token is current when the lambda leaves, including through the early return.
        TraceScope<FakeParser> scope(parser, "parseNodes");
        parser.token = {"A", 1, 6};
        if (early) return;
        parser.token = {"<EOF>", 2, 1};
    };
    rule(true);
    rule(false);
    EXPECT_EQ(out.text(),
              "[TRACE] ENTER parseNodes at 1:1 ('BU_')\n"
              "[TRACE] EXIT at 1:6 ('A')\n"
              "[TRACE] ENTER parseNodes at 1:6 ('A')\n"
              "[TRACE] EXIT at 2:1 ('<EOF>')\n");
}

}  // namespace
}  // namespace common
