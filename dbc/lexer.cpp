#include "dbc/lexer.h"

namespace dbc {

namespace {

using common::Start;

constexpr std::array kPunctuators = {
#define TOKEN(kind, spelling)
#define PUNCTUATOR(kind, spelling) TokenType::kind,
#include "dbc/token_kinds.def"
};

// Built by the compiler: no initialisation at run time.
constexpr common::ByteKinds<TokenType> kByteKinds(kSpellings, kPunctuators);
constexpr common::KeywordTable<TokenType> kKeywords(kSpellings, TokenType::VERSION);

}  // namespace

// Strings keep their bytes as they are, escapes included; numbers are decimal
// only, so "0x1F" is the integer 0 and the word x1F.
//
// next() makes no call that returns to it: the blank skip and the rare cuts
// end in calls of their own, so the common tokens are cut without saving a
// register.
void DbcLexer::next(Token& token) {
    const char* p = cursor_;
    // Most tokens stand one space apart. A branch, not an addition of the
    // comparison: the next token's start then waits for no load.
    if (*p == ' ') ++p;
    switch (common::startOf(*p)) {
        case Start::Blank:
            return nextAfterBlank(p, token);
        case Start::Slash:
            if (startsComment(p)) return nextAfterBlank(p, token);
            break;
        case Start::Letter:
            return cutWord(p, kKeywords, token);
        case Start::Zero:
        case Start::Digit:
            return cutNumber(p, token);
        case Start::Quote:
            return cutString(p, token);
        case Start::SignOrDot:
            // A sign or a point directly before a digit starts a number;
            // alone, a sign is Plus or Minus and a point is Unknown.
            if (common::isDigit(p[1])) return cutNumber(p, token);
            break;
        case Start::Nul:
            if (p == end_) return cutEndOfFile(p, token);
            break;
        case Start::Byte:
            break;
    }
    // Punctuation, or an Unknown token for any other byte: '=', '{', a '/'
    // that starts no comment, a byte of a multi-byte character, ...
    makeToken(token, kByteKinds[*p], p, p + 1);
}

// Blanks and comments up to the next token, then next() again from there.
void DbcLexer::nextAfterBlank(const char* p, Token& token) {
    cursor_ = skipBlanksAndComments(p);
    next(token);
}

}  // namespace dbc
