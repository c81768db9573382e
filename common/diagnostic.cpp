/*
 * Keeps a capped list of reports and writes trace lines to standard output; error and append pass
 * every report through add, which keeps the cap.
 */
#include "common/diagnostic.h"

#include <iostream>

namespace common {

void Reporter::error(std::uint64_t line, std::uint64_t column, std::string message) {
    // Once the closing Error is in, the list holds kMaxDiagnostics + 1 and reports stop here,
    // before a Diagnostic is built; at exactly the cap add still needs this one.
    if (diagnostics_.size() > kMaxDiagnostics) return;
    add(Diagnostic{Diagnostic::Severity::Error, filename_, line, column, std::move(message)});
}

void Reporter::append(const std::vector<Diagnostic>& more) {
    // Through add, so the lexer's reports count toward the same cap.
    for (const Diagnostic& diagnostic : more) add(diagnostic);
}

void Reporter::add(Diagnostic diagnostic) {
    if (diagnostics_.size() < kMaxDiagnostics) {
        diagnostics_.push_back(std::move(diagnostic));
    } else if (diagnostics_.size() == kMaxDiagnostics) {
        diagnostics_.push_back(Diagnostic{Diagnostic::Severity::Error, filename_, diagnostic.line, diagnostic.column,
                                          std::string(kTooManyDiagnostics)});
    }
}

void Reporter::traceLine(std::string_view label, std::uint64_t line, std::uint64_t column,
                         std::string_view text) const {
    if (!trace_) return;
    std::string out;
    // Two spaces per rule entered and not yet left.
    for (std::int32_t i = 0; i < depth_; ++i) out += "  ";
    out += "[TRACE] ";
    out += label;
    out += " at ";
    out += std::to_string(line);
    out += ':';
    out += std::to_string(column);
    out += " ('";
    out += text;
    out += "')\n";
    std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
}

void Reporter::traceEnter(std::string_view rule, std::uint64_t line, std::uint64_t column,
                          std::string_view text) const {
    std::string label = "ENTER ";
    label += rule;
    traceLine(label, line, column, text);
}

}  // namespace common
