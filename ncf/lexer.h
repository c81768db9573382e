// The NCF lexer: cuts the bytes of a LIN node capability file into tokens, one
// per request, and the conversions of integer and number token texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "common/text_scanner.h"

namespace ncf {

// The numbers are fixed: 18 lexical kinds, then one kind per keyword in the
// order of the keyword table.
enum class TokenType : std::int32_t {
    Identifier = 0,
    IntegerLiteral = 1,
    FloatLiteral = 2,
    StringLiteral = 3,
    Colon = 4,
    Semicolon = 5,
    Comma = 6,
    LeftBrace = 7,
    RightBrace = 8,
    LeftParen = 9,
    RightParen = 10,
    LeftBracket = 11,
    RightBracket = 12,
    Equals = 13,
    Plus = 14,
    Minus = 15,
    EndOfFile = 16,
    Unknown = 17,
    node_capability_file = 18,
    LIN_language_version = 19,
    node = 20,
    general = 21,
    LIN_protocol_version = 22,
    supplier = 23,
    function = 24,
    variant = 25,
    bitrate = 26,
    automatic = 27,
    min = 28,
    max = 29,
    select = 30,
    kbps = 31,
    sends_wake_up_signal = 32,
    yes = 33,
    no = 34,
    volt_range = 35,
    temp_range = 36,
    conformance = 37,
    diagnostic = 38,
    NAD = 39,
    to = 40,
    diagnostic_class = 41,
    P2_min = 42,
    ST_min = 43,
    N_As_timeout = 44,
    N_Cr_timeout = 45,
    support_sid = 46,
    max_message_length = 47,
    ms = 48,
    frames = 49,
    publish = 50,
    subscribe = 51,
    length = 52,
    min_period = 53,
    max_period = 54,
    event_triggered_frame = 55,
    signals = 56,
    size = 57,
    init_value = 58,
    offset = 59,
    encoding = 60,
    logical_value = 61,
    physical_value = 62,
    bcd_value = 63,
    ascii_value = 64,
    status_management = 65,
    response_error = 66,
    fault_state_signals = 67,
    free_text = 68,
};

using Token = common::BasicToken<TokenType>;

// How the parser's messages name a kind: a keyword as written, a punctuation
// mark as its character, the other lexical kinds by a short description.
std::string_view spellingOf(TokenType type);

// The value of an IntegerLiteral text: hexadecimal after a 0x or 0X prefix,
// decimal otherwise (a leading zero does not mean octal). 0 when no digit can
// be read or the value does not fit a signed 32-bit integer.
std::int32_t toInt32(std::string_view text);

// The value of an IntegerLiteral or FloatLiteral text, a hexadecimal integer
// text read as hexadecimal. 0.0 when nothing can be read, and on overflow or
// underflow.
double toDouble(std::string_view text);

class NcfLexer : public common::TextScanner {
public:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read. A UTF-8 byte order mark is skipped.
    NcfLexer(const std::string& filename, std::string content);

    // The next token; EndOfFile again and again once the input is used up.
    // The text views the input, or for a string literal that had to be
    // re-encoded a buffer of the lexer; either way it stays valid until the
    // next call.
    Token nextToken() {
        Token token;
        next(token);
        return token;
    }

    // nextToken() written over `token`, for a parser that keeps its current
    // token in place.
    void next(Token& token);

private:
    // Each step takes the position of its first byte and cuts the token (or
    // returns the position) after it.
    const char* skipBlanksAndComments(const char* p);
    void cutString(const char* p, Token& token);
    std::string_view stringText(const char* start, const char* end, bool reencode);
    void cutHexNumber(const char* p, Token& token);
    void cutNumber(const char* p, Token& token);
    void cutWord(const char* p, Token& token);
    void cutByte(const char* p, TokenType type, Token& token);

    std::string buffer_;  // the text of the last re-encoded string literal
};

}  // namespace ncf
