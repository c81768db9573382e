#include "ncf/lexer.h"

#include <array>
#include <charconv>

#include "common/comments.h"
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

// What a byte that starts a token makes of it. Blank covers everything the
// skip loop may take, '/' included: a '/' that starts no comment is a token.
enum class Start : unsigned char { Byte, Blank, Letter, Zero, Digit, Quote, SignOrDot, Nul };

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
            classOf[c] = kLetter;
            startOf[c] = Start::Letter;
        }
        for (int c = 'a'; c <= 'f'; ++c) classOf[c] |= kHexLetter;
        for (int c = 'A'; c <= 'F'; ++c) classOf[c] |= kHexLetter;
        classOf[byteOf('_')] = kLetter;
        startOf[byteOf('_')] = Start::Letter;
        startOf[byteOf('0')] = Start::Zero;
        startOf[byteOf('"')] = Start::Quote;
        startOf[byteOf('+')] = Start::SignOrDot;
        startOf[byteOf('-')] = Start::SignOrDot;
        startOf[byteOf('.')] = Start::SignOrDot;
        startOf[0] = Start::Nul;
        for (const char c : {' ', '\t', '\n', '\r', '/'}) startOf[byteOf(c)] = Start::Blank;
        byteKind[byteOf(':')] = TokenType::Colon;
        byteKind[byteOf(';')] = TokenType::Semicolon;
        byteKind[byteOf(',')] = TokenType::Comma;
        byteKind[byteOf('{')] = TokenType::LeftBrace;
        byteKind[byteOf('}')] = TokenType::RightBrace;
        byteKind[byteOf('(')] = TokenType::LeftParen;
        byteKind[byteOf(')')] = TokenType::RightParen;
        byteKind[byteOf('[')] = TokenType::LeftBracket;
        byteKind[byteOf(']')] = TokenType::RightBracket;
        byteKind[byteOf('=')] = TokenType::Equals;
        byteKind[byteOf('+')] = TokenType::Plus;
        byteKind[byteOf('-')] = TokenType::Minus;
    }
};

constexpr ByteTables kBytes;

constexpr unsigned char classOf(char c) { return kBytes.classOf[byteOf(c)]; }
constexpr Start startOf(char c) { return kBytes.startOf[byteOf(c)]; }
constexpr bool isDigit(char c) { return classOf(c) & kDigit; }
constexpr bool isHexDigit(char c) { return classOf(c) & (kDigit | kHexLetter); }
constexpr bool isWordChar(char c) { return classOf(c) & (kLetter | kDigit); }  // ASCII letters, digits and '_'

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
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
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

NcfLexer::NcfLexer(const std::string& filename, std::string content) : TextScanner(filename, std::move(content)) {
    if (content_.size() > 2 && content_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        cursor_ += 3;
        lineStart_ += 3;
    }
}

void NcfLexer::next(Token& token) {
    const char* p = cursor_;
    if (startOf(*p) == Start::Blank) p = skipBlanksAndComments(p);
    const char c = *p;
    switch (startOf(c)) {
        case Start::Letter:
            cutWord(p, token);
            return;
        case Start::Zero:
            if (p[1] == 'x' || p[1] == 'X') {
                cutHexNumber(p, token);
                return;
            }
            cutNumber(p, token);
            return;
        case Start::Digit:
            cutNumber(p, token);
            return;
        case Start::Quote:
            cutString(p, token);
            return;
        case Start::SignOrDot:
            // A sign or a point directly before a digit starts a number;
            // alone, a sign is Plus or Minus and a point is Unknown.
            if (isDigit(p[1])) {
                cutNumber(p, token);
                return;
            }
            break;
        case Start::Nul:
            if (p == end_) {
                cursor_ = p;
                token = Token{TokenType::EndOfFile, kEndOfFileText, line_, columnOf(p)};
                return;
            }
            break;
        case Start::Blank:  // a '/' that starts no comment
        case Start::Byte:
            break;
    }
    // Punctuation, or an Unknown token for any other byte.
    cutByte(p, kBytes.byteKind[byteOf(c)], token);
}

