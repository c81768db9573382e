// Writes everything both readers make of each input file: every token of
// both lexers with the values the parsers convert number tokens to, the
// lexers' reports, and both parses (records, diagnostics and trace). Two
// builds that must behave alike are compared through it (run.sh): one line of
// hash per file, or the whole text of one file with --full.
//   dump [--full] FILE...
#include "dbc/tests/dump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/numbers.h"
#include "dbc/parser.h"
#include "ncf/parser.h"

namespace {

// An empty content makes the readers open the named file: an empty input goes
// with an empty name.
std::string nameFor(const std::string& text) { return text.empty() ? "" : "in"; }

// Rewrites every byte below 0x21 (space and control bytes), every byte from 0x7f up, and the
// backslash itself as a backslash and two lowercase hex digits, so a space prints as \20 and a
// backslash as \5c. Because the backslash is escaped too, each escape in the output can be told
// apart from literal text, and every dumped value stays on one line with no blanks inside it.
std::string visible(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte >= 0x7f || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string bits(double value) {
    std::uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    char text[40];
    std::snprintf(text, sizeof text, "%016" PRIx64, raw);
    return text;
}

// Formats a token as its type's integer value, then line:column, then the escaped text, e.g. "7
// 2:14 foo".
template <class Token>
std::string tokenLine(const Token& token) {
    return std::to_string(static_cast<int>(token.type)) + " " + std::to_string(token.line) + ":" +
           std::to_string(token.column) + " " + visible(token.text);
}

// Each lexer report comes out on its own line in the order the lexer holds them.
template <class Lexer>
std::string lexerReports(const Lexer& lexer) {
    std::string out;
    for (const auto& d : lexer.diagnostics()) {
        out += "report " + d.file.str() + " " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
               d.message + "\n";
    }
    return out;
}

// The conversions the DBC parser applies to number tokens: toInt64 and
// toUInt64 to integers, toDouble to both kinds.
std::string dbcNumber(const dbc::DbcLexer& lexer, const dbc::Token& token) {
    // Integer literals go through both the signed and the unsigned conversion. A failed conversion
    // prints "fail" instead of whatever was left in i or u, so a range failure in either build
    // shows up. Every number token, float or integer, also gets the double conversion.
    std::string out;
    if (token.type == dbc::TokenType::IntegerLiteral) {
        std::int64_t i = 0;
        std::uint64_t u = 0;
        const bool iOk = common::parseInt64(lexer.number(), token.text, i);
        const bool uOk = common::parseUInt64(lexer.number(), token.text, u);
        out += " i64=" + (iOk ? std::to_string(i) : "fail") + " u64=" + (uOk ? std::to_string(u) : "fail");
    }
    double d = 0.0;
    out += " f=" + (common::parseDouble(lexer.number(), token.text, d) ? bits(d) : "fail");
    return out;
}

// The NCF conversions return a value with no success flag, so whatever they return is printed as
// it stands.
std::string ncfNumber(const ncf::NcfLexer& lexer, const ncf::Token& token) {
    std::string out;
    if (token.type == ncf::TokenType::IntegerLiteral)
        out += " i32=" + std::to_string(ncf::toInt32(lexer.number(), token.text));
    return out + " f=" + bits(ncf::toDouble(lexer.number(), token.text));
}

// Pulls tokens until EndOfFile, writing each one (number tokens with their converted values)
// before the stop test, so the end token is in the dump too.
std::string dbcTokens(const std::string& text) {
    dbc::DbcLexer lexer(nameFor(text), text);
    std::string out;
    for (;;) {
        const dbc::Token token = lexer.nextToken();
        out += "dbc " + tokenLine(token);
        if (token.type == dbc::TokenType::IntegerLiteral || token.type == dbc::TokenType::FloatLiteral) {
            out += dbcNumber(lexer, token);
        }
        out += "\n";
        if (token.type == dbc::TokenType::EndOfFile) break;
    }
    // Asks once more after EndOfFile, so what the lexer returns past the end is compared between
    // builds as well.
    const dbc::Token again = lexer.nextToken();
    return out + "dbc again " + tokenLine(again) + "\n" + lexerReports(lexer);
}

std::string ncfTokens(const std::string& text) {
    ncf::NcfLexer lexer(nameFor(text), text);
    std::string out;
    for (;;) {
        const ncf::Token token = lexer.nextToken();
        out += "ncf " + tokenLine(token);
        if (token.type == ncf::TokenType::IntegerLiteral || token.type == ncf::TokenType::FloatLiteral) {
            out += ncfNumber(lexer, token);
        }
        out += "\n";
        if (token.type == ncf::TokenType::EndOfFile) break;
    }
    // Same extra call past the end as for the DBC lexer.
    const ncf::Token again = lexer.nextToken();
    return out + "ncf again " + tokenLine(again) + "\n" + lexerReports(lexer);
}

// --- NCF records, every field -------------------------------------------

std::string show(double v) { return dbc::test::real(v) + "/" + bits(v); }
// These overloads are declared before the optional and List templates because the templates' calls
// to show only see overloads declared ahead of them.
std::string show(std::int32_t v) { return std::to_string(v); }
std::string show(bool v) { return v ? "true" : "false"; }
std::string show(std::string_view v) { return "\"" + visible(v) + "\""; }
std::string show(const ncf::NcfSignalDef& s);
std::string show(const ncf::NcfLogicalValue& v);
std::string show(const ncf::NcfPhysicalRange& r);
std::string show(const ncf::NcfEncodingValue& v);
template <class T>
std::string show(const std::optional<T>& v) {
    // An empty optional prints None.
    return v ? show(*v) : "None";
}
template <class T>
std::string show(const common::List<T>& v) {
    // Every item is followed by a comma, so an empty list prints [] and one item prints [x,].
    std::string out = "[";
    for (const T& item : v) out += show(item) + ",";
    return out + "]";
}
std::string show(const ncf::NcfSignalDef& s) {
    const auto& p = s.properties;
    return "signal " + show(s.name) + " " + show(p.init_value.is_array) + " " + show(p.init_value.scalar) + " " +
           show(p.init_value.array_values) + " " + show(p.size) + " " + show(p.offset) + " " + show(p.encoding_name);
}
std::string show(const ncf::NcfSingleFrame& f) {
    const auto& p = f.properties;
    return "frame " + show(f.kind) + " " + show(f.name) + " " + show(p.length) + " " + show(p.min_period) + " " +
           show(p.max_period) + " " + show(p.event_triggered_frame) + " " + show(f.signals);
}
std::string show(const ncf::NcfLogicalValue& v) { return show(v.signal_value) + " " + show(v.text_info); }
std::string show(const ncf::NcfPhysicalRange& r) {
    return show(r.min_value) + " " + show(r.max_value) + " " + show(r.scale) + " " + show(r.offset_val) + " " +
           show(r.text_info);
}
std::string show(const ncf::NcfEncodingValue& v) {
    return show(v.type) + " " + show(v.logical_value) + " " + show(v.physical_range);
}
std::string show(const ncf::NcfEncodingEntry& e) { return "encoding " + show(e.name) + " " + show(e.values); }
std::string show(const ncf::NcfNodeDef& n) {
    const auto& g = n.general;
    const auto& b = g.bitrate;
    const auto& d = n.diagnostic;
    // A node takes several lines: general, diagnostic, one line per frame and per encoding, then
    // status, each indented by one space.
    std::string out = "node " + show(n.name) + "\n";
    out += " general " + show(g.protocol_version) + " " + show(g.supplier_id) + " " + show(g.function_id) + " " +
           show(g.variant_id) + " " + show(b.type) + " " + show(b.min_br) + " " + show(b.max_br) + " " + show(b.rates) +
           " " + show(b.fixed_rate) + " " + show(g.sends_wake_up_signal) + " " + show(g.volt_from) + " " +
           show(g.volt_to) + " " + show(g.temp_from) + " " + show(g.temp_to) + " " + show(g.conformance) + "\n";
    out += " diagnostic " + show(d.nad_lhs) + " " + show(d.nad_rhs) + " " + show(d.nad_list) + " " +
           show(d.diagnostic_class) + " " + show(d.p2_min) + " " + show(d.st_min) + " " + show(d.n_as_timeout) + " " +
           show(d.n_cr_timeout) + " " + show(d.support_sids) + " " + show(d.max_message_length) + "\n";
    for (const auto& f : n.frames) out += " " + show(f) + "\n";
    for (const auto& e : n.encodings) out += " " + show(e) + "\n";
    out += " status " + show(n.status.response_error) + " " + show(n.status.fault_state_signals) + " " +
           show(n.free_text) + "\n";
    return out;
}

template <class Parser>
std::string diagnostics(const Parser& parser) {
    std::string out;
    // The severity is printed as its integer value.
    for (const auto& d : parser.get_diagnostics()) {
        out += "diagnostic " + std::to_string(static_cast<int>(d.severity)) + " " + d.file.str() + " " +
               std::to_string(d.line) + ":" + std::to_string(d.column) + " " + visible(d.message) + "\n";
    }
    return out;
}

// The trace goes to std::cout: it is caught there for the time of the parse.
template <class Parser, class Describe>
std::string parseWithTrace(const std::string& text, Describe describe) {
    // cout's buffer is swapped before the parser is built and swapped back right after parse, so
    // only output written during construction and parsing is caught. The trace text comes before
    // the records and diagnostics in the result.
    std::ostringstream trace;
    std::streambuf* const saved = std::cout.rdbuf(trace.rdbuf());
    Parser parser(nameFor(text), text);
    parser.set_trace(true);
    auto file = parser.parse();
    std::cout.rdbuf(saved);
    return trace.str() + describe(file) + diagnostics(parser);
}

std::string dumpAll(const std::string& text) {
    // The same bytes go through both lexers and both parsers whatever format the file is in,
    // always in the order DBC tokens, NCF tokens, DBC parse, NCF parse.
    std::string out = dbcTokens(text) + ncfTokens(text);
    out += parseWithTrace<dbc::DbcParser>(text, [](const dbc::DbcFile& f) { return dbc::test::describe(f); });
    out += parseWithTrace<ncf::NcfParser>(text, [](const ncf::NcfFile& f) {
        std::string nodes = "ncf " + show(f.filename) + " " + show(f.language_version) + "\n";
        for (const auto& n : f.nodes) nodes += show(n);
        return nodes;
    });
    return out;
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    // This is 64-bit FNV-1a: each byte is XORed in and then multiplied, with unsigned overflow
    // wrapping modulo 2^64, so equal dumps always give equal hashes.
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

}  // namespace

int main(int argc, char** argv) {
    bool full = false;
    // Arguments are handled in order, so --full only affects the files after it. With "dump a
    // --full b", a prints as a hash line and b prints in full.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) {
            full = true;
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        // Any file that cannot be opened ends the run with status 1, after the output of the
        // earlier files has already been written.
        if (!in) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        std::ostringstream bytes;
        // The file is read in binary mode, so bytes such as \r reach the readers unchanged.
        bytes << in.rdbuf();
        const std::string out = dumpAll(bytes.str());
        if (full) {
            std::fwrite(out.data(), 1, out.size(), stdout);
        } else {
            // Each hash line holds the hash, the dump's length in bytes, and the path.
            std::printf("%016" PRIx64 " %zu %s\n", fnv1a(out), out.size(), argv[i]);
        }
    }
    return 0;
}
