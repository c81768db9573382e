// What both lexers keep while they cut: the text, where they are in it, and
// their own reports.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostic.h"

namespace common {

class TextScanner {
public:
    // The scan positions point into the scanner's own text.
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    // Problems found while cutting: only "Unterminated string literal".
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

protected:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read.
    TextScanner(const std::string& filename, std::string content)
        : content_(loadText(filename, std::move(content))),
          filename_(filename),
          cursor_(content_.data()),
          end_(content_.data() + content_.size()),
          lineStart_(content_.data()) {}
    ~TextScanner() = default;

    // Columns are not counted byte by byte: the column of a byte is its
    // distance from lineStart_, which a line feed resets and a byte that takes
    // no column (a carriage return between tokens, the bytes of a line
    // comment) moves on. Scans may read the NUL that std::string keeps after
    // the last byte, and stop there.
    std::uint64_t columnOf(const char* p) const { return static_cast<std::uint64_t>(p - lineStart_) + 1; }

    // At the opening quote of a string the input ends inside.
    void reportUnterminatedString(std::uint64_t line, std::uint64_t column) {
        diagnostics_.push_back(Diagnostic{Diagnostic::Severity::Error, filename_, line, column,
                                          "Unterminated string literal"});
    }

    std::string content_;
    std::string filename_;
    const char* cursor_;     // the next unread byte
    const char* end_;        // one past the last byte
    const char* lineStart_;  // where column 1 of the current line is
    std::uint64_t line_ = 1;
    std::vector<Diagnostic> diagnostics_;
};

}  // namespace common
