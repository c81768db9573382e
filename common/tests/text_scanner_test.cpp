// The shared scanner: words end where the byte classes say, also where they
// are read sixteen bytes at a time, and the numbers it converts while it cuts
// them give exactly what the conversions of their texts give.
#include "common/text_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace common {
namespace {

enum class Kind { Identifier, IntegerLiteral, FloatLiteral, StringLiteral, EndOfFile, Unknown };

// Cuts one decimal number at the start of its text.
class NumberScanner : public TextScanner<Kind> {
public:
    explicit NumberScanner(std::string text) : TextScanner("", std::move(text)) {}
    BasicToken<Kind> cut() {
        BasicToken<Kind> token;
        cutNumber(cursor_, token);
        return token;
    }
};

// Cuts one word at the start of its text; "KEY" is its only keyword.
class WordScanner : public TextScanner<Kind> {
public:
    explicit WordScanner(std::string text) : TextScanner("", std::move(text)) {}
    BasicToken<Kind> cut() {
        static constexpr std::array<std::string_view, 7> kSpellings = {"", "", "", "", "", "", "KEY"};
        static constexpr KeywordTable<Kind> kKeywords(kSpellings, static_cast<Kind>(6));
        BasicToken<Kind> token;
        cutWord(cursor_, kKeywords, token);
        return token;
    }
};

// Cuts one string at the start of its text.
class StringScanner : public TextScanner<Kind> {
public:
    explicit StringScanner(std::string text) : TextScanner("", std::move(text)) {}
    BasicToken<Kind> cut() {
        BasicToken<Kind> token;
        cutString(cursor_, token);
        return token;
    }
    std::size_t rest() const { return static_cast<std::size_t>(end_ - cursor_); }
    std::uint64_t line() const { return line_; }
};

// Short plain strings are cut from one comparison of sixteen bytes, the
// others by memchr: the closing quote (escaped quotes, backslashes and line
// feeds before it, in and after the first sixteen bytes, near the end of the
// text) and the lines must come out alike.
TEST(TextScanner, StringsEndAtTheirClosingQuote) {
    const std::string kBodies[] = {
        "",
        "km/h",
        "a\\\"b",
        "a\\\\",
        "\\\\\\\"x",
        "a\nb",
        "\n",
        std::string(14, 'x'),
        std::string(15, 'x'),
        std::string(16, 'x'),
        std::string(17, 'x'),
        std::string(15, 'x') + "\\\"y",
        std::string(20, 'x') + "\\\"",
        std::string(20, 'x') + "\n" + std::string(3, 'y'),
    };
    for (const std::string& body : kBodies) {
        for (const std::size_t after : {0, 1, 15, 40}) {
            const std::string text = "\"" + body + "\"" + std::string(after, ' ');
            SCOPED_TRACE(text);
            StringScanner scanner(text);
            const BasicToken<Kind> token = scanner.cut();
            EXPECT_EQ(token.type, Kind::StringLiteral);
            EXPECT_EQ(token.text, body);
            EXPECT_EQ(token.column, 1u);
            EXPECT_EQ(scanner.rest(), after);
            EXPECT_EQ(scanner.line(), 1 + static_cast<std::uint64_t>(std::count(body.begin(), body.end(), '\n')));
            EXPECT_TRUE(scanner.diagnostics().empty());
        }
        for (const std::size_t after : {0, 20}) {
            const std::string text = "\"" + body + "\\" + std::string(after, 'z');
            SCOPED_TRACE(text);
            StringScanner scanner(text);
            EXPECT_EQ(scanner.cut().text, text.substr(1));
            EXPECT_EQ(scanner.rest(), 0u);
            EXPECT_EQ(scanner.diagnostics().size(), 1u);
        }
    }
}

TEST(TextScanner, EveryByteEndsAWordOrBelongsToIt) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        const bool wordByte = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // At every place in the first sixteen bytes and after them, and near
        // the end of the text, where fewer than sixteen bytes are left.
        for (const std::size_t at : {1, 5, 15, 16, 17, 31}) {
            for (const std::size_t after : {0, 3, 40}) {
                const std::string text = std::string(at, 'w') + c + std::string(after, 'z');
                const BasicToken<Kind> token = WordScanner(text).cut();
                EXPECT_EQ(token.text.size(), wordByte ? text.size() : at) << at << " " << after;
                EXPECT_EQ(token.type, Kind::Identifier);
            }
        }
    }
    EXPECT_EQ(WordScanner("KEY;").cut().type, static_cast<Kind>(6));
    EXPECT_EQ(WordScanner("KEYS").cut().type, Kind::Identifier);
}

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void expectSameConversions(const std::string& text) {
    SCOPED_TRACE(text);
    NumberScanner scanner(text);
    const BasicToken<Kind> token = scanner.cut();
    const ScannedNumber& number = scanner.number();
    if (token.type == Kind::IntegerLiteral) {
        std::int64_t i = 1, fromText = 1;
        EXPECT_EQ(parseInt64(number, token.text, i), parseInt64(token.text, 10, fromText));
        EXPECT_EQ(i, fromText);
        std::uint64_t u = 1, uFromText = 1;
        EXPECT_EQ(parseUInt64(number, token.text, u), parseUInt64(token.text, uFromText));
        EXPECT_EQ(u, uFromText);
    }
    double d = 1.0, dFromText = 1.0;
    EXPECT_EQ(parseDouble(number, token.text, d), parseDouble(token.text, dFromText));
    EXPECT_EQ(bitsOf(d), bitsOf(dFromText));
}

