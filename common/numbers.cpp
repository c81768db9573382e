#include "common/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace common {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Skips blanks and reads one optional sign; returns the index after them.
std::size_t readSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the magnitude; false when there is no digit or it exceeds `limit`.
bool readMagnitude(std::string_view text, std::size_t i, int base, std::uint64_t limit, std::uint64_t& magnitude) {
    // Fewer than 20 decimal or 16 hexadecimal digits cannot wrap 64 bits: the
    // usual short number needs no overflow test per digit.
    const std::size_t safeDigits = base == 10 ? 19 : 15;
    std::uint64_t value = 0;
    std::size_t j = i;
    for (int digit = 0; j < text.size() && j - i < safeDigits && (digit = digitValue(text[j], base)) >= 0; ++j) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (j - i < safeDigits) {
        if (j == i || value > limit) return false;
        magnitude = value;
        return true;
    }
    const auto b = static_cast<std::uint64_t>(base);
    const std::uint64_t cutoff = limit / b;
    const std::uint64_t lastDigit = limit % b;
    magnitude = 0;
    bool any = false;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) break;
        any = true;
        const auto d = static_cast<std::uint64_t>(digit);
        if (magnitude > cutoff || (magnitude == cutoff && d > lastDigit))
            overflow = true;
        else
            magnitude = magnitude * b + d;
    }
    return any && !overflow;
}

// The usual decimal of a DBC or NCF file, up to 15 digits with no exponent
// ("0.01", "-40", "655.35"): the digits form an integer below 2^53 and the
// point a power of ten up to 1e22, both exact doubles, so one division gives
// the correctly rounded value. Anything else is left to from_chars.
bool readShortDecimal(const char* p, const char* end, double& out) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point; -1 without a point
    for (; p < end; ++p) {
        if (isDecimalDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            if (fraction >= 0) ++fraction;
            if (++digits > 15) return false;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || (p < end && (*p == 'e' || *p == 'E'))) return false;
    out = static_cast<double>(mantissa) / kPowersOfTen[fraction > 0 ? fraction : 0];
    return true;
}

}  // namespace

bool parseInt64(std::string_view text, int base, std::int64_t& out) {
    bool negative = false;
    const std::size_t i = readSign(text, negative);
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    if (!readMagnitude(text, i, base, limit, magnitude)) return false;
    out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool parseUInt64(std::string_view text, std::uint64_t& out) {
    bool negative = false;
    const std::size_t i = readSign(text, negative);
    std::uint64_t magnitude = 0;
    if (!readMagnitude(text, i, 10, std::numeric_limits<std::uint64_t>::max(), magnitude)) return false;
    out = negative ? 0 - magnitude : magnitude;
    return true;
}

bool parseDouble(std::string_view text, double& out) {
    bool negative = false;
    std::size_t i = readSign(text, negative);
    // from_chars takes no sign of its own and reads the decimal forms strtod
    // reads ("5.", ".5", "1e5"), correctly rounded.
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first < last && (*first == '+' || *first == '-')) return false;
    double value = 0.0;
    if (readShortDecimal(first, last, value)) {
        out = negative ? -value : value;
        return true;
    }
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return false;
    if (result.ec == std::errc::result_out_of_range) return false;
    if (value != 0.0 && std::fabs(value) < DBL_MIN) return false;  // subnormal: underflow
    if (value == 0.0) {
        // A zero result from non-zero digits is an underflow too.
        for (const char* p = first; p < result.ptr && *p != 'e' && *p != 'E'; ++p) {
            if (*p >= '1' && *p <= '9') return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

namespace {

// Where the gathered digits hold the exact value.
bool exactMantissa(const ScannedNumber& number) { return number.digits <= (number.hexadecimal ? 15 : 19); }

// The value of the magnitude with its sign, when it lies in int64's range.
bool signedValue(std::uint64_t magnitude, bool negative, std::int64_t& out) {
    const std::uint64_t limit =
        negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > limit) return false;
    out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

bool parseInt64(const ScannedNumber& number, std::string_view text, std::int64_t& out) {
    if (exactMantissa(number)) return signedValue(number.mantissa, number.negative, out);
    if (number.hexadecimal) return parseInt64(text.substr(2), 16, out);
    return parseInt64(text, 10, out);
}

bool parseUInt64(const ScannedNumber& number, std::string_view text, std::uint64_t& out) {
    if (!exactMantissa(number)) return parseUInt64(text, out);
    out = number.negative ? 0 - number.mantissa : number.mantissa;
    return true;
}

bool parseDouble(const ScannedNumber& number, std::string_view text, double& out) {
    // Both factors are exact doubles (a mantissa below 2^53, a power of ten
    // up to 1e22), so one multiplication or division rounds correctly, as
    // from_chars does; the result can neither overflow nor underflow.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    if (exactMantissa(number) && number.mantissa <= kExactLimit && number.scale >= -22 && number.scale <= 22) {
        double value = static_cast<double>(number.mantissa);
        if (number.scale < 0)
            value /= kPowersOfTen[-number.scale];
        else
            value *= kPowersOfTen[number.scale];
        out = number.negative ? -value : value;
        return true;
    }
    if (!number.hexadecimal) return parseDouble(text, out);
    // Correctly rounded like strtod's hexadecimal form, also beyond 53 bits.
    double value = 0.0;
    const auto result = std::from_chars(text.data() + 2, text.data() + text.size(), value, std::chars_format::hex);
    if (result.ec != std::errc()) return false;
    out = value;
    return true;
}

}  // namespace common
