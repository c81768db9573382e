// The frame both parsers stand on: the lexer, the current token (the one
// token of look-ahead) and the reporter, in that order, with the operations
// every grammar rule uses.
#pragma once

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostic.h"

namespace common {

template <class Lexer, class Kind>
class ParserFrame {
public:
    // The current token views the lexer's text, so a parser stays where it
    // was built.
    ParserFrame(const ParserFrame&) = delete;
    ParserFrame& operator=(const ParserFrame&) = delete;

    void set_trace(bool enabled) { reporter_.setTrace(enabled); }
    const std::vector<Diagnostic>& get_diagnostics() const { return reporter_.diagnostics(); }

    // For TraceScope.
    const BasicToken<Kind>& current() const { return current_; }
    Reporter& reporter() { return reporter_; }

protected:
    // Takes `content` when it is not empty, otherwise reads the named file;
    // throws std::runtime_error("Cannot open file " + filename) when it
    // cannot. Reads the first token, so a string left open there is already
    // in the lexer's reports.
    ParserFrame(const std::string& filename, std::string content)
        : lexer_(filename, std::move(content)), current_{Kind::Unknown, {}, 1, 1}, reporter_(filename) {
        advance();
    }
    ~ParserFrame() = default;

    void advance() { lexer_.next(current_); }
    bool at(Kind type) const { return current_.type == type; }
    // Reports at the current token, the one read but not yet consumed.
    void reportError(std::string message) { reporter_.error(current_.line, current_.column, std::move(message)); }

    // A parse starts from an empty list and ends with copies of the lexer's
    // reports after the parser's own; the lexer's list is never emptied.
    void startReports() { reporter_.clear(); }
    void finishReports() { reporter_.append(lexer_.diagnostics()); }

    Lexer lexer_;
    BasicToken<Kind> current_;
    Reporter reporter_;
};

// Lists are gathered in a vector the parser keeps and then moved into one of
// exactly their length: one allocation per list instead of one per doubling,
// and no spare capacity left in the records. `gathered` is left empty, its
// capacity kept for the next list.
template <class T>
std::vector<T> takeExact(std::vector<T>& gathered) {
    std::vector<T> out(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    gathered.clear();
    return out;
}

}  // namespace common
