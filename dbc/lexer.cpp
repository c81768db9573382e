#include "dbc/lexer.h"

#include <cstring>
#include <unordered_map>

namespace dbc {

namespace {

// Byte classes. Identifier characters are ASCII letters, digits and the
// underscore; bytes from 0x80 upward belong to no class.
enum : unsigned char {
    kDigit = 1,
    kLetter = 2,       // A-Z, a-z, _
    kKeywordByte = 4,  // A-Z, _: every keyword is made of these
    kSkipStart = 8,    // blank, tab, line feed, carriage return, slash
};

struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses() {
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kLetter;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kLetter | kKeywordByte;
        of[static_cast<unsigned char>('_')] = kLetter | kKeywordByte;
        for (char c : {' ', '\t', '\n', '\r', '/'}) of[static_cast<unsigned char>(c)] = kSkipStart;
    }
};

constexpr ByteClasses kBytes;

unsigned char classOf(char c) { return kBytes.of[static_cast<unsigned char>(c)]; }
bool isDigit(char c) { return (classOf(c) & kDigit) != 0; }
bool digitAt(const char* p, const char* end) { return p < end && isDigit(*p); }

// Keywords are 3 to 15 bytes of capitals and underscores; most words fail
// this test on their first bytes and never reach the hash lookup.
bool mayBeKeyword(std::string_view word) {
    if (word.size() < 3 || word.size() > 15) return false;
    for (char c : word) {
        if ((classOf(c) & kKeywordByte) == 0) return false;
    }
    return true;
}

const std::unordered_map<std::string_view, TokenType>& keywordTable() {
    static const std::unordered_map<std::string_view, TokenType> table = {
        {"VERSION", TokenType::VERSION},
        {"BU_", TokenType::BU_},
        {"BO_", TokenType::BO_},
        {"SG_", TokenType::SG_},
        {"SIG_VALTYPE_", TokenType::SIG_VALTYPE_},
        {"BO_TX_BU_", TokenType::BO_TX_BU_},
        {"VAL_TABLE_", TokenType::VAL_TABLE_},
        {"NS_", TokenType::NS_},
        {"BS_", TokenType::BS_},
        {"EV_", TokenType::EV_},
        {"ENVVAR_DATA_", TokenType::ENVVAR_DATA_},
        {"VAL_", TokenType::VAL_},
        {"CM_", TokenType::CM_},
        {"BA_DEF_", TokenType::BA_DEF_},
        {"BA_DEF_REL_", TokenType::BA_DEF_REL_},
        {"BA_DEF_DEF_", TokenType::BA_DEF_DEF_},
        {"BA_DEF_DEF_REL_", TokenType::BA_DEF_DEF_REL_},
        {"BA_", TokenType::BA_},
        {"BA_REL_", TokenType::BA_REL_},
        {"SIG_GROUP_", TokenType::SIG_GROUP_},
        {"CAT_DEF_", TokenType::CAT_DEF_},
        {"CAT_", TokenType::CAT_},
        {"SGTYPE_", TokenType::SGTYPE_},
        {"INT", TokenType::INT},
        {"HEX", TokenType::HEX},
        {"FLOAT", TokenType::FLOAT},
        {"STRING", TokenType::STRING},
        {"ENUM", TokenType::ENUM},
        {"SG_MUL_VAL_", TokenType::SG_MUL_VAL_},
        {"BU_SG_REL_", TokenType::BU_SG_REL_},
        {"BU_EV_REL_", TokenType::BU_EV_REL_},
        {"BU_BO_REL_", TokenType::BU_BO_REL_},
    };
    return table;
}

constexpr std::string_view kEndOfFileText = "<EOF>";

}  // namespace

TokenType keywordKind(std::string_view word) {
    if (!mayBeKeyword(word)) return TokenType::Identifier;
    const auto& table = keywordTable();
    auto found = table.find(word);
    return found == table.end() ? TokenType::Identifier : found->second;
}

DbcLexer::DbcLexer(const std::string& filename, std::string content)
    : content_(common::loadText(filename, std::move(content))), filename_(filename) {}

// Blanks, line ends and both kinds of comment. A carriage return does not
// move the column, so CR LF files report the same columns as LF files; a line
// comment does not move it either. An unclosed block comment runs silently to
// the end of the input.
void DbcLexer::skipBlanksAndComments() {
    const char* const begin = content_.data();
    const char* const end = begin + content_.size();
    const char* p = begin + pos_;
    std::uint64_t line = line_;
    std::uint64_t column = column_;
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t') {
            ++p;
            ++column;
        } else if (c == '\n') {
            ++p;
            ++line;
            column = 1;
        } else if (c == '\r') {
            ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '/') {
            // Up to the line feed, which the next pass counts.
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            p = lf ? static_cast<const char*>(lf) : end;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            column += 2;
            while (p < end) {
                if (*p == '*' && p + 1 < end && p[1] == '/') {
                    p += 2;
                    column += 2;
                    break;
                }
                if (*p == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
                ++p;
            }
        } else {
            break;
        }
    }
    pos_ = static_cast<std::size_t>(p - begin);
    line_ = line;
    column_ = column;
}

