#include "dbc/lexer.h"

#include <array>

#include "common/comments.h"
#include "common/keywords.h"

namespace dbc {

namespace {

// Byte classes. Identifier characters are ASCII letters, digits and the
// underscore; bytes from 0x80 upward belong to no class.
enum : unsigned char {
    kDigit = 1,
    kLetter = 2,       // A-Z, a-z, _
    kKeywordByte = 4,  // A-Z, _: every keyword is made of these
    kStringStop = 8,   // '"', '\\', line feed, NUL: where a string scan looks closer
};

// What a byte that starts a token makes of it.
enum class Start : unsigned char { Byte, Quote, Sign, Dot, Digit, Letter };

struct ByteTables {
    unsigned char classOf[256] = {};
    Start startOf[256] = {};
    TokenType byteKind[256] = {};  // the kind of a one-byte token
    constexpr ByteTables() {
        for (auto& kind : byteKind) kind = TokenType::Unknown;
        for (int c = '0'; c <= '9'; ++c) {
            classOf[c] = kDigit;
            startOf[c] = Start::Digit;
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            classOf[c] = kLetter;
            startOf[c] = Start::Letter;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            classOf[c] = kLetter | kKeywordByte;
            startOf[c] = Start::Letter;
        }
        classOf[byteOf('_')] = kLetter | kKeywordByte;
        startOf[byteOf('_')] = Start::Letter;
        for (char c : {'"', '\\', '\n', '\0'}) classOf[byteOf(c)] = kStringStop;
        startOf[byteOf('"')] = Start::Quote;
        startOf[byteOf('+')] = Start::Sign;
        startOf[byteOf('-')] = Start::Sign;
        startOf[byteOf('.')] = Start::Dot;
        byteKind[byteOf('+')] = TokenType::Plus;
        byteKind[byteOf('-')] = TokenType::Minus;
        byteKind[byteOf('(')] = TokenType::LeftParen;
        byteKind[byteOf(')')] = TokenType::RightParen;
        byteKind[byteOf(',')] = TokenType::Comma;
        byteKind[byteOf(':')] = TokenType::Colon;
        byteKind[byteOf(';')] = TokenType::Semicolon;
        byteKind[byteOf('@')] = TokenType::At;
        byteKind[byteOf('[')] = TokenType::LeftBracket;
        byteKind[byteOf(']')] = TokenType::RightBracket;
        byteKind[byteOf('|')] = TokenType::Pipe;
    }
    static constexpr unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }
};

constexpr ByteTables kBytes;

unsigned char classOf(char c) { return kBytes.classOf[static_cast<unsigned char>(c)]; }
bool isDigit(char c) { return (classOf(c) & kDigit) != 0; }

// In the order of their kinds, from VERSION on.
constexpr std::array<std::string_view, 32> kKeywordWords = {
    "VERSION",     "BU_",         "BO_",         "SG_",         "SIG_VALTYPE_", "BO_TX_BU_",      "VAL_TABLE_",
    "NS_",         "BS_",         "EV_",         "ENVVAR_DATA_", "VAL_",        "CM_",            "BA_DEF_",
    "BA_DEF_REL_", "BA_DEF_DEF_", "BA_DEF_DEF_REL_", "BA_",      "BA_REL_",     "SIG_GROUP_",     "CAT_DEF_",
    "CAT_",        "SGTYPE_",     "INT",         "HEX",          "FLOAT",       "STRING",         "ENUM",
    "SG_MUL_VAL_", "BU_SG_REL_",  "BU_EV_REL_",  "BU_BO_REL_",
};

// Built by the compiler: no initialisation at run time.
constexpr common::KeywordTable<TokenType> kKeywords(kKeywordWords, static_cast<int>(TokenType::VERSION));

constexpr std::string_view kEndOfFileText = "<EOF>";

}  // namespace

