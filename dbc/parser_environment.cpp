// Environment variables: EV_.
#include <utility>

#include "dbc/parser.h"

namespace dbc {

namespace {

using Scope = common::TraceScope<DbcParser>;

}  // namespace

// EV_ [name] ':' [type] '[' [min] '|' [max] ']' [unit] [initial [id]]
//     [access [number] | number] [node {',' [node]}] ';'
// The access type is a word (DUMMY_NODE_VECTOR0, ...) that is read and not
// kept. Since it is told from the nodes only by coming first, a line that
// lists nodes without an access word loses its first node to it.
void DbcParser::parseEnvironmentVariable(Draft& file) {
    Scope scope(*this, "parseEnvironmentVariable");
    advance();
    EnvironmentVariable variable;
    optionalIdentifier(variable.name);
    expect(TokenType::Colon, "Expected ':' after EV_ name");
    optionalInt32(variable.type);
    expect(TokenType::LeftBracket, "Expected '['");
    optionalNumber(variable.min);
    expect(TokenType::Pipe, "Expected '|'");
    optionalNumber(variable.max);
    expect(TokenType::RightBracket, "Expected ']'");
    optionalString(variable.unit);
    if (optionalNumber(variable.initial_value)) optionalInt32(variable.id);
    // The access type and the number that may follow it, both dropped.
    optionalToken(TokenType::Identifier);
    optionalToken(TokenType::IntegerLiteral);
    nameList(variable.access_nodes);
    expect(TokenType::Semicolon, "Expected ';' after EV_");
    file.environment_variables.push_back(std::move(variable));
}

}  // namespace dbc
