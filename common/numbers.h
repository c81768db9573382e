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

}  // namespace common