void DbcLexer::next(Token& token) {
    const char* const p = skipBlanksAndComments(cursor_);
    if (p == end_) {
        cursor_ = p;
        token = Token{TokenType::EndOfFile, kEndOfFileText, line_, columnOf(p)};
        return;
    }
    const auto byte = static_cast<unsigned char>(*p);
    switch (kBytes.startOf[byte]) {
        case Start::Quote:
            return cutString(p, token);
        case Start::Digit:
            return cutNumber(p, token);
        case Start::Letter:
            return cutWord(p, token);
        case Start::Sign:
        case Start::Dot:
            // A sign or a point directly before a digit starts a number;
            // alone, a sign is Plus or Minus and a point is Unknown.
            if (isDigit(p[1])) return cutNumber(p, token);
            break;
        case Start::Byte:
            break;
    }
    // Punctuation, or an Unknown token for any other byte: '=', '{', a lone
    // '/', a byte of a multi-byte character, ...
    cursor_ = p + 1;
    token = Token{kBytes.byteKind[byte], std::string_view(p, 1), line_, columnOf(p)};
}

// Blanks, line ends and both kinds of comment. A carriage return takes no
// column, so CR LF files report the same columns as LF files. A line comment
// takes none either, which shows only when it ends the input.
const char* DbcLexer::skipBlanksAndComments(const char* p) {
    const char* const end = end_;
    for (;;) {
        switch (*p) {
            case ' ':
            case '\t':
                ++p;
                break;
            case '\n':
                ++p;
                ++line_;
                lineStart_ = p;
                break;
            case '\r':
                ++p;
                ++lineStart_;
                break;
            case '/':
                if (p[1] == '/') {
                    p = common::skipLineComment(p, end, lineStart_);
                } else if (p[1] == '*') {
                    p = common::skipBlockComment(p, end, line_, lineStart_);
                } else {
                    return p;
                }
                break;
            default:
                // The NUL after the text stops the scan at the end; a NUL
                // inside it is a token.
                return p;
        }
    }
}

// The text between the quotes, escapes kept raw: a backslash and the byte
// after it are both kept, and a quote there does not end the string. A string
// still open at the end of the input is reported at its opening quote and
// returned with everything up to the end.
void DbcLexer::cutString(const char* p, Token& token) {
    const char* const end = end_;
    token.type = TokenType::StringLiteral;
    token.line = line_;
    token.column = columnOf(p);
    const char* const start = ++p;
    for (;;) {
        // Ordinary bytes in one run; the NUL after the text stops it too.
        while ((classOf(*p) & kStringStop) == 0) ++p;
        const char c = *p;
        if (c == '"') {
            token.text = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            break;
        }
        if (p == end) {
            reportUnterminatedString(token.line, token.column);
            token.text = std::string_view(start, static_cast<std::size_t>(end - start));
            break;
        }
        if (c == '\\' && p + 1 < end) ++p;  // the escaped byte, a line feed included, is kept as it is
        if (*p == '\n') {
            ++line_;
            lineStart_ = p + 1;
        }
        ++p;
    }
    cursor_ = p;
}

// [sign] then digits, at most one '.', and exponents (e or E, an optional
// sign, at least one digit), in any order: "1e5.5" is one number. A float is a
// number with a '.' or an exponent.
void DbcLexer::cutNumber(const char* p, Token& token) {
    const char* const start = p;
    if (*p == '+' || *p == '-') ++p;
    bool dot = false;
    bool exponent = false;
    for (;;) {
        while (isDigit(*p)) ++p;
        if (*p == '.' && !dot) {
            dot = true;
            ++p;
            continue;
        }
        if (*p == 'e' || *p == 'E') {
            const char* digits = p + 1;
            if (*digits == '+' || *digits == '-') ++digits;
            if (isDigit(*digits)) {
                exponent = true;
                p = digits;
                continue;
            }
        }
        break;
    }
    cursor_ = p;
    token = Token{dot || exponent ? TokenType::FloatLiteral : TokenType::IntegerLiteral,
                  std::string_view(start, static_cast<std::size_t>(p - start)), line_, columnOf(start)};
}

// Letters, digits and underscores; a word is looked up as a keyword only when
// it is made of capitals and underscores alone.
void DbcLexer::cutWord(const char* p, Token& token) {
    const char* const start = p;
    unsigned char allKeywordBytes = kKeywordByte;
    for (;; ++p) {
        const unsigned char kind = classOf(*p);
        if ((kind & (kLetter | kDigit)) == 0) break;
        allKeywordBytes &= kind;
    }
    const std::string_view word(start, static_cast<std::size_t>(p - start));
    cursor_ = p;
    token = Token{allKeywordBytes != 0 ? kKeywords.find(word) : TokenType::Identifier, word, line_, columnOf(start)};
}

}  // namespace dbc
