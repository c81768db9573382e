// The DBC parser: recursive descent with one token of look-ahead over the
// tokens of DbcLexer, filling a DbcFile. Problems become diagnostics; the only
// exception is the one of a file that cannot be read, from the constructor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "dbc/lexer.h"
#include "dbc/records.h"

namespace dbc {

class DbcParser {
public:
    // Takes `content` when it is not empty, otherwise reads the named file;
    // throws std::runtime_error("Cannot open file " + filename) when it cannot.
    // Reads the first token.
    DbcParser(const std::string& filename, std::string content);

    // Parses from the current token to the end of the input. A second call
    // starts where the first one stopped.
    DbcFile parse();

    void set_trace(bool enabled) { reporter_.setTrace(enabled); }
    const std::vector<common::Diagnostic>& get_diagnostics() const { return reporter_.diagnostics(); }

    // For TraceScope.
    const Token& current() const { return current_; }
    common::Reporter& reporter() { return reporter_; }

private:
    DbcLexer lexer_;
    Token current_;
    common::Reporter reporter_;
};

}  // namespace dbc
