/*
 * Checks parseInt64, parseUInt64 and parseDouble against strtoll, strtoull and strtod over a set
 * of texts. The values must agree, and success must match digits being found without ERANGE. On
 * failure the output must be left untouched. The tests also cover unsigned wrap-around of negative
 * texts, independence from the process locale, and views that do not end in a NUL.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace common {
namespace {

// Texts of the forms the lexers cut into numbers, and a few that test where
// reading stops.
const char* const kTexts[] = {
    "0",
    "7",
    "-5",
    "+7",
    "  12",
    "2.5",
    "-2.5",
    "12abc",
    "007",
    "-0",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "18446744073709551615",
    "18446744073709551616",
    "-18446744073709551615",
    "99999999999999999999999",
    ".5",
    "5.",
    "1e5",
    "1E+05",
    "2e-3",
    "1e5.5",
    "1e",
    "1e+",
    "-.5",
    "0.1",
    "1e308",
    "1e309",
    "-1e309",
    "1e-307",
    "1e-400",
    "4e-320",
    "0e-400",
    "0.000",
    "",
    "-",
    "+",
    "x",
    ".",
};

// The conversions agree with the C functions they follow: the same value,
// and failure exactly where those find no digits or set ERANGE.
TEST(Numbers, AgreeWithTheCFunctions) {
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        char* end = nullptr;

        errno = 0;
        const long long ll = std::strtoll(text, &end, 10);
        // Trailing text does not make a conversion fail: "12abc" yields 12, as strtoll stops at
        // the first non-digit.
        const bool llOk = end != text && errno != ERANGE;
        std::int64_t i = 42;
        EXPECT_EQ(parseInt64(text, 10, i), llOk);
        // The target starts at 42, so a failed conversion must leave it unchanged.
        EXPECT_EQ(i, llOk ? ll : 42);

        errno = 0;
        // strtoull accepts a minus sign and negates modulo 2^64, so "-5" counts as a success here.
        const unsigned long long ull = std::strtoull(text, &end, 10);
        const bool ullOk = end != text && errno != ERANGE;
        std::uint64_t u = 42;
        EXPECT_EQ(parseUInt64(text, u), ullOk);
        EXPECT_EQ(u, ullOk ? ull : 42u);

        errno = 0;
        const double d = std::strtod(text, &end);
        const bool dOk = end != text && errno != ERANGE;
        double value = 42.0;
        EXPECT_EQ(parseDouble(text, value), dOk);
        if (dOk) {
            EXPECT_EQ(value, d);
            // == cannot tell -0.0 from 0.0; signbit checks that "-0" gives a negative zero.
            EXPECT_EQ(std::signbit(value), std::signbit(d));
        } else {
            EXPECT_EQ(value, 42.0);
        }
    }
}

TEST(Numbers, WrapAroundAndLimits) {
    std::uint64_t u = 0;
    // "-1" wraps to 2^64 - 1, and the full-width negative "-18446744073709551615" wraps to 1.
    ASSERT_TRUE(parseUInt64("-1", u));
    EXPECT_EQ(u, std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(parseUInt64("-18446744073709551615", u));
    EXPECT_EQ(u, 1u);
    // 2^64 is out of range with or without a minus sign.
    EXPECT_FALSE(parseUInt64("18446744073709551616", u));
    EXPECT_FALSE(parseUInt64("-18446744073709551616", u));

    std::int64_t i = 0;
    ASSERT_TRUE(parseInt64("-9223372036854775808", 10, i));
    EXPECT_EQ(i, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(parseInt64("9223372036854775808", 10, i));
    ASSERT_TRUE(parseInt64("ff", 16, i));
    EXPECT_EQ(i, 255);

    double d = 0.0;
    // Reading stops at the second point, so only "1e5" is converted.
    ASSERT_TRUE(parseDouble("1e5.5", d));
    EXPECT_EQ(d, 100000.0);
    EXPECT_FALSE(parseDouble("1e309", d));
    EXPECT_FALSE(parseDouble("4e-320", d));  // subnormal: an underflow, as for strtod
}

// A host program may set a locale whose decimal mark is a comma (Python's
// locale.setlocale does so for the whole process); the files' numbers keep
// their point.
TEST(Numbers, DoNotFollowTheProcessLocale) {
    const auto convertAll = [] {
        std::vector<double> values;
        for (const char* text : kTexts) {
            double value = -1.0;
            // A failed conversion is recorded as -1.0; none of the texts converts to that value.
            values.push_back(parseDouble(text, value) ? value : -1.0);
        }
        return values;
    };
    const std::vector<double> inC = convertAll();
    bool comma = false;
    // Locale names differ between glibc and Windows; setlocale returns null for one that is not
    // installed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            comma = true;
            break;
        }
    }
    if (!comma) {
        // The C locale is put back before skipping, so later tests do not run under a changed
        // locale.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const std::vector<double> inCommaLocale = convertAll();
    std::setlocale(LC_ALL, "C");
    // If conversion followed the locale, "2.5" would stop at "2" and the two vectors would differ.
    EXPECT_EQ(inCommaLocale, inC);
}

TEST(Numbers, NeedNoTerminatingNul) {
    const std::string text = "12345";
    std::int64_t i = 0;
    // The view covers "12" inside "12345", so conversion must stop at the view's end and not at
    // the string's NUL.
    ASSERT_TRUE(parseInt64(std::string_view(text.data(), 2), 10, i));
    EXPECT_EQ(i, 12);
    double d = 0.0;
    ASSERT_TRUE(parseDouble(std::string_view(text.data(), 3), d));
    EXPECT_EQ(d, 123.0);
}

}  // namespace
}  // namespace common
