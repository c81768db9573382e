#include "dbc/parser.h"

namespace dbc {

DbcParser::DbcParser(const std::string& filename, std::string content)
    : lexer_(filename, std::move(content)), current_{TokenType::Unknown, {}, 1, 1}, reporter_(filename) {
    current_ = lexer_.nextToken();
}

DbcFile DbcParser::parse() {
    DbcFile file;
    file.filename = reporter_.filename();
    reporter_.clear();
    while (current_.type != TokenType::EndOfFile) current_ = lexer_.nextToken();
    reporter_.append(lexer_.diagnostics());
    return file;
}

}  // namespace dbc
