// The encoding and status_management sections of a node block.
#include "ncf/parser.h"

namespace ncf {

// Entries while the current token is an identifier: an encoding named like a
// keyword ends the list.
common::List<NcfEncodingEntry> NcfParser::encoding_definition() {
    TraceScope scope(*this, "encoding_definition");
    expect(TokenType::encoding);
    expect(TokenType::LeftBrace);
    while (at(TokenType::Identifier)) encodings_.push_back(encoding_entry());
    const common::List<NcfEncodingEntry> encodings = exact(encodings_);
    expect(TokenType::RightBrace);
    return encodings;
}

namespace {

bool startsEncodingValue(TokenType type) {
    return type == TokenType::logical_value || type == TokenType::physical_value || type == TokenType::bcd_value ||
           type == TokenType::ascii_value;
}

}  // namespace

NcfEncodingEntry NcfParser::encoding_entry() {
    TraceScope scope(*this, "encoding_entry");
    NcfEncodingEntry entry;
    entry.name = takeText();
    expect(TokenType::LeftBrace);
    while (startsEncodingValue(current_.type)) values_.push_back(encoding_value());
    entry.values = exact(values_);
    expect(TokenType::RightBrace);
    return entry;
}

// logical_value, INTEGER [, STRING] ;
// physical_value, INTEGER, INTEGER, NUMBER, NUMBER [, STRING] ;
// bcd_value ;  ascii_value ;
NcfEncodingValue NcfParser::encoding_value() {
    TraceScope scope(*this, "encoding_value");
    NcfEncodingValue value;
    if (at(TokenType::logical_value)) {
        value.type = "logical";
        advance();
        NcfLogicalValue& logical = value.logical_value.emplace();
        expect(TokenType::Comma);
        logical.signal_value = expectInteger();
        logical.text_info = closingText();
    } else if (at(TokenType::physical_value)) {
        value.type = "physical";
        advance();
        NcfPhysicalRange& range = value.physical_range.emplace();
        expect(TokenType::Comma);
        range.min_value = expectInteger();
        expect(TokenType::Comma);
        range.max_value = expectInteger();
        expect(TokenType::Comma);
        range.scale = expectNumber();
        expect(TokenType::Comma);
        range.offset_val = expectNumber();
        range.text_info = closingText();
    } else {
        value.type = at(TokenType::bcd_value) ? "bcd" : "ascii";
        advance();
    }
    expect(TokenType::Semicolon);
    return value;
}

// The optional ", STRING" that closes a logical or physical value.
std::optional<std::string_view> NcfParser::closingText() {
    if (!at(TokenType::Comma)) return std::nullopt;
    advance();
    return expectString();
}

// response_error = NAME ; [fault_state_signals = NAME, ... ;] where a NAME is
// whatever token stands there.
NcfStatusManagement NcfParser::status_management() {
    TraceScope scope(*this, "status_management");
    NcfStatusManagement status;
    expect(TokenType::status_management);
    expect(TokenType::LeftBrace);
    expect(TokenType::response_error);
    expect(TokenType::Equals);
    status.response_error = takeText();
    expect(TokenType::Semicolon);
    if (at(TokenType::fault_state_signals)) {
        advance();
        expect(TokenType::Equals);
        names_.push_back(takeText());
        while (at(TokenType::Comma)) {
            advance();
            names_.push_back(takeText());
        }
        status.fault_state_signals = exact(names_);
        expect(TokenType::Semicolon);
    }
    expect(TokenType::RightBrace);
    return status;
}

}  // namespace ncf