Token DbcLexer::nextToken() {
    // Most tokens follow another one directly or after one blank.
    if (pos_ < content_.size() && (classOf(content_[pos_]) & kSkipStart) != 0) skipBlanksAndComments();
    const char* const end = content_.data() + content_.size();
    const char* const p = content_.data() + pos_;
    if (p == end) return Token{TokenType::EndOfFile, kEndOfFileText, line_, column_};

    const char c = *p;
    if (c == '"') return cutString();
    if (isDigit(c) || ((c == '+' || c == '-' || c == '.') && digitAt(p + 1, end))) return cutNumber();
    if (classOf(c) & kLetter) return cutWord();
    return cutPunctuation();
}

// One byte: a punctuation mark, a lone sign, or an Unknown token for any other
// byte (a lone '.' or '/', '=', a byte of a multi-byte character, ...).
Token DbcLexer::cutPunctuation() {
    TokenType type = TokenType::Unknown;
    switch (content_[pos_]) {
        case '+':
            type = TokenType::Plus;
            break;
        case '-':
            type = TokenType::Minus;
            break;
        case '(':
            type = TokenType::LeftParen;
            break;
        case ')':
            type = TokenType::RightParen;
            break;
        case ',':
            type = TokenType::Comma;
            break;
        case ':':
            type = TokenType::Colon;
            break;
        case ';':
            type = TokenType::Semicolon;
            break;
        case '@':
            type = TokenType::At;
            break;
        case '[':
            type = TokenType::LeftBracket;
            break;
        case ']':
            type = TokenType::RightBracket;
            break;
        case '|':
            type = TokenType::Pipe;
            break;
        default:
            break;
    }
    const Token token{type, std::string_view(content_.data() + pos_, 1), line_, column_};
    ++pos_;
    ++column_;
    return token;
}

// The text between the quotes, escapes kept raw: a backslash and the byte
// after it are both kept, and a quote there does not end the string. A string
// still open at the end of the input is reported at its opening quote and
// returned with everything up to the end.
Token DbcLexer::cutString() {
    const char* const begin = content_.data();
    const char* const end = begin + content_.size();
    const char* const start = begin + pos_ + 1;
    const char* p = start;
    std::uint64_t line = line_;
    std::uint64_t column = column_ + 1;
    Token token{TokenType::StringLiteral, {}, line_, column_};
    for (;;) {
        if (p == end) {
            diagnostics_.push_back(common::Diagnostic{common::Diagnostic::Severity::Error, filename_, token.line,
                                                      token.column, "Unterminated string literal"});
            token.text = std::string_view(start, static_cast<std::size_t>(end - start));
            break;
        }
        const char c = *p;
        if (c == '"') {
            token.text = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            ++column;
            break;
        }
        if (c == '\\' && p + 1 < end) {
            if (p[1] == '\n') {
                ++line;
                column = 1;
            } else {
                column += 2;
            }
            p += 2;
            continue;
        }
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        ++p;
    }
    pos_ = static_cast<std::size_t>(p - begin);
    line_ = line;
    column_ = column;
    return token;
}

// [sign] then digits, at most one '.', and exponents (e or E, an optional
// sign, at least one digit), in any order: "1e5.5" is one number. A float is a
// number with a '.' or an exponent.
Token DbcLexer::cutNumber() {
    const char* const start = content_.data() + pos_;
    const char* const end = content_.data() + content_.size();
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    bool dot = false;
    bool exponent = false;
    for (;;) {
        while (digitAt(p, end)) ++p;
        if (p < end && *p == '.' && !dot) {
            dot = true;
            ++p;
            continue;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            const char* digits = p + 1;
            if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
            if (digitAt(digits, end)) {
                exponent = true;
                p = digits;
                continue;
            }
        }
        break;
    }
    const auto length = static_cast<std::size_t>(p - start);
    const Token token{dot || exponent ? TokenType::FloatLiteral : TokenType::IntegerLiteral,
                      std::string_view(start, length), line_, column_};
    pos_ += length;
    column_ += length;
    return token;
}

// Letters, digits and underscores; a word is looked up as a keyword only when
// it is made of capitals and underscores alone.
Token DbcLexer::cutWord() {
    const char* const start = content_.data() + pos_;
    const char* const end = content_.data() + content_.size();
    const char* p = start;
    unsigned char allKeywordBytes = kKeywordByte;
    for (; p < end; ++p) {
        const unsigned char kind = classOf(*p);
        if ((kind & (kLetter | kDigit)) == 0) break;
        allKeywordBytes &= kind;
    }
    const auto length = static_cast<std::size_t>(p - start);
    const std::string_view word(start, length);
    const TokenType type = allKeywordBytes != 0 ? keywordKind(word) : TokenType::Identifier;
    const Token token{type, word, line_, column_};
    pos_ += length;
    column_ += length;
    return token;
}

}  // namespace dbc
