// The frames section of a node block, with the frames' signals.
#include "ncf/parser.h"

namespace ncf {

common::List<NcfSingleFrame> NcfParser::frame_definition() {
    TraceScope scope(*this, "frame_definition");
    expect(TokenType::frames);
    expect(TokenType::LeftBrace);
    while (at(TokenType::publish) || at(TokenType::subscribe)) frames_.push_back(single_frame());
    const common::List<NcfSingleFrame> frames = exact(frames_);
    expect(TokenType::RightBrace);
    return frames;
}

// publish NAME { properties [signals { ... }] }, or the same with subscribe.
// The name is whatever token follows the keyword.
NcfSingleFrame NcfParser::single_frame() {
    TraceScope scope(*this, "single_frame");
    NcfSingleFrame frame;
    frame.kind = at(TokenType::publish) ? "publish" : "subscribe";
    advance();
    frame.name = takeText();
    expect(TokenType::LeftBrace);
    frame.properties = frame_properties();
    if (at(TokenType::signals)) frame.signals = signal_definition();
    expect(TokenType::RightBrace);
    return frame;
}

// length, then the optional clauses, each tried once in this order: a clause
// written after a later one stays current.
NcfFrameProperties NcfParser::frame_properties() {
    TraceScope scope(*this, "frame_properties");
    NcfFrameProperties properties;
    properties.length = integerClause(TokenType::length);
    if (at(TokenType::min_period)) properties.min_period = periodClause();
    if (at(TokenType::max_period)) properties.max_period = periodClause();
    if (at(TokenType::event_triggered_frame)) {
        advance();
        expect(TokenType::Equals);
        properties.event_triggered_frame = takeText();
        expect(TokenType::Semicolon);
    }
    return properties;
}

// "keyword = INTEGER ms ;", on the keyword. Periods are whole milliseconds.
std::int32_t NcfParser::periodClause() {
    advance();
    expect(TokenType::Equals);
    const std::int32_t value = expectInteger();
    expect(TokenType::ms);
    expect(TokenType::Semicolon);
    return value;
}

// Entries while the current token is an identifier: a signal named like a
// keyword ends the list.
common::List<NcfSignalDef> NcfParser::signal_definition() {
    TraceScope scope(*this, "signal_definition");
    expect(TokenType::signals);
    expect(TokenType::LeftBrace);
    while (at(TokenType::Identifier)) signals_.push_back(signal_entry());
    const common::List<NcfSignalDef> signals = exact(signals_);
    expect(TokenType::RightBrace);
    return signals;
}

NcfSignalDef NcfParser::signal_entry() {
    TraceScope scope(*this, "signal_entry");
    NcfSignalDef signal;
    signal.name = takeText();
    expect(TokenType::LeftBrace);
    signal.properties = signal_properties();
    expect(TokenType::RightBrace);
    return signal;
}

// size, offset and init_value in any order, each at most once, then an
// optional encoding name, always last. Any other token, a repeated property
// included, ends the list and is left to the caller's closing brace check.
NcfSignalProperties NcfParser::signal_properties() {
    TraceScope scope(*this, "signal_properties");
    NcfSignalProperties properties;
    bool haveSize = false;
    bool haveOffset = false;
    bool haveInitValue = false;
    for (;;) {
        if (at(TokenType::size) && !haveSize) {
            haveSize = true;
            properties.size = integerClause(TokenType::size);
        } else if (at(TokenType::offset) && !haveOffset) {
            haveOffset = true;
            properties.offset = integerClause(TokenType::offset);
        } else if (at(TokenType::init_value) && !haveInitValue) {
            haveInitValue = true;
            properties.init_value = initValueClause();
        } else if (at(TokenType::Identifier)) {
            properties.encoding_name = takeText();
            expect(TokenType::Semicolon);
            break;
        } else {
            break;
        }
    }
    return properties;
}

// init_value = INTEGER ;  or  init_value = { INTEGER, ... } ;  on the keyword.
NcfInitValue NcfParser::initValueClause() {
    NcfInitValue value;
    advance();
    expect(TokenType::Equals);
    if (at(TokenType::LeftBrace)) {
        value.is_array = true;
        advance();
        integers_.push_back(expectInteger());
        while (at(TokenType::Comma)) {
            advance();
            integers_.push_back(expectInteger());
        }
        value.array_values = exact(integers_);
        expect(TokenType::RightBrace);
    } else {
        value.scalar = expectInteger();
    }
    expect(TokenType::Semicolon);
    return value;
}

}  // namespace ncf
