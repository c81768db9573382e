// The fields of a line of a text log: blanks, tokens, hexadecimal and decimal
// numbers, data bytes and timestamps, on the byte classes of the shared
// scanner. Every line a reader parses is followed by a line end ('\n', or the
// '\r' before it), which no scan here passes: a scan needs no bounds check.
// After the line end lie kReadAhead more bytes that can be read, so that a
// scan may look at a word of the line at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/numbers.h"
#include "common/text_scanner.h"
#include "logs/frames.h"

namespace logs::fields {

// How many bytes after a line's end a scan may look at: the readers keep
// that many after every line they parse (zero past the end of the text).
inline constexpr std::size_t kReadAhead = 32;

struct HexDigits {
    unsigned char value[256];
    constexpr HexDigits() : value() {
        for (unsigned char& v : value) v = 0xFF;
        for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 6; ++c) {
            value['a' + c] = static_cast<unsigned char>(10 + c);
            value['A' + c] = static_cast<unsigned char>(10 + c);
        }
    }
};
inline constexpr HexDigits kHex;

inline unsigned hexValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }
inline bool isBlank(char c) { return (common::classOf(c) & common::kSpace) != 0; }
inline bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
// The bytes that end a token: a blank, the line end, or any other control
// byte (which no field holds).
inline bool endsToken(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

inline const char* tokenEnd(const char* p) {
    while (!endsToken(*p)) ++p;
    return p;
}

// The token at `p` (after blanks), and `p` moved past it.
inline std::string_view token(const char*& p) {
    p = skipBlanks(p);
    const char* const start = p;
    p = tokenEnd(p);
    return {start, static_cast<std::size_t>(p - start)};
}

// What is wrong with an identifier beyond its frame format's bits, or null.
inline const char* idProblem(std::uint64_t id, bool extended) {
    if (id <= (extended ? kLargestExtendedId : kLargestStandardId)) return nullptr;
    return extended ? "An extended identifier beyond 29 bits" : "A standard identifier beyond 11 bits";
}

// Whether `word` is the two bytes `a` and `b`: the words the formats compare
// most, without a call.
inline bool isPair(std::string_view word, char a, char b) { return word.size() == 2 && word[0] == a && word[1] == b; }

// Whether `word` is `lower` with its ASCII letters in any case (`lower` in
// lower case).
inline bool equalsFolded(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] | 0x20) : word[i];
        if (c != lower[i]) return false;
    }
    return true;
}

inline bool startsFolded(std::string_view text, std::string_view lower) {
    return text.size() >= lower.size() && equalsFolded(text.substr(0, lower.size()), lower);
}

// The value of a digit in `Base` (16 or 10), or 16 or more for a byte that is
// none.
template <unsigned Base>
unsigned digitValue(char c) {
    if constexpr (Base == 16) return hexValue(c);
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';  // wraps past 15 below '0'
}

// Digits in `Base` at `p`, at most `most` of them counted into `out`; returns
// how many there were (more than `most` when the number goes on), `p` after
// all of them. Every digit is counted in with no test of how many came before
// (a test per digit costs more than the number); the rare longer number is
// counted again.
template <unsigned Base>
[[gnu::always_inline]] inline int readDigits(const char*& p, std::uint64_t& out, int most) {
    const char* const start = p;
    std::uint64_t value = 0;
    for (unsigned digit; (digit = digitValue<Base>(*p)) < Base; ++p) value = value * Base + digit;
    const auto count = static_cast<int>(p - start);
    if (count > most) {
        value = 0;
        for (const char* digit = start; digit < start + most; ++digit) value = value * Base + digitValue<Base>(*digit);
    }
    out = value;
    return count;
}

[[gnu::always_inline]] inline int readHex(const char*& p, std::uint64_t& out, int most) {
    return readDigits<16>(p, out, most);
}
[[gnu::always_inline]] inline int readDecimal(const char*& p, std::uint64_t& out, int most) {
    return readDigits<10>(p, out, most);
}