// Blanks, line ends and both kinds of comment. A carriage return takes no
// column, so CRLF text has the same positions as LF text; a line comment takes
// none either, which shows only when it ends the input.
const char* NcfLexer::skipBlanksAndComments(const char* p) {
    for (;;) {
        // Most tokens stand one space apart, and indentation comes in runs
        // of spaces: those take the shortest way.
        while (*p == ' ') ++p;
        if (startOf(*p) != Start::Blank) return p;
        switch (*p) {
            case '\t':
                ++p;
                break;
            case '\n':
                ++line_;
                lineStart_ = ++p;
                break;
            case '\r':
                ++p;
                ++lineStart_;
                break;
            case '/':
                if (p[1] == '/') {
                    p = common::skipLineComment(p, end_, lineStart_);
                } else if (p[1] == '*') {
                    p = common::skipBlockComment(p, end_, line_, lineStart_);
                } else {
                    return p;
                }
                break;
            default:
                return p;
        }
    }
}

void NcfLexer::cutByte(const char* p, TokenType type, Token& token) {
    cursor_ = p + 1;
    token = Token{type, std::string_view(p, 1), line_, columnOf(p)};
}

void NcfLexer::cutWord(const char* p, Token& token) {
    const char* const start = p;
    while (isWordChar(*++p)) {
    }
    cursor_ = p;
    const std::string_view word(start, static_cast<std::size_t>(p - start));
    token = Token{kKeywords.find(word), word, line_, columnOf(start)};  // exact and case-sensitive
}

// "0x" and every hexadecimal digit after it; the prefix alone is a token too.
void NcfLexer::cutHexNumber(const char* p, Token& token) {
    const char* const start = p;
    p += 2;
    while (isHexDigit(*p)) ++p;
    cursor_ = p;
    token = Token{TokenType::IntegerLiteral, std::string_view(start, static_cast<std::size_t>(p - start)), line_,
                  columnOf(start)};
}

// A decimal number. The scan goes on after an exponent, so a later point (the
// first of the number) or a second exponent joins the same token: "1e5.3" is
// one token, which the conversion reads as far as it can.
void NcfLexer::cutNumber(const char* p, Token& token) {
    const char* const start = p;
    bool seenDot = false;
    bool isFloat = false;
    if (*p == '+' || *p == '-') ++p;
    for (;;) {
        while (isDigit(*p)) ++p;
        if (*p == '.' && !seenDot) {
            seenDot = true;
            isFloat = true;
            ++p;
        } else if ((*p == 'e' || *p == 'E') && (isDigit(p[1]) || ((p[1] == '+' || p[1] == '-') && isDigit(p[2])))) {
            // The sign, if any, goes with the exponent; its digits follow.
            p += isDigit(p[1]) ? 1 : 2;
            isFloat = true;
        } else {
            break;
        }
    }
    cursor_ = p;
    token = Token{isFloat ? TokenType::FloatLiteral : TokenType::IntegerLiteral,
                  std::string_view(start, static_cast<std::size_t>(p - start)), line_, columnOf(start)};
}

// The bytes between the quotes, escapes kept raw; the position is the opening
// quote's. An open string takes the rest of the input and is reported.
void NcfLexer::cutString(const char* p, Token& token) {
    const char* const end = end_;
    const std::uint64_t line = line_;
    const std::uint64_t column = columnOf(p);
    const char* const start = ++p;
    unsigned char bytes = 0;  // all bytes or'ed: bit 7 tells whether any needs re-encoding
    for (; p < end; ++p) {
        if (*p == '"') {
            cursor_ = p + 1;
            token = Token{TokenType::StringLiteral, stringText(start, p, bytes & 0x80), line, column};
            return;
        }
        bytes |= byteOf(*p);
        // The escaped byte is kept as it is, and a quote there does not end
        // the string.
        if (*p == '\\' && p + 1 < end) bytes |= byteOf(*++p);
        if (*p == '\n') {
            ++line_;
            lineStart_ = p + 1;
        }
    }
    cursor_ = end;
    reportUnterminatedString(line, column);
    token = Token{TokenType::StringLiteral, stringText(start, end, bytes & 0x80), line, column};
}

// String literals are ISO 8859-1 and become UTF-8. Plain ASCII needs no copy;
// otherwise the text is built in the lexer's buffer, which keeps its capacity
// from one string to the next.
std::string_view NcfLexer::stringText(const char* start, const char* end, bool reencode) {
    if (!reencode) return std::string_view(start, static_cast<std::size_t>(end - start));
    buffer_.clear();
    for (const char* p = start; p < end; ++p) {
        const unsigned char b = byteOf(*p);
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
