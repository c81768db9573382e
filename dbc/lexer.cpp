#include "dbc/lexer.h"

#include <cstring>
#include <unordered_map>

namespace dbc {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isWordChar(char c) { return isLetter(c) || isDigit(c); }

// Every keyword is made of capitals and underscores and is 3 to 15 bytes
// long; most identifiers fail this test on their first few bytes and never
// reach the hash lookup.
bool mayBeKeyword(std::string_view word) {
    if (word.size() < 3 || word.size() > 15) return false;
    for (char c : word) {
        if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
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

bool DbcLexer::digitAt(std::size_t i) const { return i < content_.size() && isDigit(content_[i]); }

Token DbcLexer::make(TokenType type, std::size_t start, std::uint64_t line, std::uint64_t column) const {
    return Token{type, std::string_view(content_.data() + start, pos_ - start), line, column};
}

void DbcLexer::skipBlanksAndComments() {
    const std::size_t end = content_.size();
    while (pos_ < end) {
        const char c = content_[pos_];
        if (c == ' ' || c == '\t') {
            ++pos_;
            ++column_;
        } else if (c == '\n') {
            ++pos_;
            ++line_;
            column_ = 1;
        } else if (c == '\r') {
            ++pos_;
        } else if (c == '/' && at(pos_ + 1, '/')) {
            // Up to the line feed, which the next pass counts; the column
            // does not move over the comment.
            const void* lf = std::memchr(content_.data() + pos_, '\n', end - pos_);
            pos_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - content_.data()) : end;
        } else if (c == '/' && at(pos_ + 1, '*')) {
            pos_ += 2;
            column_ += 2;
            while (pos_ < end) {
                if (content_[pos_] == '*' && at(pos_ + 1, '/')) {
                    pos_ += 2;
                    column_ += 2;
                    break;
                }
                if (content_[pos_] == '\n') {
                    ++line_;
                    column_ = 1;
                } else {
                    ++column_;
                }
                ++pos_;
            }
        } else {
            return;
        }
    }
}

Token DbcLexer::nextToken() {
    skipBlanksAndComments();
    if (pos_ >= content_.size()) return Token{TokenType::EndOfFile, kEndOfFileText, line_, column_};

    const char c = content_[pos_];
    if (c == '"') return cutString();
    if ((c == '+' || c == '-') && digitAt(pos_ + 1)) return cutNumber();
    if (isDigit(c) || (c == '.' && digitAt(pos_ + 1))) return cutNumber();
    if (isLetter(c)) return cutWord();

    TokenType type = TokenType::Unknown;
    switch (c) {
        case '+': type = TokenType::Plus; break;
        case '-': type = TokenType::Minus; break;
        case '(': type = TokenType::LeftParen; break;
        case ')': type = TokenType::RightParen; break;
        case ',': type = TokenType::Comma; break;
        case ':': type = TokenType::Colon; break;
        case ';': type = TokenType::Semicolon; break;
        case '@': type = TokenType::At; break;
        case '[': type = TokenType::LeftBracket; break;
        case ']': type = TokenType::RightBracket; break;
        case '|': type = TokenType::Pipe; break;
        default: break;
    }
    const std::size_t start = pos_;
    const std::uint64_t column = column_;
    ++pos_;
    ++column_;
    return make(type, start, line_, column);
}

Token DbcLexer::cutString() {
    const std::uint64_t line = line_;
    const std::uint64_t column = column_;
    const std::size_t end = content_.size();
    ++pos_;
    ++column_;
    const std::size_t start = pos_;
    while (pos_ < end) {
        const char c = content_[pos_];
        if (c == '"') {
            Token token{TokenType::StringLiteral, std::string_view(content_.data() + start, pos_ - start), line,
                        column};
            ++pos_;
            ++column_;
            return token;
        }
        if (c == '\\' && pos_ + 1 < end) {
            // The escaped byte is kept as it is, and a quote there does not
            // end the string.
            if (content_[pos_ + 1] == '\n') {
                ++line_;
                column_ = 1;
            } else {
                column_ += 2;
            }
            pos_ += 2;
            continue;
        }
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
    diagnostics_.push_back(
        common::Diagnostic{common::Diagnostic::Severity::Error, filename_, line, column, "Unterminated string literal"});
    return Token{TokenType::StringLiteral, std::string_view(content_.data() + start, end - start), line, column};
}

Token DbcLexer::cutNumber() {
    const std::size_t start = pos_;
    const std::uint64_t column = column_;
    bool isFloat = false;
    bool seenDot = false;
    if (content_[pos_] == '+' || content_[pos_] == '-') ++pos_;
    for (;;) {
        while (digitAt(pos_)) ++pos_;
        if (at(pos_, '.') && !seenDot) {
            seenDot = true;
            isFloat = true;
            ++pos_;
            continue;
        }
        if (at(pos_, 'e') || at(pos_, 'E')) {
            if (digitAt(pos_ + 1)) {
                pos_ += 1;
            } else if ((at(pos_ + 1, '+') || at(pos_ + 1, '-')) && digitAt(pos_ + 2)) {
                pos_ += 2;
            } else {
                break;
            }
            isFloat = true;
            while (digitAt(pos_)) ++pos_;
            continue;
        }
        break;
    }
    column_ += pos_ - start;
    return make(isFloat ? TokenType::FloatLiteral : TokenType::IntegerLiteral, start, line_, column);
}

Token DbcLexer::cutWord() {
    const std::size_t start = pos_;
    const std::uint64_t column = column_;
    const std::size_t end = content_.size();
    ++pos_;
    while (pos_ < end && isWordChar(content_[pos_])) ++pos_;
    column_ += pos_ - start;
    Token token = make(TokenType::Identifier, start, line_, column);
    token.type = keywordKind(token.text);
    return token;
}

}  // namespace dbc