// A number in `base` (16 or 10) of at most `most` digits, up to the end of
// its token; false, with `p` wherever it stopped, otherwise.
[[gnu::always_inline]] inline bool readNumber(const char*& p, int base, std::uint64_t& out, int most) {
    const int count = base == 16 ? readHex(p, out, most) : readDecimal(p, out, most);
    return count > 0 && count <= most && endsToken(*p);
}

// A byte of data: one or two hexadecimal digits (base 16), or a decimal
// number up to 255 (base 10), ending its token.
inline bool readDataByte(const char*& p, int base, std::uint8_t& out) {
    if (base == 16) {
        const unsigned high = hexValue(p[0]);
        if (high < 16) {
            const unsigned low = hexValue(p[1]);
            if (low < 16 && endsToken(p[2])) {
                out = static_cast<std::uint8_t>(high * 16 + low);
                p += 2;
                return true;
            }
            if (endsToken(p[1])) {
                out = static_cast<std::uint8_t>(high);
                p += 1;
                return true;
            }
        }
        return false;
    }
    std::uint64_t value = 0;
    if (!readNumber(p, 10, value, 3) || value > 255) return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

#if defined(__SSE2__)
// Where the places of `count` (0 to 8) bytes written "HH HH ..." from a line's
// position 0 want hexadecimal digits (bits 3i and 3i + 1) and spaces (bit 3i + 2
// but after the last byte), and which bytes of a word they fill.
struct HexBytePlaces {
    std::uint32_t digits[kClassicWidth + 1] = {};
    std::uint32_t spaces[kClassicWidth + 1] = {};
    std::uint64_t values[kClassicWidth + 1] = {};  // the bytes of a word that `count` keeps
    constexpr HexBytePlaces() {
        for (std::size_t count = 1; count <= kClassicWidth; ++count) {
            digits[count] = digits[count - 1] | 3u << (3 * (count - 1));
            spaces[count] = count == 1 ? 0 : spaces[count - 1] | 1u << (3 * (count - 1) - 1);
            values[count] = values[count - 1] | std::uint64_t{0xFF} << (8 * (count - 1));
        }
    }
};
inline constexpr HexBytePlaces kHexBytePlaces;

// The hexadecimal digits among 16 bytes (a mask bit each) and their values
// (zero for the other bytes).
inline __m128i hexNibbles(__m128i bytes, std::uint32_t& digits) {
    // Unsigned ranges as signed compares: x - low, moved to start at -128.
    const __m128i bias = _mm_set1_epi8(-128);
    const __m128i decimal = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDecimal = _mm_cmplt_epi8(_mm_xor_si128(decimal, bias), _mm_set1_epi8(-128 + 10));
    // a-f, and A-F folded onto them (nothing else folds onto them).
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmplt_epi8(_mm_xor_si128(letter, bias), _mm_set1_epi8(-128 + 6));
    digits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)));
    return _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                        _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// `count` (at most 8) bytes written as two hexadecimal digits each with one
// space between them, the last ending its token, into `out` (zero after
// them); false where the text differs. The places of all 8 are looked at
// whatever `count` is, with no branch on it: the number of bytes changes from
// frame to frame, and a loop that ends at a different byte each time costs a
// mispredicted branch per line. Looks at 32 bytes from `p`: within the line
// and the kReadAhead bytes after it.
inline bool readClassicHexBytes(const char*& p, std::uint8_t* out, std::size_t count) {
    static_assert(kReadAhead >= 32, "the places of 8 bytes lie within the line and what follows it");
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    std::uint32_t firstDigits = 0;
    std::uint32_t secondDigits = 0;
    const __m128i firstNibbles = hexNibbles(first, firstDigits);
    const __m128i secondNibbles = hexNibbles(second, secondDigits);
    const __m128i space = _mm_set1_epi8(' ');
    const auto spaces = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, space))) |
                        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, space))) << 16;
    const std::uint32_t digits = firstDigits | secondDigits << 16;
    const std::uint32_t wantDigits = kHexBytePlaces.digits[count];
    const std::uint32_t wantSpaces = kHexBytePlaces.spaces[count];
    if ((digits & wantDigits) != wantDigits || (spaces & wantSpaces) != wantSpaces) return false;
    if (count > 0 && !endsToken(p[3 * count - 1])) return false;
    // Each byte's value at its first digit: that digit times 16 (in its own
    // byte: a nibble moved up stays there) and the next byte's digit.
    const __m128i firstNext = _mm_or_si128(_mm_srli_si128(firstNibbles, 1), _mm_slli_si128(secondNibbles, 15));
    const __m128i firstPairs = _mm_or_si128(_mm_slli_epi16(firstNibbles, 4), firstNext);
    const __m128i secondPairs = _mm_or_si128(_mm_slli_epi16(secondNibbles, 4), _mm_srli_si128(secondNibbles, 1));
    alignas(16) std::uint8_t pairs[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs), firstPairs);
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 16), secondPairs);
    // The 8 values as one word, those past `count` cleared, then written.
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < kClassicWidth; ++i) bytes |= std::uint64_t{pairs[3 * i]} << (8 * i);
    bytes &= kHexBytePlaces.values[count];
    for (std::size_t i = 0; i < kClassicWidth; ++i) out[i] = static_cast<std::uint8_t>(bytes >> (8 * i));
    p += count == 0 ? 0 : 3 * count - 1;
    return true;
}
#endif

