// The DBC lexer: cuts the bytes of a DBC file into tokens, one per request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/diagnostic.h"
#include "common/text_scanner.h"

namespace dbc {

// The numbers are fixed: 17 lexical kinds, then one kind per keyword in the
// order of the keyword table.
enum class TokenType : std::int32_t {
    Identifier = 0,
    IntegerLiteral = 1,
    FloatLiteral = 2,
    StringLiteral = 3,
    Colon = 4,
    Semicolon = 5,
    Comma = 6,
    LeftBracket = 7,
    RightBracket = 8,
    LeftParen = 9,
    RightParen = 10,
    Pipe = 11,
    At = 12,
    Plus = 13,
    Minus = 14,
    EndOfFile = 15,
    Unknown = 16,
    VERSION = 17,
    BU_ = 18,
    BO_ = 19,
    SG_ = 20,
    SIG_VALTYPE_ = 21,
    BO_TX_BU_ = 22,
    VAL_TABLE_ = 23,
    NS_ = 24,
    BS_ = 25,
    EV_ = 26,
    ENVVAR_DATA_ = 27,
    VAL_ = 28,
    CM_ = 29,
    BA_DEF_ = 30,
    BA_DEF_REL_ = 31,
    BA_DEF_DEF_ = 32,
    BA_DEF_DEF_REL_ = 33,
    BA_ = 34,
    BA_REL_ = 35,
    SIG_GROUP_ = 36,
    CAT_DEF_ = 37,
    CAT_ = 38,
    SGTYPE_ = 39,
    INT = 40,
    HEX = 41,
    FLOAT = 42,
    STRING = 43,
    ENUM = 44,
    SG_MUL_VAL_ = 45,
    BU_SG_REL_ = 46,
    BU_EV_REL_ = 47,
    BU_BO_REL_ = 48,
};

using Token = common::BasicToken<TokenType>;

inline bool isKeyword(TokenType type) { return type >= TokenType::VERSION; }

class DbcLexer : public common::TextScanner {
public:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read.
    DbcLexer(const std::string& filename, std::string content) : TextScanner(filename, std::move(content)) {}

    // The next token; EndOfFile again and again once the input is used up.
    // The token's text views the input and stays valid as long as the lexer.
    Token nextToken() {
        Token token;
        next(token);
        return token;
    }
    // nextToken() written over `token`, for a parser that keeps its current
    // token: no copy per token.
    void next(Token& token);

private:
    // Each step takes the position of its first byte and cuts the token (or
    // returns the position) after it.
    const char* skipBlanksAndComments(const char* p);
    void cutString(const char* p, Token& token);
    void cutNumber(const char* p, Token& token);
    void cutWord(const char* p, Token& token);
};

}  // namespace dbc