TEST(ScannedNumber, ConvertsAsItsText) {
    for (const char* text : {
             "0",
             "-0",
             "+7",
             "007",
             "-0.0",
             "5.",
             ".5",
             "0.1",
             "655.35",
             "-40",
             "1e5",
             "1E+05",
             "2e-3",
             "1e5.5",
             "1.5e3.2",
             "1e5e3",
             "1e22",
             "1e23",
             "1e-22",
             "1e-23",
             "9007199254740992",
             "9007199254740993",
             "9007199254740993e-3",
             "900719925474099.3",
             "123456789012345678",
             "1234567890123456789",
             "12345678901234567890",
             "9223372036854775807",
             "9223372036854775808",
             "-9223372036854775808",
             "-9223372036854775809",
             "18446744073709551615",
             "18446744073709551616",
             "-18446744073709551615",
             "00000000000000000000001",
             "0.00000000000000000000001",
             "1e308",
             "1e309",
             "1e-307",
             "1e-400",
             "4e-320",
             "0e-400",
             "0e99999999999",
             "1e-99999999999",
             "2.2250738585072014e-308",
             "123456789e-30",
         }) {
        expectSameConversions(text);
    }
}

TEST(ScannedNumber, ConvertsRandomNumbersAsTheirTexts) {
    std::mt19937_64 random(2024);
    auto digits = [&](int most) {
        std::string out(static_cast<std::size_t>(random() % static_cast<std::uint64_t>(most + 1)), '0');
        for (char& c : out) c = static_cast<char>('0' + random() % 10);
        return out;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = (random() % 3 == 0 ? "-" : "") + digits(random() % 2 ? 8 : 24);
        if (random() % 2) text += "." + digits(random() % 2 ? 6 : 24);
        if (text.find_first_of("0123456789") == std::string::npos) text += "1";
        if (random() % 2) text += (random() % 2 ? "e-" : "e") + std::to_string(random() % (random() % 2 ? 30 : 400));
        expectSameConversions(text);
    }
}

// Integers of up to seven digits are cut from one eight-byte load where the
// text has eight bytes left; longer ones, and numbers that go on after the
// digits, the byte-wise way. Both must cut and convert alike.
TEST(ScannedNumber, ShortIntegersEndWhereTheirDigitsEnd) {
    std::mt19937_64 random(16);
    struct After {
        const char* text;
        std::size_t taken;  // how much of it the number takes
        Kind kind;
    };
    for (int length = 1; length <= 10; ++length) {
        for (const After after : {After{" ", 0, Kind::IntegerLiteral}, After{";", 0, Kind::IntegerLiteral},
                                  After{"|8", 0, Kind::IntegerLiteral}, After{"_x", 0, Kind::IntegerLiteral},
                                  After{"\xFF", 0, Kind::IntegerLiteral}, After{"E;", 0, Kind::IntegerLiteral},
                                  After{".5", 2, Kind::FloatLiteral}, After{"e3", 2, Kind::FloatLiteral}}) {
            for (const std::size_t padding : {0, 1, 8}) {
                std::string digits(static_cast<std::size_t>(length), '0');
                for (char& c : digits) c = static_cast<char>('0' + random() % 10);
                const std::string text = digits + after.text + std::string(padding, ' ');
                SCOPED_TRACE(text);
                NumberScanner scanner(text);
                const BasicToken<Kind> token = scanner.cut();
                EXPECT_EQ(token.text, text.substr(0, digits.size() + after.taken));
                EXPECT_EQ(token.type, after.kind);
                if (token.type == Kind::IntegerLiteral) {
                    std::uint64_t value = 1, fromText = 1;
                    EXPECT_EQ(parseUInt64(scanner.number(), token.text, value), parseUInt64(token.text, fromText));
                    EXPECT_EQ(value, fromText);
                }
                double d = 1.0, dFromText = 1.0;
                EXPECT_EQ(parseDouble(scanner.number(), token.text, d), parseDouble(token.text, dFromText));
                EXPECT_EQ(bitsOf(d), bitsOf(dFromText));
            }
        }
    }
}

}  // namespace
}  // namespace common
