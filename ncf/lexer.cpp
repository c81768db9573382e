#include "ncf/lexer.h"

#include <climits>

namespace ncf {

namespace {

using common::Start;

constexpr std::array kPunctuators = {
#define TOKEN(kind, spelling)
#define PUNCTUATOR(kind, spelling) TokenType::kind,
#include "ncf/token_kinds.def"
};

// Built by the compiler: no initialisation at run time.
constexpr common::ByteKinds<TokenType> kByteKinds(kSpellings, kPunctuators);
constexpr common::KeywordTable<TokenType> kKeywords(kSpellings, TokenType::node_capability_file);

std::uint64_t hexDigitOf(char c) {
    const auto low = static_cast<std::uint64_t>(c & 0x0F);
    return c <= '9' ? low : low + 9;  // 'a' and 'A' have 1 as their low four bits
}

}  // namespace

std::int32_t toInt32(const common::ScannedNumber& number, std::string_view text) {
    std::int64_t value = 0;
    if (!common::parseInt64(number, text, value)) return 0;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

double toDouble(const common::ScannedNumber& number, std::string_view text) {
    double value = 0.0;
    return common::parseDouble(number, text, value) ? value : 0.0;
}

NcfLexer::NcfLexer(const std::string& filename, common::Text content) : TextScanner(filename, std::move(content)) {
    if (text_.bytes().substr(0, 3) == "\xEF\xBB\xBF") {
        cursor_ += 3;
        lineStart_ += 3;
    }
}

// Strings are re-encoded; a number that starts with 0x or 0X is hexadecimal.
//
// next() makes no call that returns to it: the blank skip and the rare cuts
// end in calls of their own, so the common tokens are cut without saving a
// register.
void NcfLexer::next(Token& token) {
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
            return cutWord(p, kKeywords, token);  // exact and case-sensitive
        case Start::Zero:
            if (p[1] == 'x' || p[1] == 'X') return cutHexNumber(p, token);
            return cutNumber(p, token);
        case Start::Digit:
            return cutNumber(p, token);
        case Start::Quote:
            return cutNcfString(p, token);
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
    // Punctuation, or an Unknown token for any other byte ('/' that starts no
    // comment, ...).
    makeToken(token, kByteKinds[*p], p, p + 1);
}

// Blanks and comments up to the next token, then next() again from there.
void NcfLexer::nextAfterBlank(const char* p, Token& token) {
    cursor_ = skipBlanksAndComments(p);
    next(token);
}

void NcfLexer::cutNcfString(const char* quote, Token& token) {
    cutString(quote, token);
    reencode(token);
}

// "0x" and every hexadecimal digit after it, converted on the way. The prefix
// alone is a token too, which converts as the decimal 0 it starts with.
void NcfLexer::cutHexNumber(const char* p, Token& token) {
    const char* const start = p;
    const char* const digits = p + 2;
    std::uint64_t mantissa = 0;  // wraps past 15 digits, which `digits` tells
    for (p = digits; common::isHexDigit(*p); ++p) mantissa = mantissa * 16 + hexDigitOf(*p);
    const bool any = p != digits;
    number_ = common::ScannedNumber{mantissa, any ? static_cast<std::int32_t>(p - digits) : 1, 0, false, any};
    makeToken(token, TokenType::IntegerLiteral, start, p);
}

// String literals are ISO 8859-1 and become UTF-8. Plain ASCII needs no copy;
// otherwise the text is built in the lexer's buffer, which keeps its capacity
// from one string to the next.
void NcfLexer::reencode(Token& token) {
    unsigned char bytes = 0;  // all bytes or'ed: bit 7 tells whether any needs re-encoding
    for (const char c : token.text) bytes |= static_cast<unsigned char>(c);
    if ((bytes & 0x80) == 0) return;
    buffer_.clear();
    for (const char c : token.text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            buffer_ += static_cast<char>(b);
        } else {
            buffer_ += static_cast<char>(0xC0 | (b >> 6));
            buffer_ += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    token.text = buffer_;
}

}  // namespace ncf
