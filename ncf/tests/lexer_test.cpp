// Token-level behaviour of the NCF lexer and the value conversions.
#include "ncf/lexer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ncf {
namespace {

using T = TokenType;

// A token with its text copied: the lexer's view is valid only until the next
// token is cut.
struct Tok {
    // The kind as the lexer reported it; PrintTo shows it as its integer value.
    TokenType type;
    std::string text;
    // Zero only by default: every token the lexer cuts is placed from 1:1, as the expectations
    // below show.
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// Compares all four fields, so a token that is cut right but placed at the wrong line or column
// still fails.
bool operator==(const Tok& a, const Tok& b) {
    return a.type == b.type && a.text == b.text && a.line == b.line && a.column == b.column;
}

// Found by GoogleTest through argument-dependent lookup and used to print a Tok in failure
// messages; the kind comes out as a number, not a name.
void PrintTo(const Tok& t, std::ostream* os) {
    *os << "{" << static_cast<int>(t.type) << ", \"" << t.text << "\", " << t.line << ":" << t.column << "}";
}

// Every token up to, not including, the end of the input.
std::vector<Tok> lex(const std::string& text) {
    // The text is passed as content with an empty file name, so the lexer reads only the given
    // bytes.
    NcfLexer lexer("", text);
    std::vector<Tok> tokens;
    // The EndOfFile token is never stored, so an empty, blank or comment-only input gives an empty
    // vector.
    for (Token t = lexer.nextToken(); t.type != T::EndOfFile; t = lexer.nextToken()) {
        tokens.push_back(Tok{t.type, std::string(t.text), t.line, t.column});
    }
    return tokens;
}

// Kinds and texts only.
std::vector<std::pair<TokenType, std::string>> kinds(const std::string& text) {
    std::vector<std::pair<TokenType, std::string>> out;
    // Positions are dropped, so these checks fail only on how the text is cut, not on where the
    // tokens sit.
    for (const Tok& t : lex(text)) out.emplace_back(t.type, t.text);
    return out;
}

TEST(NcfLexer, KeywordsAndOneByteTokensAreCutFromTheirSpellings) {
    // With TOKEN defined to nothing, the expansion of token_kinds.def lists only the punctuators
    // and keywords, each of which has one fixed spelling.
    const TokenType kindsOfTheList[] = {
#define TOKEN(kind, spelling)
#define PUNCTUATOR(kind, spelling) T::kind,
#define KEYWORD(kind) T::kind,
#include "ncf/token_kinds.def"
    };
    // The list holds 63 kinds; adding or removing one in token_kinds.def changes this count, and
    // this check makes such a change visible here.
    EXPECT_EQ(std::size(kindsOfTheList), 12u + 51u);
    for (const TokenType kind : kindsOfTheList) {
        const std::string spelling(spellingOf(kind));
        SCOPED_TRACE(spelling);
        // The leading blank puts the token at column 2, so skipped whitespace is also shown to
        // move the column.
        const auto tokens = lex(" " + spelling);
        ASSERT_EQ(tokens.size(), 1u);
        // spellingOf(kind) must lex back to exactly that kind with the whole spelling as its text.
        EXPECT_EQ(tokens[0], (Tok{kind, spelling, 1, 2}));
    }
}

TEST(NcfLexer, WordsThatAreNotKeywordsAreIdentifiers) {
    // Value words of the grammar, other cases, near misses in length or in
    // one byte, prefixes and extensions of keywords.
    for (const char* word : {"fixed",
                             "logical",
                             "physical",
                             "bcd",
                             "ascii",
                             "Node",
                             "NODE",
                             "nodes",
                             "nod",
                             "nodf",
                             "P2_MIN",
                             "p2_min",
                             "to_",
                             "t",
                             "sizes",
                             "sizf",
                             "x",
                             "_",
                             "_node",
                             "node1",
                             "ms2",
                             "free_texts",
                             "event_triggered_framE",
                             "fault_state_signal"}) {
        // Keywords match only their exact spelling: "Node" and "NODE" show that case matters, and
        // "nodes" or "node1" show that a keyword is not cut out of a longer word.
        SCOPED_TRACE(word);
        EXPECT_EQ(kinds(word), (std::vector<std::pair<TokenType, std::string>>{{T::Identifier, word}}));
    }
}

TEST(NcfLexer, CutsTokens) {
    struct Case {
        std::string input;
        std::vector<std::pair<TokenType, std::string>> tokens;
    };
    // A sign joins a number only when a digit follows it at once, and a hex prefix is taken only
    // after a lone unsigned 0, so "-0x10" gives "-0" then "x10". An exponent letter is taken only
    // with digits after it ("12E", "1e+"). Once a float has an exponent, a later point or exponent
    // stays in the same token ("1e5.3"), but a second point after a plain fraction starts a new
    // float ("1.2.3"). A lone point and each byte outside the grammar become one-byte Unknown
    // tokens.
    const Case cases[] = {
        {"-5", {{T::IntegerLiteral, "-5"}}},
        {"+5", {{T::IntegerLiteral, "+5"}}},
        {"- 5", {{T::Minus, "-"}, {T::IntegerLiteral, "5"}}},
        {"-.5", {{T::Minus, "-"}, {T::FloatLiteral, ".5"}}},
        {"+a", {{T::Plus, "+"}, {T::Identifier, "a"}}},
        {"0x1E", {{T::IntegerLiteral, "0x1E"}}},
        {"0XaBc9z", {{T::IntegerLiteral, "0XaBc9"}, {T::Identifier, "z"}}},
        {"0x", {{T::IntegerLiteral, "0x"}}},
        {"0xg", {{T::IntegerLiteral, "0x"}, {T::Identifier, "g"}}},
        {"-0x10", {{T::IntegerLiteral, "-0"}, {T::Identifier, "x10"}}},
        {"00x1", {{T::IntegerLiteral, "00"}, {T::Identifier, "x1"}}},
        {"007", {{T::IntegerLiteral, "007"}}},
        {"12E", {{T::IntegerLiteral, "12"}, {T::Identifier, "E"}}},
        {"1e+", {{T::IntegerLiteral, "1"}, {T::Identifier, "e"}, {T::Plus, "+"}}},
        {"2E-3x", {{T::FloatLiteral, "2E-3"}, {T::Identifier, "x"}}},
        {"1.2.3", {{T::FloatLiteral, "1.2"}, {T::FloatLiteral, ".3"}}},
        {"1e5.3", {{T::FloatLiteral, "1e5.3"}}},
        {"1e5e+3", {{T::FloatLiteral, "1e5e+3"}}},
        {"5.", {{T::FloatLiteral, "5."}}},
        {"1.e2", {{T::FloatLiteral, "1.e2"}}},
        {".x", {{T::Unknown, "."}, {T::Identifier, "x"}}},
        {"5node", {{T::IntegerLiteral, "5"}, {T::node, "node"}}},
        {"_a1 B_2", {{T::Identifier, "_a1"}, {T::Identifier, "B_2"}}},
        {":;,{}()[]=",
         {{T::Colon, ":"},
          {T::Semicolon, ";"},
          {T::Comma, ","},
          {T::LeftBrace, "{"},
          {T::RightBrace, "}"},
          {T::LeftParen, "("},
          {T::RightParen, ")"},
          {T::LeftBracket, "["},
          {T::RightBracket, "]"},
          {T::Equals, "="}}},
        {"@#\v\f/\x80",
         {{T::Unknown, "@"},
          {T::Unknown, "#"},
          {T::Unknown, "\v"},
          {T::Unknown, "\f"},
          {T::Unknown, "/"},
          {T::Unknown, "\x80"}}},
        {"size=8;", {{T::size, "size"}, {T::Equals, "="}, {T::IntegerLiteral, "8"}, {T::Semicolon, ";"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Only kinds and texts are compared; the Positions test covers where the tokens sit.
        EXPECT_EQ(kinds(c.input), c.tokens);
    }
}

TEST(NcfLexer, Positions) {
    // Tabs count one column, comments are skipped (a line comment without
    // moving the column), a block comment counts its bytes.
    const std::string text =
        "a\tbb  12\n"
        "  \"s\" x // note\n"
        "/* one\n"
        "  two */ y\n"
        "\n"
        "-3.5e2;";
    const std::vector<Tok> expected = {
        {T::Identifier, "a", 1, 1},        {T::Identifier, "bb", 1, 3}, {T::IntegerLiteral, "12", 1, 7},
        {T::StringLiteral, "s", 2, 3},     {T::Identifier, "x", 2, 7},  {T::Identifier, "y", 4, 10},
        {T::FloatLiteral, "-3.5e2", 6, 1}, {T::Semicolon, ";", 6, 7},
    };
    EXPECT_EQ(lex(text), expected);

    // Carriage returns add nothing, so CRLF text has the same positions.
    std::string crlf;
    // A '\r' is put before every '\n', turning each line ending into CRLF while every other byte
    // stays the same.
    for (char ch : text) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    EXPECT_EQ(lex(crlf), expected);
}

TEST(NcfLexer, EndOfFileComesAfterBlanksAndComments) {
    struct Case {
        std::string input;
        std::uint64_t line;
        std::uint64_t column;
    };
    const Case cases[] = {
        {"", 1, 1},        {"  \t", 1, 4},     {"\n\n ", 3, 2},
        {"// only", 1, 1}, {"; // x", 1, 3},   {"/* a\nbc */", 2, 6},
        {"/* open", 1, 8}, {"\r\n\r\n", 3, 1}, {"\xEF\xBB\xBF", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        NcfLexer lexer("", c.input);
        Token t = lexer.nextToken();
        // Only "; // x" starts with a real token; skipping that token lets the same loop check the
        // end of the input for every case.
        if (t.type == T::Semicolon) t = lexer.nextToken();
        for (int i = 0; i < 3; ++i) {  // and again on every later call
            EXPECT_EQ(t.type, T::EndOfFile);
            // "<EOF>" is the end token's text, and the parser quotes it in its reports as "found
            // '<EOF>'".
            EXPECT_EQ(t.text, "<EOF>");
            EXPECT_EQ(t.line, c.line);
            EXPECT_EQ(t.column, c.column);
            t = lexer.nextToken();
        }
        // No case produces a report, including the block comment that is never closed.
        EXPECT_TRUE(lexer.diagnostics().empty());
    }
}

TEST(NcfLexer, SkipsByteOrderMark) {
    // The three mark bytes take no columns: "node" fills columns 1 to 4, then a blank, so N is at
    // column 6.
    EXPECT_EQ(lex("\xEF\xBB\xBFnode N"), (std::vector<Tok>{{T::node, "node", 1, 1}, {T::Identifier, "N", 1, 6}}));
    // Only at the very start, and only complete.
    EXPECT_EQ(kinds("\xEF\xBB"),
              (std::vector<std::pair<TokenType, std::string>>{{T::Unknown, "\xEF"}, {T::Unknown, "\xBB"}}));
    // After "a " the mark is not skipped: "a" plus one Unknown token for each of the three mark
    // bytes makes four tokens.
    EXPECT_EQ(kinds("a \xEF\xBB\xBF").size(), 4u);
}

TEST(NcfLexer, StringLiterals) {
    struct Case {
        std::string input;
        std::string text;        // of the string token
        std::uint64_t nextLine;  // position of the token after it ("x")
        std::uint64_t nextColumn;
    };
    const Case cases[] = {
        {"\"abc\" x", "abc", 1, 7},
        {"\"\" x", "", 1, 4},
        {"\"a\\\"b\" x", "a\\\"b", 1, 8},  // an escaped quote does not end the string
        {"\"\\t\" x", "\\t", 1, 6},        // escapes are kept raw and count two columns
        {"\"a\\\nb\" x", "a\\\nb", 2, 4},  // an escaped line feed starts a line
        {"\"one\ntwo\" x", "one\ntwo", 2, 6},
        {"\"\xE9t\xE9\" x", "\xC3\xA9t\xC3\xA9", 1, 7},  // ISO 8859-1 becomes UTF-8; columns count bytes
        {"\"\xC3\xA9\" x", "\xC3\x83\xC2\xA9", 1, 6},    // UTF-8 input is encoded a second time
        {"\"\x80\xBF\xC0\xFF\" x", "\xC2\x80\xC2\xBF\xC3\x80\xC3\xBF", 1, 8},
        {"\"\\\xE9\" x", "\\\xC3\xA9", 1, 6},
    };
    // Each string token starts at 1:1 and its text excludes the quotes; the position of the
    // following x shows how many columns the literal took in the input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto tokens = lex(c.input);
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0], (Tok{T::StringLiteral, c.text, 1, 1}));
        // For "\"abc\" x" the two quotes and three letters fill columns 1 to 5, then a blank, so x
        // is at column 7.
        EXPECT_EQ(tokens[1], (Tok{T::Identifier, "x", c.nextLine, c.nextColumn}));
    }
}

TEST(NcfLexer, ReencodedStringsFollowEachOther) {
    // Two re-encoded strings in a row, then a plain one: each token holds only its own bytes, with
    // nothing carried over from the string before it.
    EXPECT_EQ(kinds("\"\xE9\" \"\xFC\xFC\" \"a\""),
              (std::vector<std::pair<TokenType, std::string>>{
                  {T::StringLiteral, "\xC3\xA9"}, {T::StringLiteral, "\xC3\xBC\xC3\xBC"}, {T::StringLiteral, "a"}}));
}

TEST(NcfLexer, UnterminatedString) {
    struct Case {
        std::string input;
        std::string text;
    };
    // An unclosed string runs to the end of the input and keeps every byte it met, including line
    // feeds and a final backslash.
    const Case cases[] = {
        {"x \"abc\ndef", "abc\ndef"}, {"x \"a\\", "a\\"},  // a backslash as the last byte is kept like any byte
        {"x \"a\\\"", "a\\\""},       {"x \"\xE9", "\xC3\xA9"}, {"x \"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        NcfLexer lexer("file.ncf", c.input);
        // The first token is the identifier x, which is skipped.
        lexer.nextToken();
        const Token t = lexer.nextToken();
        EXPECT_EQ(t.type, T::StringLiteral);
        EXPECT_EQ(t.text, c.text);
        // The unclosed string is still returned as a StringLiteral, and the end of the input
        // follows it directly.
        EXPECT_EQ(lexer.nextToken().type, T::EndOfFile);
        ASSERT_EQ(lexer.diagnostics().size(), 1u);
        const common::Diagnostic& d = lexer.diagnostics()[0];
        EXPECT_EQ(d.severity, common::Diagnostic::Severity::Error);
        EXPECT_EQ(d.file, "file.ncf");
        EXPECT_EQ(d.line, 1u);
        // The report is placed at the opening quote, 1:3 (x, a blank, then the quote), not at the
        // end of the input.
        EXPECT_EQ(d.column, 3u);
        EXPECT_EQ(d.message, "Unterminated string literal");
    }
}

TEST(NcfLexer, CannotOpenFile) {
    try {
        // Empty content makes the lexer open the named file; if that fails, it throws
        // std::runtime_error with the path in the message.
        NcfLexer lexer("/nonexistent/dir/x.ncf", "");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/dir/x.ncf");
    }
    // Content given: the file is not opened.
    NcfLexer lexer("/nonexistent/dir/x.ncf", "node");
    EXPECT_EQ(lexer.nextToken().type, T::node);
}

// The one token `text` is cut into, and the value its lexer gathered.
struct Number {
    Token token;
    common::ScannedNumber number;
};

// lexer.number() is read right after nextToken, before another token is cut. The check on the text
// makes a case fail when its input splits into more than one token, instead of converting only a
// prefix.
Number number(NcfLexer& lexer, const std::string& text) {
    const Token token = lexer.nextToken();
    EXPECT_EQ(token.text, text) << "not one token";
    return Number{token, lexer.number()};
}

TEST(NcfConversion, ToInt32) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // A value outside the int32 range gives 0, not a clamped or wrapped value. "0x80000000" is
    // 2^31 and gives 0, not INT32_MIN, so hex is not read as two's complement. "2147483648" gives
    // 0 while "-2147483648" gives INT32_MIN. Leading zeros are fine in both bases, and "0x" with
    // no digits gives 0.
    const Case cases[] = {
        {"0", 0},
        {"007", 7},  // no octal
        {"-12", -12},
        {"+12", 12},
        {"0x1F", 31},
        {"0X7fff", 32767},
        {"0x00000000000000001", 1},
        {"0x7FFFFFFF", INT32_MAX},
        {"0x80000000", 0},
        {"0xFFFFFFFFFFFFFFFFFFFF", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", 0},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 0},
        {"99999999999999999999999", 0},
        {"0x", 0},
        {"-0", 0},
        // Around the length where the short form gives way to the general one.
        {"999999999", 999999999},
        {"-999999999", -999999999},
        {"1000000000", 1000000000},
        {"0xFFFFFFF", 0xFFFFFFF},
        {"0x10000000", 0x10000000},
        {"0xabcDEF", 0xABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NcfLexer lexer("", c.text);
        const Number n = number(lexer, c.text);
        // The conversion takes both the value the lexer gathered and the token text.
        EXPECT_EQ(toInt32(n.number, n.token.text), c.value);
    }
}

TEST(NcfConversion, ToDouble) {
    struct Case {
        std::string text;
        double value;
    };
    // An overflowing result ("1e400", 300 hex digits) and one below DBL_MIN ("1e-310", "1e-400")
    // both give 0.0, not infinity or a subnormal; DBL_MIN itself is kept. Hex is read as an
    // integer and then rounded: 2^80 - 1 becomes 2^80. A second exponent ends the reading, so
    // "1e5e3" is 1e5.
    const Case cases[] = {
        {"19.2", 19.2},
        {"-40", -40.0},
        {"+0.5", 0.5},
        {"5.", 5.0},
        {"007", 7.0},
        {"1e5.3", 1e5},  // reading stops at the second point
        {"1e5e3", 1e5},
        {"2E-3", 0.002},
        {"0x1F", 31.0},
        {"0X10", 16.0},
        {"0x", 0.0},
        {"0xFFFFFFFFFFFFFFFFFFFF", 1208925819614629174706176.0},  // 2^80 - 1 rounds to 2^80
        {"0x" + std::string(300, 'F'), 0.0},                      // overflow
        {"1e400", 0.0},
        {"-1e400", 0.0},
        {"1e-400", 0.0},  // underflow
        {"1e-310", 0.0},  // too small for a normal double
        {"2.2250738585072014e-308", DBL_MIN},
        {"0.0e-999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NcfLexer lexer("", c.text);
        const Number n = number(lexer, c.text);
        // EXPECT_EQ compares doubles exactly, so each expected value must be the exact double the
        // conversion gives.
        EXPECT_EQ(toDouble(n.number, n.token.text), c.value);
    }
}

}  // namespace
}  // namespace ncf
