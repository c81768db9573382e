// The NCF lexer: cuts the bytes of a LIN node capability file into tokens, one
// per request, and the conversions of integer and number tokens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_scanner.h"

namespace ncf {

// The numbers are fixed: 18 lexical kinds, then one kind per keyword, in the
// order of ncf/token_kinds.def.
enum class TokenType : std::int32_t {
#define TOKEN(kind, spelling) kind,
#include "ncf/token_kinds.def"
};

static_assert(static_cast<int>(TokenType::Unknown) == 17 && static_cast<int>(TokenType::node_capability_file) == 18 &&
                  static_cast<int>(TokenType::free_text) == 68,
              "the numbers of the kinds are part of the interface");

using Token = common::BasicToken<TokenType>;

inline constexpr std::size_t kTokenKinds = static_cast<std::size_t>(TokenType::free_text) + 1;

// How the parser's messages name a kind, indexed by kind: a keyword as
// written, a one-byte token as its byte, the other lexical kinds by a short
// description.
inline constexpr std::array<std::string_view, kTokenKinds> kSpellings = {
#define TOKEN(kind, spelling) spelling,
#include "ncf/token_kinds.def"
};

inline std::string_view spellingOf(TokenType type) { return kSpellings[static_cast<std::size_t>(type)]; }

// The value of an IntegerLiteral token from the number its lexer gathered
// (number()) and its text: hexadecimal after a 0x or 0X prefix, decimal
// otherwise (a leading zero does not mean octal). 0 when no digit can be read
// or the value does not fit a signed 32-bit integer.
std::int32_t toInt32(const common::ScannedNumber& number, std::string_view text);

// The value of an IntegerLiteral or FloatLiteral token, a hexadecimal one read
// as hexadecimal. 0.0 when nothing can be read, and on overflow or underflow.
double toDouble(const common::ScannedNumber& number, std::string_view text);

class NcfLexer : public common::TextScanner<TokenType> {
public:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read. A UTF-8 byte order mark is skipped.
    NcfLexer(const std::string& filename, common::Text content);

    // The next token; EndOfFile again and again once the input is used up.
    // The text views the input, or for a string literal that had to be
    // re-encoded a buffer of the lexer; either way it stays valid until the
    // next call. A number token's value is number() until then too.
    Token nextToken() {
        Token token;
        next(token);
        return token;
    }

    // nextToken() written over `token`, for a parser that keeps its current
    // token in place.
    void next(Token& token);

private:
    [[gnu::noinline]] void nextAfterBlank(const char* p, Token& token);
    [[gnu::noinline]] void cutNcfString(const char* quote, Token& token);
    void cutHexNumber(const char* p, Token& token);
    void reencode(Token& token);

    std::string buffer_;  // the text of the last re-encoded string literal
};

}  // namespace ncf
