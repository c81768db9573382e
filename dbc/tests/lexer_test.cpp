/*
 * Checks DbcLexer by turning each input into "Kind text line:column" strings, one per nextToken
 * call up to and including EndOfFile, and comparing them with expected lists. kindName names a
 * token type through the token_kinds.def list, and visible escapes non-printable bytes so inputs
 * and failures stay readable. Most tests go through expectTokens. The unterminated-string and
 * repeated-end tests hold their own lexer, so they can read its diagnostics or call it past the
 * end.
 */
#include "dbc/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace dbc {
namespace {

// The kind's name in the list, "Keyword" for every keyword.
std::string kindName(TokenType type) {
    // Only TOKEN is defined here, so the array gets one stringified kind name per TOKEN entry.
    // Indexing it by the enum's integer value needs those entries in enumerator order, starting at
    // zero.
    static const char* const names[] = {
#define TOKEN(kind, spelling) #kind,
#include "dbc/token_kinds.def"
    };
    // Keywords collapse to "Keyword"; the text field still shows which one was read, as in
    // "Keyword VERSION 1:4".
    return isKeyword(type) ? "Keyword" : names[static_cast<int>(type)];
}

// Bytes outside printable ASCII as \xHH, so that a failure shows them.
std::string visible(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and each byte from 0x80 up are escaped one byte at a time. So a line
        // feed shows as \x0a, and a two-byte sequence shows as two escapes.
        if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// "Kind text line:column" for every token up to and including EndOfFile.
std::vector<std::string> tokens(const std::string& text, DbcLexer* keep = nullptr) {
    DbcLexer local("", text);
    DbcLexer& lexer = keep ? *keep : local;
    std::vector<std::string> out;
    for (;;) {
        const Token token = lexer.nextToken();
        out.push_back(kindName(token.type) + " " + visible(token.text) + " " + std::to_string(token.line) + ":" +
                      std::to_string(token.column));
        if (token.type == TokenType::EndOfFile) return out;
    }
}

struct LexCase {
    std::string input;
    std::vector<std::string> expected;
};

void expectTokens(const std::vector<LexCase>& cases) {
    for (const LexCase& c : cases) {
        SCOPED_TRACE(visible(c.input));
        EXPECT_EQ(tokens(c.input), c.expected);
    }
}

// EndOfFile sits one column past the last byte: eleven tokens and ten spaces take 21 columns, so
// it is at 1:22. A digit cannot start an identifier, so "9abc" is 9 followed by abc.
TEST(DbcLexer, PunctuationAndWords) {
    expectTokens({
        {"", {"EndOfFile <EOF> 1:1"}},
        {"( ) , : ; @ [ ] | + -",
         {"LeftParen ( 1:1", "RightParen ) 1:3", "Comma , 1:5", "Colon : 1:7", "Semicolon ; 1:9", "At @ 1:11",
          "LeftBracket [ 1:13", "RightBracket ] 1:15", "Pipe | 1:17", "Plus + 1:19", "Minus - 1:21",
          "EndOfFile <EOF> 1:22"}},
        {"_a1 a_b_9 9abc",
         {"Identifier _a1 1:1", "Identifier a_b_9 1:5", "IntegerLiteral 9 1:11", "Identifier abc 1:12",
          "EndOfFile <EOF> 1:15"}},
        {"8|1@1+",
         {"IntegerLiteral 8 1:1", "Pipe | 1:2", "IntegerLiteral 1 1:3", "At @ 1:4", "IntegerLiteral 1 1:5",
          "Plus + 1:6", "EndOfFile <EOF> 1:7"}},
        {"0|8@1-",
         {"IntegerLiteral 0 1:1", "Pipe | 1:2", "IntegerLiteral 8 1:3", "At @ 1:4", "IntegerLiteral 1 1:5",
          "Minus - 1:6", "EndOfFile <EOF> 1:7"}},
        {". = { a/b /",
         {"Unknown . 1:1", "Unknown = 1:3", "Unknown { 1:5", "Identifier a 1:7", "Unknown / 1:8", "Identifier b 1:9",
          "Unknown / 1:11", "EndOfFile <EOF> 1:12"}},
    });
}

// A sign joins a number only when a digit follows at once, even right after another number, so
// "3-3" is 3 and -3. An exponent needs a digit, a second '.' starts a new float, and no range is
// checked.
TEST(DbcLexer, Numbers) {
    expectTokens({
        {"-5", {"IntegerLiteral -5 1:1", "EndOfFile <EOF> 1:3"}},
        {"+7", {"IntegerLiteral +7 1:1", "EndOfFile <EOF> 1:3"}},
        {"- 5", {"Minus - 1:1", "IntegerLiteral 5 1:3", "EndOfFile <EOF> 1:4"}},
        {"-x", {"Minus - 1:1", "Identifier x 1:2", "EndOfFile <EOF> 1:3"}},
        {"-.5", {"Minus - 1:1", "FloatLiteral .5 1:2", "EndOfFile <EOF> 1:4"}},
        {".5", {"FloatLiteral .5 1:1", "EndOfFile <EOF> 1:3"}},
        {"5.", {"FloatLiteral 5. 1:1", "EndOfFile <EOF> 1:3"}},
        {"-0.25", {"FloatLiteral -0.25 1:1", "EndOfFile <EOF> 1:6"}},
        {"1e5", {"FloatLiteral 1e5 1:1", "EndOfFile <EOF> 1:4"}},
        {"1E+05", {"FloatLiteral 1E+05 1:1", "EndOfFile <EOF> 1:6"}},
        {"2e-3", {"FloatLiteral 2e-3 1:1", "EndOfFile <EOF> 1:5"}},
        {"1e", {"IntegerLiteral 1 1:1", "Identifier e 1:2", "EndOfFile <EOF> 1:3"}},
        {"1e+", {"IntegerLiteral 1 1:1", "Identifier e 1:2", "Plus + 1:3", "EndOfFile <EOF> 1:4"}},
        {"1e5.5", {"FloatLiteral 1e5.5 1:1", "EndOfFile <EOF> 1:6"}},
        {"1.5e3.2", {"FloatLiteral 1.5e3 1:1", "FloatLiteral .2 1:6", "EndOfFile <EOF> 1:8"}},
        {"1.2.3", {"FloatLiteral 1.2 1:1", "FloatLiteral .3 1:4", "EndOfFile <EOF> 1:6"}},
        {"0x1F", {"IntegerLiteral 0 1:1", "Identifier x1F 1:2", "EndOfFile <EOF> 1:5"}},
        {"3-3", {"IntegerLiteral 3 1:1", "IntegerLiteral -3 1:2", "EndOfFile <EOF> 1:4"}},
        {"99999999999999999999999", {"IntegerLiteral 99999999999999999999999 1:1", "EndOfFile <EOF> 1:24"}},
    });
}

// String text drops the two quotes and keeps every byte between them. A backslash stays together
// with the byte after it and keeps a quote from closing the string. Columns count bytes, and a
// line feed inside a string moves the line count.
TEST(DbcLexer, StringsKeepTheirBytesRaw) {
    expectTokens({
        {R"("a\"b")", {R"(StringLiteral a\"b 1:1)", "EndOfFile <EOF> 1:7"}},
        {R"("" "x y")", {"StringLiteral  1:1", "StringLiteral x y 1:4", "EndOfFile <EOF> 1:9"}},
        {"\"a\nb\" x", {"StringLiteral a\\x0ab 1:1", "Identifier x 2:4", "EndOfFile <EOF> 2:5"}},
        {"\"a\\\nb\" x", {"StringLiteral a\\\\x0ab 1:1", "Identifier x 2:4", "EndOfFile <EOF> 2:5"}},
        {"\"a\\\\\" x", {"StringLiteral a\\\\ 1:1", "Identifier x 1:7", "EndOfFile <EOF> 1:8"}},
        // Inside a string a carriage return is a byte like any other.
        {"\"\r\" x", {"StringLiteral \\x0d 1:1", "Identifier x 1:5", "EndOfFile <EOF> 1:6"}},
        {"\"\xC3\xA9\" x", {"StringLiteral \\xc3\\xa9 1:1", "Identifier x 1:6", "EndOfFile <EOF> 1:7"}},
    });
}

// An unterminated string runs to the end of the input, and the lexer records exactly one Error for
// it, carrying the file name given to its constructor.
TEST(DbcLexer, UnterminatedStringRunsToTheEndAndIsReportedAtItsQuote) {
    const std::vector<LexCase> cases = {
        {"x \"abc", {"Identifier x 1:1", "StringLiteral abc 1:3", "EndOfFile <EOF> 1:7"}},
        {"x\n  \"ab\\", {"Identifier x 1:1", "StringLiteral ab\\ 2:3", "EndOfFile <EOF> 2:7"}},
        {"\"a\nb", {"StringLiteral a\\x0ab 1:1", "EndOfFile <EOF> 2:2"}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(visible(c.input));
        DbcLexer lexer("name.dbc", c.input);
        EXPECT_EQ(tokens(c.input, &lexer), c.expected);
        ASSERT_EQ(lexer.diagnostics().size(), 1u);
        const common::Diagnostic& report = lexer.diagnostics()[0];
        EXPECT_EQ(report.severity, common::Diagnostic::Severity::Error);
        EXPECT_EQ(report.file, "name.dbc");
        EXPECT_EQ(report.message, "Unterminated string literal");
        // At the opening quote: the position of the string token, the one
        // before EndOfFile.
        const std::string& where = c.expected[c.expected.size() - 2];
        // This is the last space-separated field of that expected string, such as "2:3".
        EXPECT_EQ(where.substr(where.rfind(' ') + 1),
                  std::to_string(report.line) + ":" + std::to_string(report.column));
    }
}

// Past the end, EndOfFile with text "<EOF>" keeps coming at the same position, column 2 just after
// "a", and adds no diagnostic. So a caller may read the end more than once.
TEST(DbcLexer, EndOfFileRepeats) {
    DbcLexer lexer("", "a");
    EXPECT_EQ(lexer.nextToken().type, TokenType::Identifier);
    for (int i = 0; i < 3; ++i) {
        const Token token = lexer.nextToken();
        EXPECT_EQ(token.type, TokenType::EndOfFile);
        EXPECT_EQ(token.text, "<EOF>");
        EXPECT_EQ(token.column, 2u);
    }
    EXPECT_TRUE(lexer.diagnostics().empty());
}

TEST(DbcLexer, CommentsAndLineEnds) {
    expectTokens({
        {"a // c\nb", {"Identifier a 1:1", "Identifier b 2:1", "EndOfFile <EOF> 2:2"}},
        // A line comment does not move the column.
        {"a //c", {"Identifier a 1:1", "EndOfFile <EOF> 1:3"}},
        {"// only", {"EndOfFile <EOF> 1:1"}},
        {"a /* x\ny */ b", {"Identifier a 1:1", "Identifier b 2:6", "EndOfFile <EOF> 2:7"}},
        {"/**/x", {"Identifier x 1:5", "EndOfFile <EOF> 1:6"}},
        {"/*/ x */y", {"Identifier y 1:9", "EndOfFile <EOF> 1:10"}},
        // Unclosed: silently to the end of the input.
        {"x /* a\nb", {"Identifier x 1:1", "EndOfFile <EOF> 2:2"}},
        {"/*", {"EndOfFile <EOF> 1:3"}},
        {"A\r\nB\r\n C\r\n", {"Identifier A 1:1", "Identifier B 2:1", "Identifier C 3:2", "EndOfFile <EOF> 4:1"}},
        {"a\rb", {"Identifier a 1:1", "Identifier b 1:2", "EndOfFile <EOF> 1:3"}},
        {"\tx", {"Identifier x 1:2", "EndOfFile <EOF> 1:3"}},
    });
}

TEST(DbcLexer, CrLfGivesTheSameColumnsAsLf) {
    const std::string lf = "BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" B\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Positions must match as well as kinds and text, so each "\r\n" has to count as one line end
    // with no extra column.
    EXPECT_EQ(tokens(crlf), tokens(lf));
}

// Form feed and vertical tab are Unknown tokens, not whitespace. The null byte needs the length
// constructor, since a plain literal would end the string there.
TEST(DbcLexer, BytesOutsideTheGrammarAreUnknownTokens) {
    expectTokens({
        {"ab\x80"
         "cd",
         {"Identifier ab 1:1", "Unknown \\x80 1:3", "Identifier cd 1:4", "EndOfFile <EOF> 1:6"}},
        {"\xC3\xA9", {"Unknown \\xc3 1:1", "Unknown \\xa9 1:2", "EndOfFile <EOF> 1:3"}},
        {std::string("a\0b", 3), {"Identifier a 1:1", "Unknown \\x00 1:2", "Identifier b 1:3", "EndOfFile <EOF> 1:4"}},
        {"a\fb\vc",
         {"Identifier a 1:1", "Unknown \\x0c 1:2", "Identifier b 1:3", "Unknown \\x0b 1:4", "Identifier c 1:5",
          "EndOfFile <EOF> 1:6"}},
        {"\xEF\xBB\xBFVERSION",
         {"Unknown \\xef 1:1", "Unknown \\xbb 1:2", "Unknown \\xbf 1:3", "Keyword VERSION 1:4",
          "EndOfFile <EOF> 1:11"}},
    });
}

TEST(DbcLexer, KeywordsAndOneByteTokensAreCutFromTheirSpellings) {
    const TokenType kinds[] = {
#define TOKEN(kind, spelling)
#define PUNCTUATOR(kind, spelling) TokenType::kind,
#define KEYWORD(kind) TokenType::kind,
#include "dbc/token_kinds.def"
    };
    // The total pins the def file's lists: adding or removing a punctuator or keyword fails here
    // until this number changes.
    EXPECT_EQ(std::size(kinds), 11u + 32u);
    for (const TokenType kind : kinds) {
        const std::string_view spelling = spellingOf(kind);
        SCOPED_TRACE(spelling);
        // The leading space and trailing ';' check that the token starts at column 2 and stops
        // before the ';', which the next call must return.
        DbcLexer lexer("", " " + std::string(spelling) + ";");
        const Token token = lexer.nextToken();
        EXPECT_EQ(token.type, kind);
        EXPECT_EQ(token.text, spelling);
        EXPECT_EQ(token.column, 2u);
        EXPECT_EQ(lexer.nextToken().type, TokenType::Semicolon);
    }
}

// Case changes, extra or missing underscores and suffixes all lex as Identifier: only the exact,
// whole spelling is a keyword.
TEST(DbcLexer, KeywordsMatchExactly) {
    for (const char* word :
         {"version", "Int", "BO", "BO_X", "_BO_", "BO_1", "BA_DEF_DEF_REL_X", "VECTOR__INDEPENDENT"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(DbcLexer("", word).nextToken().type, TokenType::Identifier);
    }
}

}  // namespace
}  // namespace dbc
