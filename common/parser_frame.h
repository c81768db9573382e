// The frame both parsers stand on: the lexer, the current token (the one
// token of look-ahead) and the reporter, in that order, with the operations
// every grammar rule uses.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arena.h"
#include "common/diagnostic.h"
#include "common/text.h"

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
    ParserFrame(const std::string& filename, Text content)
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

    // What the records of a parse are made of. A string field views the text
    // when the string lies in it; a string the lexer rewrote or a rule built is
    // copied into the parse's arena.
    std::string_view keep(std::string_view text) { return lexer_.text().holds(text) ? text : arena_.copy(text); }
    // Lists are gathered in a vector the parser keeps and then copied into the
    // arena at exactly their length: no allocation per list and no spare
    // capacity in the records. `gathered` is left empty, its capacity kept
    // for the next list.
    template <class T>
    List<T> exact(std::vector<T>& gathered) {
        const List<T> out = arena_.copy(gathered);
        gathered.clear();
        return out;
    }
    template <class T>
    List<T> exact(Gathering<T>& gathered) {
        return arena_.take(gathered);
    }
    // Hands the text and the arena over to the result of parse(), which then
    // owns everything its records view; the next parse starts a new arena.
    template <class Root>
    void finishRoot(Root& root) {
        root.text = lexer_.text().owner();
        root.arena = std::exchange(arena_, Arena());
    }

    Lexer lexer_;
    BasicToken<Kind> current_;
    Reporter reporter_;
    Arena arena_;
};

}  // namespace common
