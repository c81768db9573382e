// The NCF parser: recursive descent with one token of look-ahead over the
// tokens of NcfLexer, filling an NcfFile. Problems become diagnostics; the only
// exception is the one of a file that cannot be read, from the constructor.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "ncf/records.h"

namespace ncf {

class NcfParser {
public:
    // Takes `content` when it is not empty, otherwise reads the named file;
    // throws std::runtime_error("Cannot open file " + filename) when it cannot.
    // Reads the first token.
    NcfParser(const std::string& filename, std::string content);

    // Runs the grammar once from the current token. A second call starts
    // where the first one stopped.
    NcfFile parse();

    void set_trace(bool enabled) { reporter_.setTrace(enabled); }
    const std::vector<common::Diagnostic>& get_diagnostics() const { return reporter_.diagnostics(); }

private:
    std::string content_;  // placeholder until the lexer exists
    common::Reporter reporter_;
};

}  // namespace ncf
