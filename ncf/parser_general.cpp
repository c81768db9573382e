// The general section of a node block, with its bit rate.
#include "ncf/parser.h"

namespace ncf {

// Five mandatory clauses, then four optional ones, each tried once in this
// order: a clause written after a later one stays current and is reported by
// the closing brace check.
NcfGeneralDef NcfParser::general_definition() {
    TraceScope scope(*this, "general_definition");
    NcfGeneralDef general;
    expect(TokenType::general);
    expect(TokenType::LeftBrace);

    expect(TokenType::LIN_protocol_version);
    expect(TokenType::Equals);
    general.protocol_version = expectString();
    expect(TokenType::Semicolon);
    general.supplier_id = integerClause(TokenType::supplier);
    general.function_id = integerClause(TokenType::function);
    general.variant_id = integerClause(TokenType::variant);
    expect(TokenType::bitrate);
    expect(TokenType::Equals);
    general.bitrate = bitrate_definition();
    expect(TokenType::Semicolon);

    if (at(TokenType::sends_wake_up_signal)) wakeUpClause(general);
    if (at(TokenType::volt_range)) {
        advance();
        expect(TokenType::Equals);
        general.volt_from = expectNumber();
        expect(TokenType::Comma);
        general.volt_to = expectNumber();
        expect(TokenType::Semicolon);
    }
    if (at(TokenType::temp_range)) {
        advance();
        expect(TokenType::Equals);
        general.temp_from = expectNumber();
        expect(TokenType::Comma);
        general.temp_to = expectNumber();
        expect(TokenType::Semicolon);
    }
    if (at(TokenType::conformance)) {
        advance();
        expect(TokenType::Equals);
        general.conformance = expectString();
        expect(TokenType::Semicolon);
    }
    expect(TokenType::RightBrace);
    return general;
}

// "keyword = INTEGER ;"
std::int32_t NcfParser::integerClause(TokenType keyword) {
    expect(keyword);
    expect(TokenType::Equals);
    const std::int32_t value = expectInteger();
    expect(TokenType::Semicolon);
    return value;
}

// yes or no; a quoted text counts as yes only when it is exactly "yes".
void NcfParser::wakeUpClause(NcfGeneralDef& general) {
    advance();
    expect(TokenType::Equals);
    if (at(TokenType::yes) || at(TokenType::no)) {
        general.sends_wake_up_signal = at(TokenType::yes);
        advance();
    } else if (at(TokenType::StringLiteral)) {
        general.sends_wake_up_signal = current_.text == "yes";
        advance();
    } else {
        reportError("Expected 'yes' or 'no'");
    }
    expect(TokenType::Semicolon);
}

// automatic [min RATE] [max RATE] | select { RATE, ... } | RATE, where RATE is
// a number followed by kbps. The plain form has no keyword of its own.
NcfBitrateDefinition NcfParser::bitrate_definition() {
    TraceScope scope(*this, "bitrate_definition");
    NcfBitrateDefinition bitrate;
    if (at(TokenType::automatic)) {
        bitrate.type = "automatic";
        advance();
        if (at(TokenType::min)) {
            advance();
            bitrate.min_br = expectKbps();
        }
        if (at(TokenType::max)) {
            advance();
            bitrate.max_br = expectKbps();
        }
    } else if (at(TokenType::select)) {
        bitrate.type = "select";
        advance();
        expect(TokenType::LeftBrace);
        reals_.push_back(expectKbps());
        while (at(TokenType::Comma)) {
            advance();
            reals_.push_back(expectKbps());
        }
        bitrate.rates = exact(reals_);
        expect(TokenType::RightBrace);
    } else {
        bitrate.type = "fixed";
        bitrate.fixed_rate = expectKbps();
    }
    return bitrate;
}

double NcfParser::expectKbps() {
    const double rate = expectNumber();
    expect(TokenType::kbps);
    return rate;
}

}  // namespace ncf
