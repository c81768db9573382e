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
    DbcParser(const std::string& filename, common::Text content);

    // Parses from the current token to the end of the input. A second call
    // starts where the first one stopped.
    DbcFile parse();

private:
    // The file while it is read: its scalar fields, and its lists growing
    // until parse() hands them to the result.
    struct Draft {
        std::string_view version;
        common::Gathering<std::string_view> new_symbols;
        std::uint32_t baudrate = 0;
        std::int32_t btr1 = 0;
        std::int32_t btr2 = 0;
        common::Gathering<std::string_view> nodes;
        common::Gathering<ValueTable> value_tables;
        common::Gathering<Message> messages;
        common::Gathering<Comment> comments;
        common::Gathering<AttributeDefinition> attribute_definitions;
        common::Gathering<AttributeValue> attribute_values;
        common::Gathering<EnvironmentVariable> environment_variables;
        common::Gathering<SignalGroup> signal_groups;
        common::Gathering<SignalExtendedValueType> signal_extended_value_types;
        common::Gathering<MessageTransmitter> message_transmitters;
    };
    DbcFile finish(Draft& draft);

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
    bool optionalIdentifier(std::string_view& out);
    bool optionalString(std::string_view& out);
    bool optionalNumber(double& out);
    bool optionalInt32(std::int32_t& out);
    bool optionalUInt32(std::uint32_t& out);
    // An integer, a float or a string, kept as its text.
    bool optionalValueText(std::string_view& out);
    bool optionalToken(TokenType type);
    // `[name] {',' [name]}`: the receivers of a signal, the transmitters of a
    // message and the access nodes of an environment variable.
    void nameList(common::List<std::string_view>& out);
    // `{number [string]}` of VAL_TABLE_ and VAL_.
    void valueDescriptions(common::List<ValueDescription>& out);

    // Top level.
    void parseStatement(Draft& file);
    void skipToStatement();

    void parseVersion(Draft& file);
    void parseNewSymbols(Draft& file);
    void parseBitTiming(Draft& file);
    void parseNodes(Draft& file);

    void parseMessage(Draft& file);
    Signal parseSignal();
    void multiplexerIndicator(Signal& signal);
    void parseSignalExtendedValueType(Draft& file);
    void parseMessageTransmitter(Draft& file);
    void parseSignalMultiplexValue();
    void parseSignalGroup(Draft& file);

    void parseValueTable(Draft& file);
    void parseObjectValueTable(Draft& file);
    void parseComment(Draft& file);

    void parseAttributeDefinition(Draft& file);
    void parseRelationAttributeDefinition(Draft& file);
    void attributeDefinitionBody(AttributeDefinition& definition, std::string_view missingSemicolon);
    void attributeValueType(AttributeDefinition& definition);
    void parseAttributeDefault(Draft& file);
    void parseAttributeValue(Draft& file);
    void parseRelationAttributeValue(Draft& file);

    void parseEnvironmentVariable(Draft& file);

    // Lists gathered for exact(), one per nesting level.
    std::vector<Signal> signals_;
    std::vector<std::string_view> names_;
    std::vector<ValueDescription> descriptions_;
};


}  // namespace dbc
