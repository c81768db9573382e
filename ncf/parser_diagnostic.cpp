// The diagnostic section of a node block.
#include "ncf/parser.h"

namespace ncf {

// The NAD clause, then six optional clauses, each tried once in this order:
// a clause written after a later one stays current and is reported by the
// closing brace check. An optional field is present as soon as its keyword is
// seen, also when its value cannot be read.
NcfDiagnosticDef NcfParser::diagnostic_definition() {
    TraceScope scope(*this, "diagnostic_definition");
    NcfDiagnosticDef diagnostic;
    expect(TokenType::diagnostic);
    expect(TokenType::LeftBrace);
    nadClause(diagnostic);
    if (at(TokenType::diagnostic_class)) diagnostic.diagnostic_class = integerClause(TokenType::diagnostic_class);
    if (at(TokenType::P2_min)) diagnostic.p2_min = timeClause();
    if (at(TokenType::ST_min)) diagnostic.st_min = timeClause();
    if (at(TokenType::N_As_timeout)) diagnostic.n_as_timeout = timeClause();
    if (at(TokenType::N_Cr_timeout)) diagnostic.n_cr_timeout = timeClause();
    if (at(TokenType::support_sid)) supportSidClause(diagnostic);
    if (at(TokenType::max_message_length)) {
        diagnostic.max_message_length = integerClause(TokenType::max_message_length);
    }
    expect(TokenType::RightBrace);
    return diagnostic;
}

// NAD = a ;  NAD = a to b ;  NAD = a, b, c ;  The first value stays in
// nad_lhs; the list holds only the values after it.
void NcfParser::nadClause(NcfDiagnosticDef& diagnostic) {
    expect(TokenType::NAD);
    expect(TokenType::Equals);
    diagnostic.nad_lhs = expectInteger();
    if (at(TokenType::to)) {
        advance();
        diagnostic.nad_rhs = expectInteger();
    } else {
        while (at(TokenType::Comma)) {
            advance();
            integers_.push_back(expectInteger());
        }
        diagnostic.nad_list = exact(integers_);
    }
    expect(TokenType::Semicolon);
}

// "keyword = NUMBER ms ;", on the keyword.
double NcfParser::timeClause() {
    advance();
    expect(TokenType::Equals);
    const double value = expectNumber();
    expect(TokenType::ms);
    expect(TokenType::Semicolon);
    return value;
}

// support_sid { a, b, ... } ;  without an equals sign.
void NcfParser::supportSidClause(NcfDiagnosticDef& diagnostic) {
    advance();
    expect(TokenType::LeftBrace);
    integers_.push_back(expectInteger());
    while (at(TokenType::Comma)) {
        advance();
        integers_.push_back(expectInteger());
    }
    diagnostic.support_sids = exact(integers_);
    expect(TokenType::RightBrace);
    expect(TokenType::Semicolon);
}

}  // namespace ncf
