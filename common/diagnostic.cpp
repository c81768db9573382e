#include "common/diagnostic.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

namespace common {

void Reporter::error(std::uint64_t line, std::uint64_t column, std::string message) {
    if (diagnostics_.size() > kMaxDiagnostics) return;
    add(Diagnostic{Diagnostic::Severity::Error, filename_, line, column, std::move(message)});
}

void Reporter::append(const std::vector<Diagnostic>& more) {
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

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string loadText(const std::string& filename, std::string content) {
    if (!content.empty() || filename.empty()) return content;

    const auto fail = [&] { return OpenError(filename); };
    // fopen would stop at a NUL byte and open the file named by what comes
    // before it; a name holding one names no file.
    if (filename.find('\0') != std::string::npos) throw fail();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filename.c_str(), "rb"));
    if (!file) throw fail();

    // One read of the whole file when its size is known; the loop covers files
    // whose size cannot be told in advance (pipes, /proc). A directory opens
    // but cannot be read, and must not pass for an empty file.
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) throw fail();
    std::string text;
    if (S_ISREG(info.st_mode) && info.st_size > 0) text.reserve(static_cast<std::size_t>(info.st_size) + 1);
    constexpr std::size_t kChunk = 65536;
    for (;;) {
        std::size_t wanted = text.capacity() > text.size() ? text.capacity() - text.size() : 0;
        if (wanted < kChunk) wanted = kChunk;
        std::size_t old = text.size();
        text.resize(old + wanted);
        std::size_t got = std::fread(text.data() + old, 1, wanted, file.get());
        text.resize(old + got);
        if (got < wanted) break;
    }
    if (std::ferror(file.get())) throw fail();
    return text;
}

}  // namespace common
