// The scanner both lexers are built on: the text and where they are in it,
// the byte classes, blank and comment skipping, words, decimal numbers, string
// ends and the token builder, with their own reports. Each format keeps only
// its own rules on top: which byte starts what, the text of its strings, its
// other number forms, its keywords and one-byte tokens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/diagnostic.h"
#include "common/keywords.h"
#include "common/numbers.h"
#include "common/text.h"

namespace common {

// Byte classes. Word bytes are ASCII letters, digits and the underscore;
// bytes from 0x80 upward belong to no class.
enum : unsigned char {
    kDigit = 1,
    kHexLetter = 2,  // a-f, A-F
    kWordByte = 4,
    kSpace = 8,        // space and tab: skipped with no more thought
    kNumberByte = 16,  // digits, '.', 'e', 'E': what may go on a number
};

// What a byte that starts a token makes of it. Blank covers the bytes the
// skip always takes; a Slash starts a comment, or else is a token.
enum class Start : unsigned char { Byte, Blank, Slash, Letter, Zero, Digit, Quote, SignOrDot, Nul };

struct ByteTables {
    unsigned char classOf[256] = {};
    Start startOf[256] = {};
    constexpr ByteTables() {
        for (int c = '0'; c <= '9'; ++c) {
            classOf[c] = kDigit | kWordByte;
            startOf[c] = Start::Digit;
        }
        for (int c = 'a'; c <= 'z'; ++c) {
            classOf[c] = kWordByte | (c <= 'f' ? kHexLetter : 0);
            startOf[c] = Start::Letter;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            classOf[c] = kWordByte | (c <= 'F' ? kHexLetter : 0);
            startOf[c] = Start::Letter;
        }
        classOf[byteOf('_')] = kWordByte;
        startOf[byteOf('_')] = Start::Letter;
        for (const char c : {'.', 'e', 'E', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
            classOf[byteOf(c)] |= kNumberByte;
        }
        classOf[byteOf(' ')] = kSpace;
        classOf[byteOf('\t')] = kSpace;
        for (const char c : {' ', '\t', '\n', '\r'}) startOf[byteOf(c)] = Start::Blank;
        startOf[byteOf('/')] = Start::Slash;
        startOf[byteOf('0')] = Start::Zero;
        startOf[byteOf('"')] = Start::Quote;
        startOf[byteOf('+')] = Start::SignOrDot;
        startOf[byteOf('-')] = Start::SignOrDot;
        startOf[byteOf('.')] = Start::SignOrDot;
        startOf[0] = Start::Nul;
    }
    static constexpr unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }
};

inline constexpr ByteTables kBytes;

constexpr unsigned char classOf(char c) { return kBytes.classOf[ByteTables::byteOf(c)]; }
constexpr Start startOf(char c) { return kBytes.startOf[ByteTables::byteOf(c)]; }
constexpr bool isDigit(char c) { return (classOf(c) & kDigit) != 0; }
constexpr bool isHexDigit(char c) { return (classOf(c) & (kDigit | kHexLetter)) != 0; }
constexpr bool isWordByte(char c) { return (classOf(c) & kWordByte) != 0; }

// The kind of every one-byte token of a format (its punctuators), Unknown for
// any other byte; built by the compiler from the format's list of kinds.
template <class Kind>
class ByteKinds {
public:
    template <std::size_t N, std::size_t M>
    constexpr ByteKinds(const std::array<std::string_view, N>& spellings, const std::array<Kind, M>& punctuators) {
        for (Kind& kind : kinds_) kind = Kind::Unknown;
        for (const Kind kind : punctuators)
            kinds_[ByteTables::byteOf(spellings[static_cast<std::size_t>(kind)][0])] = kind;
    }
    constexpr Kind operator[](char c) const { return kinds_[ByteTables::byteOf(c)]; }

private:
    Kind kinds_[256] = {};
};

template <class Kind>
class TextScanner {
public:
    using Token = BasicToken<Kind>;

    // The scan positions point into the scanner's own text.
    TextScanner(const TextScanner&) = delete;
    TextScanner& operator=(const TextScanner&) = delete;

    // Problems found while cutting: only "Unterminated string literal".
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

    // The value of the last number token cut, gathered while its digits were
    // read: in a parser with one token of look-ahead, the current token's
    // when that is a number.
    const ScannedNumber& number() const { return number_; }

