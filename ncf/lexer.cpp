#include "ncf/lexer.h"

#include <array>
#include <charconv>
#include <cstring>

#include "common/keywords.h"
#include "common/numbers.h"

namespace ncf {

namespace {

constexpr std::size_t kKinds = static_cast<std::size_t>(TokenType::free_text) + 1;

// Indexed by kind. The keyword entries double as the keyword table.
constexpr std::array<std::string_view, kKinds> kSpellings = {
    "identifier",
    "integer",
    "number",
    "string literal",
    ":",
    ";",
    ",",
    "{",
    "}",
    "(",
    ")",
    "[",
    "]",
    "=",
    "+",
    "-",
    "<EOF>",
    "unknown character",
    "node_capability_file",
    "LIN_language_version",
    "node",
    "general",
    "LIN_protocol_version",
    "supplier",
    "function",
    "variant",
    "bitrate",
    "automatic",
    "min",
    "max",
    "select",
    "kbps",
    "sends_wake_up_signal",
    "yes",
    "no",
    "volt_range",
    "temp_range",
    "conformance",
    "diagnostic",
    "NAD",
    "to",
    "diagnostic_class",
    "P2_min",
    "ST_min",
    "N_As_timeout",
    "N_Cr_timeout",
    "support_sid",
    "max_message_length",
    "ms",
    "frames",
    "publish",
    "subscribe",
    "length",
    "min_period",
    "max_period",
    "event_triggered_frame",
    "signals",
    "size",
    "init_value",
    "offset",
    "encoding",
    "logical_value",
    "physical_value",
    "bcd_value",
    "ascii_value",
    "status_management",
    "response_error",
    "fault_state_signals",
    "free_text",
};

constexpr std::string_view kEndOfFileText = "<EOF>";

constexpr unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }

// Byte classes, looked up once per byte in the scanning loops.
enum : unsigned char { kDigit = 1, kHexLetter = 2, kLetter = 4 };

constexpr std::array<unsigned char, 256> makeByteClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = kLetter;
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kLetter;
    for (int c = 'a'; c <= 'f'; ++c) classes[c] |= kHexLetter;
    for (int c = 'A'; c <= 'F'; ++c) classes[c] |= kHexLetter;
    classes['_'] = kLetter;
    return classes;
}

constexpr std::array<unsigned char, 256> kByteClasses = makeByteClasses();

constexpr bool isDigit(char c) { return kByteClasses[byteOf(c)] & kDigit; }
constexpr bool isHexDigit(char c) { return kByteClasses[byteOf(c)] & (kDigit | kHexLetter); }
constexpr bool isLetter(char c) { return kByteClasses[byteOf(c)] & kLetter; }  // ASCII letters and '_'
constexpr bool isWordChar(char c) { return kByteClasses[byteOf(c)] & (kLetter | kDigit); }

// The keyword entries of kSpellings, from the first keyword kind on.
constexpr auto keywordSpellings() {
    constexpr std::size_t first = static_cast<std::size_t>(TokenType::node_capability_file);
    std::array<std::string_view, kKinds - first> words{};
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = kSpellings[first + i];
    return words;
}

// Built by the compiler: no initialisation at run time.
constexpr common::KeywordTable<TokenType> kKeywords(keywordSpellings(),
                                                     static_cast<int>(TokenType::node_capability_file));

}  // namespace

std::string_view spellingOf(TokenType type) { return kSpellings[static_cast<std::size_t>(type)]; }

std::int32_t toInt32(std::string_view text) {
    int base = 10;
    std::size_t maxShortDigits = 9;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        maxShortDigits = 7;
        text.remove_prefix(2);
    }
    // Nine decimal or seven hexadecimal digits always fit, and nearly every
    // value in a file is that short: those are read right here. Longer texts,
    // and texts that are not all digits, take the general conversion.
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() > first && text.size() - first <= maxShortDigits) {
        std::int32_t value = 0;
        std::size_t i = first;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (isDigit(c)) value = value * base + (c - '0');
            else if (base == 16 && isHexDigit(c)) value = value * 16 + ((c | 0x20) - 'a' + 10);
            else break;
        }
        if (i == text.size()) return negative ? -value : value;
    }
    std::int64_t value = 0;
    if (!common::parseInt64(text, base, value)) return 0;
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