// `count` data bytes, each after blanks, in `base`; false, with `p` where a
// byte was expected, when there are fewer. `read` is how many there were.
inline bool readDataBytes(const char*& p, int base, std::uint8_t* out, std::size_t count, std::size_t& read) {
    read = 0;
    if (base == 16) {
        // Mostly two digits each and one space between them: read so with
        // one test of the digits and one of the bytes around them, the last
        // byte too. Anything else is read below from where this stops.
        p = skipBlanks(p);
#if defined(__SSE2__)
        if (count <= kClassicWidth && readClassicHexBytes(p, out, count)) {
            read = count;
            return true;
        }
#endif
        for (; read < count; ++read) {
            if (read > 0 && *p != ' ') break;
            // Each byte looked at lies before the line end.
            const char* const at = read > 0 ? p + 1 : p;
            const unsigned high = hexValue(at[0]);
            const unsigned low = hexValue(at[1]);
            if ((high | low) >= 16 || !endsToken(at[2])) break;
            out[read] = static_cast<std::uint8_t>(high * 16 + low);
            p = at + 2;
        }
    }
    for (; read < count; ++read) {
        p = skipBlanks(p);
        if (!readDataByte(p, base, out[read])) return false;
    }
    return true;
}

// Decimal digits at `p`, their value appended to `mantissa` (which wraps past
// 19 digits); returns how many there were.
inline std::size_t readDigitRun(const char*& p, std::uint64_t& mantissa) {
    const char* const start = p;
    for (unsigned digit; (digit = digitValue<10>(*p)) < 10; ++p) mantissa = mantissa * 10 + digit;
    return static_cast<std::size_t>(p - start);
}

// A decimal number with an optional fraction ("12", "0.001000"), its value as
// strtod gives it; false when it does not start with a digit. `p` moves past
// what was read.

inline bool readDecimalFraction(const char*& p, double& out) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* const start = p;
    std::uint64_t mantissa = 0;
    std::size_t digits = readDigitRun(p, mantissa);
    if (digits == 0) return false;
    std::size_t fraction = 0;
    if (*p == '.') {
        ++p;
        fraction = readDigitRun(p, mantissa);
        digits += fraction;
    }
    // Both operands exact: the quotient is correctly rounded, as strtod's is.
    if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && fraction <= 22) {
        out = static_cast<double>(mantissa) / kTens[fraction];
        return true;
    }
    return common::parseDouble(std::string_view(start, static_cast<std::size_t>(p - start)), out);
}

// The digits after a decimal point (`p` at the first), as the fraction they
// write; false when there is none. Digits past the ninth are read and left out.
inline bool readFraction(const char*& p, double& out) {
    std::uint64_t digits = 0;
    const int count = readDecimal(p, digits, 9);
    if (count == 0) return false;
    double scale = 1.0;
    for (int i = 0; i < count && i < 9; ++i) scale *= 10.0;
    out = static_cast<double>(digits) / scale;
    return true;
}

}  // namespace logs::fields