    // The input, which token texts view (all but the strings a lexer
    // rewrites, which live in a buffer of its own).
    const Text& text() const { return text_; }

protected:
    // Takes `content` when it is not empty, otherwise reads the named file
    // whole; throws std::runtime_error("Cannot open file " + filename) when
    // that file cannot be read.
    TextScanner(const std::string& filename, Text content)
        : text_(loadText(filename, std::move(content))),
          filename_(filename),
          cursor_(text_.bytes().data()),
          end_(text_.bytes().data() + text_.bytes().size()),
          lineStart_(text_.bytes().data()) {}
    ~TextScanner() = default;

    // Blanks, line ends and both kinds of comment, from `p` on: "//" up to the
    // end of the line and "/*" up to the first "*/" (one left open runs
    // silently to the end of the input). Returns the first byte of the next
    // token, or the end.
    //
    // Columns are not counted byte by byte: the column of a byte is its
    // distance from lineStart_, which a line feed resets and a byte that takes
    // no column moves on. A carriage return takes none, so CR LF text has the
    // positions of LF text; nor does a line comment, which shows only when it
    // ends the input. The scans may read the NUL that std::string keeps after
    // the last byte, and stop there; a NUL inside the text is a token.
    const char* skipBlanksAndComments(const char* p) {
        for (;;) {
            while (classOf(*p) & kSpace) ++p;
            switch (*p) {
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
                        p = skipLineComment(p);
                    } else if (p[1] == '*') {
                        p = skipBlockComment(p);
                    } else {
                        return p;
                    }
                    break;
                default:
                    return p;
            }
        }
    }

    // At a '/': whether it starts a comment.
    static bool startsComment(const char* p) { return p[1] == '/' || p[1] == '*'; }

    // The token builder: the token of `kind` from `start` to `stop`, at the
    // position of `start`; the scan goes on at `stop`.
    void makeToken(Token& token, Kind kind, const char* start, const char* stop) {
        cursor_ = stop;
        token.type = kind;
        token.text = std::string_view(start, static_cast<std::size_t>(stop - start));
        token.line = line_;
        token.column = columnOf(start);
    }

    void cutEndOfFile(const char* p, Token& token) {
        cursor_ = p;
        token.type = Kind::EndOfFile;
        token.text = "<EOF>";
        token.line = line_;
        token.column = columnOf(p);
    }

    // Letters, digits and underscores; a word in the table is its keyword.
    void cutWord(const char* p, const KeywordTable<Kind>& keywords, Token& token) {
        const char* const start = p;
        p = wordEnd(p + 1);
        const std::string_view word(start, static_cast<std::size_t>(p - start));
        makeToken(token, keywords.find(word), start, p);
    }

    // The first byte from `p` on that is no word byte. Sixteen bytes at a
    // time where the text has them: words vary in length, and a loop that
    // ends at a different byte each time costs a mispredicted branch per
    // word.
    const char* wordEnd(const char* p) const {
#if defined(__SSE2__)
        while (end_ - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed compares: a range [low, low + n) is moved to start at -128.
            const __m128i folded = _mm_or_si128(bytes, simd_.fold);  // A-Z onto a-z
            const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(folded, simd_.toLetters), simd_.letterEnd);
            const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(bytes, simd_.toDigits), simd_.digitEnd);
            const __m128i underscore = _mm_cmpeq_epi8(bytes, simd_.underscore);
            const int word = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore));
            if (word != 0xFFFF) return p + __builtin_ctz(static_cast<unsigned>(~word));
            p += 16;
        }
