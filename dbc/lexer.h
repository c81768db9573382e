// The DBC lexer: cuts the bytes of a DBC file into tokens, one per request.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/text_scanner.h"

namespace dbc {

// The numbers are fixed: 17 lexical kinds, then one kind per keyword, in the
// order of dbc/token_kinds.def.
enum class TokenType : std::int32_t {
#define TOKEN(kind, spelling) kind,
#include "dbc/token_kinds.def"
};

static_assert(static_cast<int>(TokenType::Unknown) == 16 && static_cast<int>(TokenType::VERSION) == 17 &&
                  static_cast<int>(TokenType::BU_BO_REL_) == 48,
              "the numbers of the kinds are part of the interface");

using Token = common::BasicToken<TokenType>;

inline constexpr std::size_t kTokenKinds = static_cast<std::size_t>(TokenType::BU_BO_REL_) + 1;

// Indexed by kind: a keyword as written, a one-byte token as its byte, the
// other lexical kinds by a short description.
inline constexpr std::array<std::string_view, kTokenKinds> kSpellings = {
#define TOKEN(kind, spelling) spelling,
#include "dbc/token_kinds.def"
};

inline std::string_view spellingOf(TokenType type) { return kSpellings[static_cast<std::size_t>(type)]; }

inline bool isKeyword(TokenType type) { return type >= TokenType::VERSION; }

class DbcLexer : public common::TextScanner<TokenType> {
public:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read.
    DbcLexer(const std::string& filename, common::Text content) : TextScanner(filename, std::move(content)) {}

    // The next token; EndOfFile again and again once the input is used up.
    // The token's text views the input and stays valid as long as the lexer.
    // A number token's value is number() until the next token is cut.
    Token nextToken() {
        Token token;
        next(token);
        return token;
    }
    // nextToken() written over `token`, for a parser that keeps its current
    // token: no copy per token.
    void next(Token& token);

private:
    [[gnu::noinline]] void nextAfterBlank(const char* p, Token& token);
};

}  // namespace dbc
