// The DBC parser: recursive descent with one token of look-ahead over the
// tokens of DbcLexer, filling a DbcFile. Problems become diagnostics; the only
// exception is the one of a file that cannot be read, from the constructor.
//
// Every grammar rule is called with the current token on its statement's
// keyword, opens a TraceScope named after itself and consumes the keyword.
// Optional parts are recognised by the kind of the current token and skipped
// silently when it does not fit; missing punctuation is reported by expect()
// and not consumed. No rule skips tokens: only the top level does, to the next
// keyword a statement can start with. A statement's record is appended when its
// rule ends, also after errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "common/parser_frame.h"
#include "dbc/lexer.h"
#include "dbc/records.h"

namespace dbc {

class DbcParser : public common::ParserFrame<DbcLexer, TokenType> {
public:
    // Takes `content` when it is not empty, otherwise reads the named file;
    // throws std::runtime_error("Cannot open file " + filename) when it cannot.
    // Reads the first token.
    DbcParser(const std::string& filename, std::string content);

    // Parses from the current token to the end of the input. A second call
    // starts where the first one stopped.
    DbcFile parse();

private:
    // Token operations, besides advance() and at() of the frame.
    bool atNumber() const { return at(TokenType::IntegerLiteral) || at(TokenType::FloatLiteral); }
    // Advances over a token of the given kind; reports "<message> (got '<text>')"
    // and leaves the token current otherwise.
    void expect(TokenType type, std::string_view message) {
        if (at(type)) {
            advance();
        } else {
            reportExpected(message);
        }
    }
    void reportExpected(std::string_view message);

    // The current number token's value, by the rules of strtoll / strtoull /
    // strtod on its text (the lexer converted it while cutting it); a text
    // without digits or out of range is reported and gives 0.
    std::int64_t toInt64();
    std::uint64_t toUInt64();
    double toDouble();

    // The optional parts of the grammar: when the current token has the kind
    // named, its value is stored and the token consumed; otherwise nothing
    // happens and false is returned. 32-bit fields keep the low 32 bits.
    bool optionalIdentifier(std::string& out);
    bool optionalString(std::string& out);
    bool optionalNumber(double& out);
    bool optionalInt32(std::int32_t& out);
    bool optionalUInt32(std::uint32_t& out);
    // An integer, a float or a string, kept as its text.
    bool optionalValueText(std::string& out);
    bool optionalToken(TokenType type);
    // `[name] {',' [name]}`: the receivers of a signal, the transmitters of a
    // message and the access nodes of an environment variable.
    void nameList(std::vector<std::string>& out);
    // `{number [string]}` of VAL_TABLE_ and VAL_.
    void valueDescriptions(std::vector<ValueDescription>& out);

    // Top level.
    void parseStatement(DbcFile& file);
    void skipToStatement();

    void parseVersion(DbcFile& file);
    void parseNewSymbols(DbcFile& file);
    void parseBitTiming(DbcFile& file);
    void parseNodes(DbcFile& file);

    void parseMessage(DbcFile& file);
    Signal parseSignal();
    void multiplexerIndicator(Signal& signal);
    void parseSignalExtendedValueType(DbcFile& file);
    void parseMessageTransmitter(DbcFile& file);
    void parseSignalMultiplexValue();
    void parseSignalGroup(DbcFile& file);

    void parseValueTable(DbcFile& file);
    void parseObjectValueTable(DbcFile& file);
    void parseComment(DbcFile& file);

    void parseAttributeDefinition(DbcFile& file);
    void parseRelationAttributeDefinition(DbcFile& file);
    void attributeDefinitionBody(AttributeDefinition& definition, std::string_view missingSemicolon);
    void attributeValueType(AttributeDefinition& definition);
    void parseAttributeDefault(DbcFile& file);
    void parseAttributeValue(DbcFile& file);
    void parseRelationAttributeValue(DbcFile& file);

    void parseEnvironmentVariable(DbcFile& file);

    // Lists gathered for common::takeExact, one per nesting level.
    std::vector<Signal> signals_;
    std::vector<std::string> names_;
    std::vector<ValueDescription> descriptions_;
};


}  // namespace dbc