#endif
        while (isWordByte(*p)) ++p;
        return p;
    }

    // A decimal number, converted while it is cut (number()): [sign] then
    // digits, at most one '.', and exponents (e or E, an optional sign, at
    // least one digit), in any order, so "1e5.5" is one number. The value is
    // that of the longest prefix strtod reads (sign, digits, point, digits,
    // one exponent). A float is a number with a '.' or an exponent.
    void cutNumber(const char* p, Token& token) {
        // Most numbers are one digit ("0|8@1+"): no loop and no call for them.
        if (isDigit(*p) && !(classOf(p[1]) & kNumberByte)) {
            number_ = ScannedNumber{static_cast<std::uint64_t>(*p - '0'), 1, 0, false, false};
            return makeToken(token, Kind::IntegerLiteral, p, p + 1);
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Up to seven digits and nothing after them that goes on a number:
        // their count and value from one eight-byte load, with no branch per
        // digit (the loop's exit was a mispredicted branch per number).
        if (end_ - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, sizeof bytes);
            const unsigned count = leadingDigits(bytes);
            if (count - 1 < 7 && !(classOf(p[count]) & kNumberByte)) {
                number_ = ScannedNumber{digitsValue(bytes, count), static_cast<std::int32_t>(count), 0, false, false};
                return makeToken(token, Kind::IntegerLiteral, p, p + count);
            }
        }
#endif
        cutLongerNumber(p, token);
    }

    // Every other number, out of line.
    [[gnu::noinline]] void cutLongerNumber(const char* p, Token& token) {
        const char* const start = p;
        ScannedNumber& number = number_;
        number.negative = *p == '-';
        number.hexadecimal = false;
        if (*p == '+' || *p == '-') ++p;
        std::uint64_t mantissa = 0;  // wraps past 19 digits, which `digits` tells
        const char* digits = p;
        p = readDigits(p, mantissa);
        std::int32_t count = static_cast<std::int32_t>(p - digits);
        std::int32_t scale = 0;
        bool dot = false;
        bool exponent = false;
        if (*p == '.') {
            dot = true;
            digits = ++p;
            p = readDigits(p, mantissa);
            scale = -static_cast<std::int32_t>(p - digits);
            count -= scale;
        }
        if (const char* e = exponentDigits(p)) {
            exponent = true;
            p = readExponent(e, scale);
            p = skipNumberTail(p, dot);
        }
        number.mantissa = mantissa;
        number.digits = count;
        number.scale = scale;
        makeToken(token, dot || exponent ? Kind::FloatLiteral : Kind::IntegerLiteral, start, p);
    }

    // A string from its opening quote: the bytes up to the closing quote,
    // escapes kept raw (a backslash and the byte after it are both kept, and
    // a quote there does not end the string). A string still open at the end
    // of the input is reported at its opening quote and takes the rest of
    // the input.
    //
    // Most strings are short and plain ("", "km/h"): where the closing quote
    // comes within sixteen bytes, before any backslash or line feed, one
    // comparison of sixteen bytes finds it. Every other string is cut out of
    // line, where memchr is called: next() should make no call that returns
    // to it.
    void cutString(const char* quote, Token& token) {
#if defined(__SSE2__)
        const char* const start = quote + 1;
        if (end_ - start >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
            const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, simd_.quote)));
            const auto stops = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, simd_.backslash), _mm_cmpeq_epi8(bytes, simd_.lineFeed))));
            // The bits below the first quote's; none of them may stop the scan.
            const unsigned before = (quotes & (0u - quotes)) - 1;
            if (quotes != 0 && (stops & before) == 0) {
                const char* const close = start + __builtin_ctz(quotes);
                token.type = Kind::StringLiteral;
                token.text = std::string_view(start, static_cast<std::size_t>(close - start));
                token.line = line_;
                token.column = columnOf(quote);
                cursor_ = close + 1;
                return;
            }
        }
#endif
        cutLongString(quote, token);
    }

    [[gnu::noinline]] void cutLongString(const char* quote, Token& token) {
        token.type = Kind::StringLiteral;
        token.line = line_;
        token.column = columnOf(quote);
        const char* const start = quote + 1;
        const char* const close = closingQuote(start);
        countLines(start, close);
        token.text = std::string_view(start, static_cast<std::size_t>(close - start));
        if (close == end_) {
            reportUnterminatedString(token.line, token.column);
            cursor_ = end_;
        } else {
            cursor_ = close + 1;
        }
    }

    std::uint64_t columnOf(const char* p) const { return static_cast<std::uint64_t>(p - lineStart_) + 1; }

    // Decimal digits from `p` on, appended to `value`; returns the first byte
    // after them. The digit is tested by its value, not by the class table:
    // one subtraction serves both.
    static const char* readDigits(const char* p, std::uint64_t& value) {
        for (;; ++p) {
            const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (digit > 9) return p;
            value = value * 10 + digit;
        }
    }

    Text text_;
    std::string filename_;
    const char* cursor_;     // the next unread byte
    const char* end_;        // one past the last byte
    const char* lineStart_;  // where column 1 of the current line is
    std::uint64_t line_ = 1;
    std::vector<Diagnostic> diagnostics_;
    ScannedNumber number_;

private:
#if defined(__SSE2__)
    // The constants of wordEnd() and cutString(). Members, so that they are
    // loaded where they are needed: the compiler would otherwise build each
    // in a register on every word or string.
    struct SimdConstants {
        __m128i fold = _mm_set1_epi8(0x20);
        __m128i toLetters = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
        __m128i letterEnd = _mm_set1_epi8(-128 + 26);
        __m128i toDigits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
        __m128i digitEnd = _mm_set1_epi8(-128 + 10);
        __m128i underscore = _mm_set1_epi8('_');
        __m128i quote = _mm_set1_epi8('"');
        __m128i backslash = _mm_set1_epi8('\\');
        __m128i lineFeed = _mm_set1_epi8('\n');
    };
    SimdConstants simd_;
