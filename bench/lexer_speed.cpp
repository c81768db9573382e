// Times a reader's lexer alone and its parse() on a set of files, in one
// process and without Python: the texts are read into memory first, then every
// file is cut into tokens up to EndOfFile (or parsed) in turn, best of RUNS.
//   lexer_speed dbc|ncf RUNS FILE...
// Prints one JSON line: {"bytes": ..., "tokens": ..., "lex": seconds, "parse": seconds}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbc/parser.h"
#include "ncf/parser.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class Lexer, class Token>
// Not inlined, so that a profile can single them out.
[[gnu::noinline]] std::size_t lexAll(const std::vector<std::string>& texts) {
    std::size_t tokens = 0;
    for (const std::string& text : texts) {
        Lexer lexer("", text);
        Token token;
        do {
            lexer.next(token);
            ++tokens;
        } while (token.type != decltype(token.type)::EndOfFile);
    }
    return tokens;
}

template <class Parser>
[[gnu::noinline]] std::size_t parseAll(const std::vector<std::string>& texts) {
    std::size_t diagnostics = 0;
    for (const std::string& text : texts) {
        Parser parser("", text);
        const auto file = parser.parse();
        diagnostics += parser.get_diagnostics().size();
    }
    return diagnostics;
}

// Best time of `runs` calls of `work`.
template <class Work>
double best(int runs, Work work) {
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double> took = Clock::now() - start;
        if (took.count() < fastest) fastest = took.count();
    }
    return fastest;
}

template <class Lexer, class Token, class Parser>
void measure(const std::vector<std::string>& texts, std::size_t bytes, int runs) {
    std::size_t tokens = 0;
    const double lex = best(runs, [&] { tokens = lexAll<Lexer, Token>(texts); });
    const double parse = best(runs, [&] { parseAll<Parser>(texts); });
    std::printf("{\"bytes\": %zu, \"tokens\": %zu, \"lex\": %.9f, \"parse\": %.9f}\n", bytes, tokens, lex, parse);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 3 ? argv[1] : "";
    if (kind != "dbc" && kind != "ncf") {
        std::fprintf(stderr, "usage: %s dbc|ncf RUNS FILE...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    std::vector<std::string> texts;
    std::size_t bytes = 0;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        texts.push_back(text.str());
        bytes += texts.back().size();
    }
    if (kind == "dbc") {
        measure<dbc::DbcLexer, dbc::Token, dbc::DbcParser>(texts, bytes, runs);
    } else {
        measure<ncf::NcfLexer, ncf::Token, ncf::NcfParser>(texts, bytes, runs);
    }
    return 0;
}
