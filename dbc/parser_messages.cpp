// Messages and what belongs to them: BO_ with its SG_ lines, SIG_VALTYPE_,
// BO_TX_BU_, SG_MUL_VAL_ and SIG_GROUP_.
#include <string>
#include <utility>

#include "dbc/parser.h"

namespace dbc {

namespace {

using Scope = common::TraceScope<DbcParser>;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "m" followed by one or more digits and at most one "M": the mark of a
// multiplexed signal, which may itself be a switch (extended multiplexing).
bool isMultiplexedMark(std::string_view text) {
    if (text.size() < 2 || text[0] != 'm') return false;
    std::size_t end = text.size();
    if (text[end - 1] == 'M') --end;
    if (end < 2) return false;
    for (std::size_t i = 1; i < end; ++i) {
        if (!isDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

// BO_ [id] [name] ':' [size] [transmitter] {signal}
// No ';' ends a message: it ends at the first token after it that is not SG_.
void DbcParser::parseMessage(Draft& file) {
    Scope scope(*this, "parseMessage");
    advance();
    Message message;
    optionalUInt32(message.id);
    optionalIdentifier(message.name);
    expect(TokenType::Colon, "Expected ':' after message name");
    optionalInt32(message.size);
    optionalIdentifier(message.transmitter);
    while (at(TokenType::SG_)) signals_.push_back(parseSignal());
    message.signals = exact(signals_);
    file.messages.push_back(std::move(message));
}

// SG_ [name [mux]] ':' [start] '|' [size] '@' [order] ['+' | '-']
//     '(' [factor] ',' [offset] ')' '[' [minimum] '|' [maximum] ']' [unit] [receivers]
Signal DbcParser::parseSignal() {
    Scope scope(*this, "parseSignal");
    advance();
    Signal signal;
    if (optionalIdentifier(signal.name)) multiplexerIndicator(signal);
    expect(TokenType::Colon, "Expected ':' after signal name");
    optionalInt32(signal.start_bit);
    expect(TokenType::Pipe, "Expected '|'");
    optionalInt32(signal.size);
    expect(TokenType::At, "Expected '@'");
    optionalInt32(signal.byte_order);
    if (at(TokenType::Plus) || at(TokenType::Minus)) {
        signal.sign = current_.text[0];
        advance();
    }
    expect(TokenType::LeftParen, "Expected '('");
    optionalNumber(signal.factor);
    expect(TokenType::Comma, "Expected ','");
    optionalNumber(signal.offset);
    expect(TokenType::RightParen, "Expected ')'");
    expect(TokenType::LeftBracket, "Expected '['");
    optionalNumber(signal.minimum);
    expect(TokenType::Pipe, "Expected '|'");
    optionalNumber(signal.maximum);
    expect(TokenType::RightBracket, "Expected ']'");
    optionalString(signal.unit);
    nameList(signal.receivers);
    return signal;
}

// "M" marks the switch; "m" with a number, written together or apart, marks a
// signal sent for that switch value. Any other word is left alone.
void DbcParser::multiplexerIndicator(Signal& signal) {
    if (!at(TokenType::Identifier)) return;
    const std::string_view text = current_.text;
    if (text == "M" || isMultiplexedMark(text)) {
        signal.multiplexer_indicator = keep(text);
        advance();
    } else if (text == "m") {
        signal.multiplexer_indicator = "m";
        advance();
        if (at(TokenType::IntegerLiteral)) {
            // "m" and its number written apart make one mark, which the text
            // does not hold.
            std::string mark = "m";
            mark += current_.text;
            signal.multiplexer_indicator = arena_.copy(mark);
            advance();
        }
    }
}

// SIG_VALTYPE_ [message_id] [signal_name] ':' [value_type] ';'
void DbcParser::parseSignalExtendedValueType(Draft& file) {
    Scope scope(*this, "parseSignalExtendedValueType");
    advance();
    SignalExtendedValueType type;
    optionalUInt32(type.message_id);
    optionalIdentifier(type.signal_name);
    expect(TokenType::Colon, "Expected ':' after signal name");
    optionalInt32(type.value_type);
    expect(TokenType::Semicolon, "Expected ';' after SIG_VALTYPE_");
    file.signal_extended_value_types.push_back(std::move(type));
}

// BO_TX_BU_ [message_id] ':' [identifier {',' identifier}] ';'
void DbcParser::parseMessageTransmitter(Draft& file) {
    Scope scope(*this, "parseMessageTransmitter");
    advance();
    MessageTransmitter transmitter;
    optionalUInt32(transmitter.message_id);
    expect(TokenType::Colon, "Expected ':' after message id");
    nameList(transmitter.transmitters);
    expect(TokenType::Semicolon, "Expected ';' after BO_TX_BU_");
    file.message_transmitters.push_back(std::move(transmitter));
}

// SG_MUL_VAL_ [message_id] [signal [switch]] [from] ['-'] [to] ';'
// Read and dropped: the records have no place for extended multiplexing. Only
// one range is read; "0-0" arrives as the integers 0 and -0.
void DbcParser::parseSignalMultiplexValue() {
    Scope scope(*this, "parseSignalMultiplexValue");
    advance();
    optionalToken(TokenType::IntegerLiteral);
    if (optionalToken(TokenType::Identifier)) optionalToken(TokenType::Identifier);
    optionalToken(TokenType::IntegerLiteral);
    optionalToken(TokenType::Minus);
    optionalToken(TokenType::IntegerLiteral);
    expect(TokenType::Semicolon, "Expected ';' after SG_MUL_VAL_");
}

// SIG_GROUP_ [message_id] [name] [value] ':' {signal} ';'
// The signals are separated by blanks; a comma ends the list.
void DbcParser::parseSignalGroup(Draft& file) {
    Scope scope(*this, "parseSignalGroup");
    advance();
    SignalGroup group;
    if (optionalUInt32(group.message_id)) {
        optionalIdentifier(group.name);
        optionalInt32(group.value);
    } else if (optionalIdentifier(group.name)) {
        optionalInt32(group.value);
    }
    expect(TokenType::Colon, "Expected ':' after signal group value");
    while (at(TokenType::Identifier)) {
        names_.push_back(keep(current_.text));
        advance();
    }
    group.signals = exact(names_);
    expect(TokenType::Semicolon, "Expected ';' after SIG_GROUP_");
    file.signal_groups.push_back(std::move(group));
}

}  // namespace dbc