double toDouble(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Correctly rounded like strtod's hexadecimal form, also beyond 53 bits.
        double value = 0.0;
        const auto result = std::from_chars(text.data() + 2, text.data() + text.size(), value, std::chars_format::hex);
        return result.ec == std::errc() ? value : 0.0;
    }
    double value = 0.0;
    return common::parseDouble(text, value) ? value : 0.0;
}

NcfLexer::NcfLexer(const std::string& filename, std::string content)
    : content_(common::loadText(filename, std::move(content))), filename_(filename) {
    if (content_.size() > 2 && content_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
}

// The loops below read at most one byte past the last one they take, which
// may be the NUL that std::string keeps after its content: no class matches it.
void NcfLexer::skipBlanksAndComments() {
    const char* const data = content_.data();
    const std::size_t end = content_.size();
    std::size_t i = pos_;
    std::uint64_t line = line_;
    std::uint64_t column = column_;
    while (i < end) {
        const char c = data[i];
        if (c == ' ' || c == '\t') {
            // Indentation comes in runs.
            const std::size_t first = i;
            do ++i;
            while (data[i] == ' ' || data[i] == '\t');
            column += i - first;
        } else if (c == '\n') {
            ++i;
            ++line;
            column = 1;
        } else if (c == '\r') {
            ++i;
        } else if (c == '/' && data[i + 1] == '/') {
            // Up to the line feed, which the next pass counts; the column
            // does not move over the comment.
            const void* lf = std::memchr(data + i, '\n', end - i);
            i = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : end;
        } else if (c == '/' && data[i + 1] == '*') {
            // An unclosed comment runs to the end of the input, without a report.
            i += 2;
            column += 2;
            for (; i < end; ++i) {
                if (data[i] == '*' && data[i + 1] == '/') {
                    i += 2;
                    column += 2;
                    break;
                }
                if (data[i] == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
        } else {
            break;
        }
    }
    pos_ = i;
    line_ = line;
    column_ = column;
}

Token NcfLexer::nextToken() {
    skipBlanksAndComments();
    if (pos_ >= content_.size()) return Token{TokenType::EndOfFile, kEndOfFileText, line_, column_};

    const char c = content_[pos_];
    const char next = content_[pos_ + 1];  // the terminating NUL after the last byte
    if (isLetter(c)) return cutWord();
    if (c == '0' && (next == 'x' || next == 'X')) return cutHexNumber();
    if (isDigit(c)) return cutNumber();
    switch (c) {
        case '"': return cutString();
        case '+': return isDigit(next) ? cutNumber() : cutByte(TokenType::Plus);
        case '-': return isDigit(next) ? cutNumber() : cutByte(TokenType::Minus);
        case '.': return isDigit(next) ? cutNumber() : cutByte(TokenType::Unknown);
        case ':': return cutByte(TokenType::Colon);
        case ';': return cutByte(TokenType::Semicolon);
        case ',': return cutByte(TokenType::Comma);
        case '{': return cutByte(TokenType::LeftBrace);
        case '}': return cutByte(TokenType::RightBrace);
        case '(': return cutByte(TokenType::LeftParen);
        case ')': return cutByte(TokenType::RightParen);
        case '[': return cutByte(TokenType::LeftBracket);
        case ']': return cutByte(TokenType::RightBracket);
        case '=': return cutByte(TokenType::Equals);
        default: return cutByte(TokenType::Unknown);
    }
}

Token NcfLexer::cutByte(TokenType type) {
    Token token{type, std::string_view(content_.data() + pos_, 1), line_, column_};
    ++pos_;
    ++column_;
    return token;
}

Token NcfLexer::cutWord() {
    const char* const data = content_.data();
    const std::size_t start = pos_;
    std::size_t i = start + 1;
    while (isWordChar(data[i])) ++i;
    const std::string_view word(data + start, i - start);
    const Token token{kKeywords.find(word), word, line_, column_};  // exact and case-sensitive
    pos_ = i;
    column_ += i - start;
    return token;
}

// "0x" and every hexadecimal digit after it; the prefix alone is a token too.
Token NcfLexer::cutHexNumber() {
    const char* const data = content_.data();
    const std::size_t start = pos_;
    std::size_t i = start + 2;
    while (isHexDigit(data[i])) ++i;
    const Token token{TokenType::IntegerLiteral, std::string_view(data + start, i - start), line_, column_};
    pos_ = i;
    column_ += i - start;
    return token;
}

// A decimal number. The scan goes on after an exponent, so a later point (the
// first of the number) or a second exponent joins the same token: "1e5.3" is
// one token, which the conversion reads as far as it can.
Token NcfLexer::cutNumber() {
    const char* const data = content_.data();
    const std::size_t start = pos_;
    std::size_t i = start;
    bool seenDot = false;
    bool isFloat = false;
    if (data[i] == '+' || data[i] == '-') ++i;
    for (;;) {
        while (isDigit(data[i])) ++i;
        if (data[i] == '.' && !seenDot) {
            seenDot = true;
            isFloat = true;
            ++i;
        } else if ((data[i] == 'e' || data[i] == 'E') &&
                   (isDigit(data[i + 1]) || ((data[i + 1] == '+' || data[i + 1] == '-') && isDigit(data[i + 2])))) {
            // The sign, if any, goes with the exponent; its digits follow.
            i += isDigit(data[i + 1]) ? 1 : 2;
            isFloat = true;
        } else {
            break;
        }
    }
    const Token token{isFloat ? TokenType::FloatLiteral : TokenType::IntegerLiteral,
                      std::string_view(data + start, i - start), line_, column_};
    pos_ = i;
    column_ += i - start;
    return token;
}

// The bytes between the quotes, escapes kept raw; the position is the opening
// quote's. An open string takes the rest of the input and is reported.
Token NcfLexer::cutString() {
    const std::uint64_t line = line_;
    const std::uint64_t column = column_;
    const std::size_t end = content_.size();
    ++pos_;
    ++column_;
    const std::size_t start = pos_;
    unsigned char bytes = 0;  // all bytes or'ed: bit 7 tells whether any needs re-encoding
    while (pos_ < end) {
        const char c = content_[pos_];
        if (c == '"') {
            const Token token{TokenType::StringLiteral, stringText(start, pos_, bytes & 0x80), line, column};
            ++pos_;
            ++column_;
            return token;
        }
        bytes |= byteOf(c);
        if (c == '\\' && pos_ + 1 < end) {
            // The escaped byte is kept as it is, and a quote there does not
            // end the string.
            const char escaped = content_[pos_ + 1];
            bytes |= byteOf(escaped);
            if (escaped == '\n') {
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
    diagnostics_.push_back(common::Diagnostic{common::Diagnostic::Severity::Error, filename_, line, column,
                                              "Unterminated string literal"});
    return Token{TokenType::StringLiteral, stringText(start, end, bytes & 0x80), line, column};
}

// String literals are ISO 8859-1 and become UTF-8. Plain ASCII needs no copy;
// otherwise the text is built in the lexer's buffer, which keeps its capacity
// from one string to the next.
std::string_view NcfLexer::stringText(std::size_t start, std::size_t end, bool reencode) {
    if (!reencode) return std::string_view(content_.data() + start, end - start);
    buffer_.clear();
    for (std::size_t i = start; i < end; ++i) {
        const unsigned char b = byteOf(content_[i]);
        if (b < 0x80) {
            buffer_ += static_cast<char>(b);
        } else {
            buffer_ += static_cast<char>(0xC0 | (b >> 6));
            buffer_ += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return buffer_;
}

}  // namespace ncf
