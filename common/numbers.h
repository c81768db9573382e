// Number conversions of token texts, with the rules of strtoll, strtoull and
// strtod: leading blanks and one sign are accepted, and reading stops at the
// first byte that does not fit. Each returns false, leaving `out` alone, when no
// digit can be read or the value is out of the result's range (for doubles:
// overflow, or a result too small to be a normal double). Unlike the C
// functions they neither need a terminating NUL nor depend on the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace common {

// `base` is 10 or 16 (hexadecimal digits only, without a prefix).
bool parseInt64(std::string_view text, int base, std::int64_t& out);

// A leading '-' negates in unsigned arithmetic, as strtoull does: "-1" gives
// 18446744073709551615.
bool parseUInt64(std::string_view text, std::uint64_t& out);

bool parseDouble(std::string_view text, double& out);

// A number token's value as the lexer gathered it while it cut the digits, so
// that converting the token does not read them again.
struct ScannedNumber {
    // The digits before any exponent, the point left out, read as one
    // integer in the token's base; it holds their exact value only while
    // `digits` is at most 19 (decimal) or 15 (hexadecimal).
    std::uint64_t mantissa = 0;
    std::int32_t digits = 0;
    // Decimal: the power of ten the mantissa is multiplied by (the exponent
    // less the digits after the point), held within +-100000.
    std::int32_t scale = 0;
    bool negative = false;
    bool hexadecimal = false;  // the digits after a "0x" prefix
};

// The conversions above of the text of the token `number` was gathered from:
// exactly their results, taken from `number` where it holds them and from
// the text otherwise (very long mantissas and exponents far out). A
// hexadecimal token converts as its digits in base 16; for doubles as
// from_chars does, correctly rounded, failing only when out of range.
// parseUInt64 takes decimal tokens only.
bool parseInt64(const ScannedNumber& number, std::string_view text, std::int64_t& out);
bool parseUInt64(const ScannedNumber& number, std::string_view text, std::uint64_t& out);
bool parseDouble(const ScannedNumber& number, std::string_view text, double& out);

}  // namespace common