#endif

    // Up to the line feed, which the caller counts.
    [[gnu::noinline]] const char* skipLineComment(const char* p) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p));
        const char* const stop = lf ? static_cast<const char*>(lf) : end_;
        lineStart_ += stop - p;
        return stop;
    }

    // Every byte of a block comment takes a column; a line feed starts a line.
    [[gnu::noinline]] const char* skipBlockComment(const char* p) {
        for (p += 2; p < end_; ++p) {
            if (*p == '*' && p[1] == '/') return p + 2;
            if (*p == '\n') {
                ++line_;
                lineStart_ = p + 1;
            }
        }
        return p;
    }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // How many of the eight bytes (the first in the low byte) are decimal
    // digits before the first that is not.
    static unsigned leadingDigits(std::uint64_t bytes) {
        constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
        constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0F;
        // Zero in every byte that is a digit: its high nibble is 3 and its
        // low nibble plus 6 stays below 16.
        const std::uint64_t other = ((bytes & kHighNibbles) ^ 0x3030303030303030) |
                                    (((bytes & kLowNibbles) + 0x0606060606060606) & kHighNibbles);
        // The top bit of every byte that is not zero; no carry crosses a byte.
        const std::uint64_t nonzero =
            (((other & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | other) & 0x8080808080808080;
        return nonzero == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(nonzero)) / 8;
    }

    // The value of the first `count` bytes (1 to 8), all digits: moved to the
    // top so that zeros lead, then pairs, fours and eights of digits are
    // combined by three multiplications.
    static std::uint64_t digitsValue(std::uint64_t bytes, unsigned count) {
        std::uint64_t value = (bytes & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - count));
        value = (value * (10 * 256 + 1)) >> 8;
        value = ((value & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
        return ((value & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
    }
#endif

    // At an 'e' or 'E' followed by a digit, or by a sign and a digit: the
    // position of the exponent's sign or first digit; otherwise null.
    static const char* exponentDigits(const char* p) {
        if (*p != 'e' && *p != 'E') return nullptr;
        const char* digits = p + 1;
        if (*digits == '+' || *digits == '-') ++digits;
        return isDigit(*digits) ? p + 1 : nullptr;
    }

    // Adds the exponent at `p` (its sign, then digits) to `scale`, held within
    // +-100000 (far beyond any double), and returns the end of its digits.
    static const char* readExponent(const char* p, std::int32_t& scale) {
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        std::int32_t exponent = 0;
        for (; isDigit(*p); ++p) {
            if (exponent < 100000) exponent = exponent * 10 + static_cast<std::int32_t>(*p - '0');
        }
        scale += negative ? -exponent : exponent;
        return p;
    }

    // What a number takes after its first exponent: further digits, the
    // point if it had none, and further exponents, none of them read by
    // strtod.
    static const char* skipNumberTail(const char* p, bool dot) {
        for (;;) {
            while (isDigit(*p)) ++p;
            if (*p == '.' && !dot) {
                dot = true;
                ++p;
            } else if (const char* e = exponentDigits(p)) {
                p = *e == '+' || *e == '-' ? e + 1 : e;
            } else {
                return p;
            }
        }
    }

    // The closing quote of a string whose text starts at `p`, or the end of
    // the input. A quote is escaped when an odd run of backslashes stands
    // right before it: each pair is an escaped backslash.
    const char* closingQuote(const char* p) const {
        for (;;) {
            const void* found = std::memchr(p, '"', static_cast<std::size_t>(end_ - p));
            if (!found) return end_;
            const char* const quote = static_cast<const char*>(found);
            const char* run = quote;
            while (run > p && run[-1] == '\\') --run;
            if (((quote - run) & 1) == 0) return quote;
            p = quote + 1;
        }
    }

    // Line feeds inside a token, escaped ones included, start lines.
    void countLines(const char* p, const char* stop) {
        while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(stop - p))) {
            ++line_;
            p = static_cast<const char*>(lf) + 1;
            lineStart_ = p;
        }
    }

    // At the opening quote of a string the input ends inside. Out of line, as
    // are the comments: rare paths kept out of the hot code of next().
    [[gnu::noinline, gnu::cold]] void reportUnterminatedString(std::uint64_t line, std::uint64_t column) {
        diagnostics_.push_back(
            Diagnostic{Diagnostic::Severity::Error, filename_, line, column, "Unterminated string literal"});
    }
};

}  // namespace common
