// The parser frame: token operations, the top-level loop with its recovery,
// and the short header statements VERSION, NS_, BS_ and BU_.
#include "dbc/parser.h"

#include <utility>

#include "common/numbers.h"

namespace dbc {

namespace {

using Scope = common::TraceScope<DbcParser>;

// The keywords at which a skip after an unplaceable token stops. BA_DEF_REL_,
// BA_DEF_DEF_REL_, BA_REL_ and SG_MUL_VAL_ start statements too, but a skip
// passes over them.
bool isResynchronisationPoint(TokenType type) {
    // A keyword that parseStatement handles but this list leaves out, such as BA_REL_ or
    // SG_MUL_VAL_, gets no chance to start a statement during a skip: that statement is stepped
    // over with the bad tokens.
    switch (type) {
        case TokenType::VERSION:
        case TokenType::NS_:
        case TokenType::BS_:
        case TokenType::BU_:
        case TokenType::VAL_TABLE_:
        case TokenType::BO_:
        case TokenType::CM_:
        case TokenType::BA_DEF_:
        case TokenType::BA_DEF_DEF_:
        case TokenType::BA_:
        case TokenType::VAL_:
        case TokenType::EV_:
        case TokenType::SIG_VALTYPE_:
        case TokenType::BO_TX_BU_:
        case TokenType::SIG_GROUP_:
            return true;
        default:
            return false;
    }
}

}  // namespace

DbcParser::DbcParser(const std::string& filename, common::Text content)
    : ParserFrame(filename, std::move(content)) {}

// The Draft is local, so each call returns only what it reads itself; after a first call has
// reached EndOfFile, a second call skips the loop and returns empty lists and zero scalars.
DbcFile DbcParser::parse() {
    Draft file;
    startReports();
    // The loop ends only because each branch of parseStatement consumes at least the token it
    // starts on.
    while (!at(TokenType::EndOfFile)) {
        // Checked first, so the label string is built only while tracing is on.
        if (reporter_.tracing()) {
            std::string label = "Top-level: ";
            label += current_.text;
            reporter_.traceLine(label, current_.line, current_.column, current_.text);
        }
        parseStatement(file);
    }
    finishReports();
    return finish(file);
}

DbcFile DbcParser::finish(Draft& draft) {
    DbcFile file;
    // Every field of the result is set before finishRoot() runs; the lists are turned into
    // fixed-size Lists with exact().
    file.filename = arena_.copy(reporter_.filename());
    file.version = draft.version;
    file.new_symbols = exact(draft.new_symbols);
    file.baudrate = draft.baudrate;
    file.btr1 = draft.btr1;
    file.btr2 = draft.btr2;
    file.nodes = exact(draft.nodes);
    file.value_tables = exact(draft.value_tables);
    file.messages = exact(draft.messages);
    file.comments = exact(draft.comments);
    file.attribute_definitions = exact(draft.attribute_definitions);
    file.attribute_values = exact(draft.attribute_values);
    file.environment_variables = exact(draft.environment_variables);
    file.signal_groups = exact(draft.signal_groups);
    file.signal_extended_value_types = exact(draft.signal_extended_value_types);
    file.message_transmitters = exact(draft.message_transmitters);
    finishRoot(file);
    return file;
}

void DbcParser::parseStatement(Draft& file) {
    // A stray ';' is consumed without a report. BA_DEF_DEF_ and BA_DEF_DEF_REL_ share one rule,
    // and SG_MUL_VAL_ gets no Draft, so nothing it reads reaches the result.
    switch (current_.type) {
        case TokenType::Semicolon:
            advance();
            break;
        case TokenType::VERSION:
            parseVersion(file);
            break;
        case TokenType::NS_:
            parseNewSymbols(file);
            break;
        case TokenType::BS_:
            parseBitTiming(file);
            break;
        case TokenType::BU_:
            parseNodes(file);
            break;
        case TokenType::BO_:
            parseMessage(file);
            break;
        case TokenType::SIG_VALTYPE_:
            parseSignalExtendedValueType(file);
            break;
        case TokenType::BO_TX_BU_:
            parseMessageTransmitter(file);
            break;
        case TokenType::SG_MUL_VAL_:
            parseSignalMultiplexValue();
            break;
        case TokenType::VAL_TABLE_:
            parseValueTable(file);
            break;
        case TokenType::VAL_:
            parseObjectValueTable(file);
            break;
        case TokenType::CM_:
            parseComment(file);
            break;
        case TokenType::BA_DEF_:
            parseAttributeDefinition(file);
            break;
        case TokenType::BA_DEF_REL_:
            parseRelationAttributeDefinition(file);
            break;
        case TokenType::BA_DEF_DEF_:
        case TokenType::BA_DEF_DEF_REL_:
            parseAttributeDefault(file);
            break;
        case TokenType::BA_:
            parseAttributeValue(file);
            break;
        case TokenType::BA_REL_:
            parseRelationAttributeValue(file);
            break;
        case TokenType::EV_:
            parseEnvironmentVariable(file);
            break;
        case TokenType::SIG_GROUP_:
            parseSignalGroup(file);
            break;
        default:
            // Any other token, such as an identifier, a number or a keyword like SG_ that starts
            // no statement here.
            skipToStatement();
            break;
    }
}

// One report for the token no statement starts with, then a skip that knows
// nothing of statement boundaries: it stops at the first resynchronisation
// keyword, even one inside the stretch it is skipping. The offending token is
// never such a keyword, so at least it is consumed.
void DbcParser::skipToStatement() {
    std::string message = "Unexpected token at top-level: ";
    message += current_.text;
    reportError(std::move(message));
    // Example: for `foo bar CM_ ...` one error names foo, then foo and bar are consumed and the
    // loop stops with CM_ current.
    do {
        advance();
    } while (!at(TokenType::EndOfFile) && !isResynchronisationPoint(current_.type));
}

void DbcParser::reportExpected(std::string_view message) {
    std::string text;
    // The reserve covers the 7 bytes of " (got '" and the 2 of "')" with room to spare, so the
    // appends below need at most one allocation.
    text.reserve(message.size() + current_.text.size() + 10);
    text += message;
    text += " (got '";
    text += current_.text;
    text += "')";
    reportError(std::move(text));
}

namespace {

std::string invalidNumber(std::string_view text) {
    std::string message = "Numeric value out of range or invalid: ";
    message += text;
    return message;
}

}  // namespace

std::int64_t DbcParser::toInt64() {
    std::int64_t value = 0;
    // lexer_.number() holds the value of the current token only until the next token is cut, so
    // every caller converts before advance().
    if (!common::parseInt64(lexer_.number(), current_.text, value)) {
        reportError(invalidNumber(current_.text));
        return 0;
    }
    return value;
}

std::uint64_t DbcParser::toUInt64() {
    std::uint64_t value = 0;
    if (!common::parseUInt64(lexer_.number(), current_.text, value)) {
        reportError(invalidNumber(current_.text));
        return 0;
    }
    return value;
}

double DbcParser::toDouble() {
    double value = 0.0;
    if (!common::parseDouble(lexer_.number(), current_.text, value)) {
        reportError(invalidNumber(current_.text));
        return 0.0;
    }
    return value;
}

bool DbcParser::optionalToken(TokenType type) {
    if (!at(type)) return false;
    advance();
    return true;
}

bool DbcParser::optionalIdentifier(std::string_view& out) {
    if (!at(TokenType::Identifier)) return false;
    out = keep(current_.text);
    advance();
    return true;
}

bool DbcParser::optionalString(std::string_view& out) {
    if (!at(TokenType::StringLiteral)) return false;
    out = keep(current_.text);
    advance();
    return true;
}

bool DbcParser::optionalNumber(double& out) {
    if (!atNumber()) return false;
    // An IntegerLiteral is accepted too and converted to a double.
    out = toDouble();
    advance();
    return true;
}

bool DbcParser::optionalInt32(std::int32_t& out) {
    if (!at(TokenType::IntegerLiteral)) return false;
    // Only the low 32 bits are kept; the top-level range check applies to the full 64-bit value.
    out = static_cast<std::int32_t>(toInt64());
    advance();
    return true;
}

bool DbcParser::optionalUInt32(std::uint32_t& out) {
    if (!at(TokenType::IntegerLiteral)) return false;
    // Example: 4294967297 passes toUInt64 and is stored as 1.
    out = static_cast<std::uint32_t>(toUInt64());
    advance();
    return true;
}

bool DbcParser::optionalValueText(std::string_view& out) {
    // The text is kept unconverted, so no range check or report happens here.
    if (!atNumber() && !at(TokenType::StringLiteral)) return false;
    out = keep(current_.text);
    advance();
    return true;
}

// A comma not followed by a name is consumed, and the list goes on looking for
// the next comma.
void DbcParser::nameList(common::List<std::string_view>& out) {
    // names_ gathers the names until exact() turns them into `out`. Example: `A,,B` pushes A,
    // consumes the first comma, finds a comma instead of a name, consumes it on the next turn and
    // pushes B, giving [A, B].
    if (at(TokenType::Identifier)) {
        names_.push_back(keep(current_.text));
        advance();
    }
    while (optionalToken(TokenType::Comma)) {
        if (at(TokenType::Identifier)) {
            names_.push_back(keep(current_.text));
            advance();
        }
    }
    out = exact(names_);
}

// VERSION [string]
void DbcParser::parseVersion(Draft& file) {
    Scope scope(*this, "parseVersion");
    advance();
    // On a failure nothing is consumed; the top-level loop deals with the token next.
    if (!optionalString(file.version)) reportError("Expected version string after VERSION");
}

// NS_ ':' {word}: the symbols are mostly keywords themselves (CM_, BA_DEF_,
// ...), so every word counts except the keywords that start the sections
// written after NS_.
void DbcParser::parseNewSymbols(Draft& file) {
    Scope scope(*this, "parseNewSymbols");
    // Example: `NS_ : CM_ BA_DEF_ BS_:` records CM_ and BA_DEF_ and stops with BS_ current.
    advance();
    expect(TokenType::Colon, "Expected ':' after NS_");
    for (;;) {
        const TokenType type = current_.type;
        const bool word = type == TokenType::Identifier || isKeyword(type);
        // Only a non-word, BU_, BO_ or BS_ ends the list; any other keyword that follows,
        // VAL_TABLE_ for instance, is recorded as a symbol.
        if (!word || type == TokenType::BU_ || type == TokenType::BO_ || type == TokenType::BS_) break;
        file.new_symbols.push_back(keep(current_.text));
        advance();
    }
}

// BS_ ':' [baudrate ':' [btr1] ',' [btr2]]
void DbcParser::parseBitTiming(Draft& file) {
    Scope scope(*this, "parseBitTiming");
    advance();
    expect(TokenType::Colon, "Expected ':' after BS_");
    // Without a baudrate the statement ends after its ':', leaving btr1 and btr2 as they were.
    if (!optionalUInt32(file.baudrate)) return;
    expect(TokenType::Colon, "Expected ':' after baudrate");
    // Example: `BS_: 500 : 12, 34` gives 500, 12 and 34; `BS_: 500` followed by BU_ gives two
    // reports, for the missing ':' and the missing ',', and consumes nothing after 500.
    optionalInt32(file.btr1);
    expect(TokenType::Comma, "Expected ',' after btr1");
    optionalInt32(file.btr2);
}

// BU_ ':' {identifier}; repeated statements add to the same list.
void DbcParser::parseNodes(Draft& file) {
    Scope scope(*this, "parseNodes");
    advance();
    expect(TokenType::Colon, "Expected ':' after BU_");
    // Stops at the first token that is not an identifier, so a misplaced keyword or number ends
    // the list.
    while (at(TokenType::Identifier)) {
        file.nodes.push_back(keep(current_.text));
        advance();
    }
}

}  // namespace dbc
