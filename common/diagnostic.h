// Diagnostics and trace log shared by the DBC and the NCF reader.
//
// A reader never stops at the first problem: every problem becomes a
// Diagnostic in a list, and the parse goes on. Beside that, a parser can print
// one trace line for every grammar rule it enters and leaves. Each extension
// module compiles its own copy of this code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A string that never changes once made, shared by all its copies, so that a
// copy costs no allocation and cannot throw. It carries the file name of the
// diagnostics: all diagnostics of one parser share the parser's single copy,
// because a hostile file can cost a hundred thousand reports, and a long name
// copied into each would take far more memory than the reports themselves.
// Converts implicitly from a string, as the field did when it was one.
class SharedString {
public:
    SharedString() : SharedString(std::string()) {}
    SharedString(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedString(const char* text) : SharedString(std::string(text)) {}

    const std::string& str() const { return *text_; }
    friend bool operator==(const SharedString& shared, std::string_view text) { return shared.str() == text; }

private:
    std::shared_ptr<const std::string> text_;
};

struct Diagnostic {
    enum class Severity : std::int32_t { Error = 0, Warning = 1, Info = 2 };

    Severity severity = Severity::Error;
    SharedString file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::string message;
};

// One token of either reader; each reader has its own Kind. The text is a view
// into the lexer's input (or into a buffer the lexer owns) and is valid until
// the lexer cuts the next token, which is all a one-token look-ahead parser
// needs. Rules copy the text into records before they advance.
template <class Kind>
struct BasicToken {
    Kind type{};
    std::string_view text;
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// The part of a parser that reports: its file name, its diagnostics list, the
// trace switch and the trace depth.
//
// The list keeps at most kMaxDiagnostics reports. The report after them is
// replaced by one last Error at its position, with kTooManyDiagnostics as its
// message, and later reports are dropped; the parse itself goes on unchanged.
// A few megabytes of hostile text can cost millions of reports, while real
// files have a few dozen at most.
class Reporter {
public:
    static constexpr std::size_t kMaxDiagnostics = 100000;
    static constexpr std::string_view kTooManyDiagnostics = "Too many problems; further problems are not reported";

    explicit Reporter(std::string filename) : filename_(std::move(filename)) {}

    const std::string& filename() const { return filename_.str(); }
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

    // Appends an Error at the given position (always the current token's).
    void error(std::uint64_t line, std::uint64_t column, std::string message);

    // parse() starts from an empty list and ends with the lexer's reports.
    void clear() { diagnostics_.clear(); }
    void append(const std::vector<Diagnostic>& more);

    void setTrace(bool enabled) { trace_ = enabled; }
    bool tracing() const { return trace_; }

    // Writes "[TRACE] <label> at L:C ('text')" indented by the depth, when the
    // trace is on. The depth moves whether or not the trace is on.
    void traceLine(std::string_view label, std::uint64_t line, std::uint64_t column,
                   std::string_view text) const;
    // Inline: every rule passes here, and the trace is nearly always off.
    void enter(std::string_view rule, std::uint64_t line, std::uint64_t column, std::string_view text) {
        if (trace_) traceEnter(rule, line, column, text);
        ++depth_;
    }
    void exit(std::uint64_t line, std::uint64_t column, std::string_view text) {
        --depth_;
        if (trace_) traceLine("EXIT", line, column, text);
    }

private:
    void traceEnter(std::string_view rule, std::uint64_t line, std::uint64_t column, std::string_view text) const;
    void add(Diagnostic diagnostic);

    SharedString filename_;
    std::vector<Diagnostic> diagnostics_;
    bool trace_ = false;
    std::int32_t depth_ = 0;
};

// Scope guard of a grammar rule: ENTER on construction, EXIT on destruction,
// each showing the parser's current token at that moment. Every ENTER has its
// EXIT, also when a rule returns early.
template <class Parser>
class TraceScope {
public:
    TraceScope(Parser& parser, std::string_view rule) : parser_(parser) {
        const auto& token = parser_.current();
        parser_.reporter().enter(rule, token.line, token.column, token.text);
    }
    ~TraceScope() {
        const auto& token = parser_.current();
        parser_.reporter().exit(token.line, token.column, token.text);
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    Parser& parser_;
};

// What loadText throws for a file it cannot read: a std::runtime_error whose
// text is "Cannot open file " + the name. what() ends at the first NUL byte,
// which the name may hold, so message() gives the whole text.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const std::string& filename)
        : std::runtime_error("Cannot open file " + filename), message_("Cannot open file " + filename) {}
    const std::string& message() const { return message_.str(); }

private:
    SharedString message_;
};

}  // namespace common
