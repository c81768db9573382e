// Times a reader's lexer alone and its parse() on a set of files, in one
// process and without Python: the texts are read into memory and a lexer (or
// parser) made for each, then every file is cut into tokens up to EndOfFile
// (or parsed) in turn; best of RUNS. As in bench/run.py, the constructors
// (which, for a parser, cut the first token) are not timed.
//   lexer_speed dbc|ncf RUNS FILE...
// Prints one JSON line: {"bytes": ..., "tokens": ..., "lex": seconds, "parse": seconds},
// in CPU seconds of the thread.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "common/text.h"
#include "dbc/parser.h"
#include "ncf/parser.h"

namespace {

// The time the thread ran, not the wall clock: on a shared machine the time
// given to other processes does not count.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Not inlined, so that a profile can single them out.
template <class Lexer, class Token>
[[gnu::noinline]] std::size_t lexAll(std::vector<std::unique_ptr<Lexer>>& lexers) {
    std::size_t tokens = 0;
    for (auto& lexer : lexers) {
        Token token;
        do {
            lexer->next(token);
            ++tokens;
        } while (token.type != decltype(token.type)::EndOfFile);
    }
    return tokens;
}

template <class Parser>
[[gnu::noinline]] std::size_t parseAll(std::vector<std::unique_ptr<Parser>>& parsers) {
    std::size_t diagnostics = 0;
    for (auto& parser : parsers) {
        const auto file = parser->parse();
        diagnostics += parser->get_diagnostics().size();
    }
    return diagnostics;
}

// Best time of `runs` calls of `work` on fresh objects made from the texts,
// which they share; making them is not timed.
template <class Object, class Work>
double best(const std::vector<common::Text>& texts, int runs, Work work) {
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        std::vector<std::unique_ptr<Object>> objects;
        for (const common::Text& text : texts) objects.push_back(std::make_unique<Object>("", text));
        const double start = cpuSeconds();
        work(objects);
        const double took = cpuSeconds() - start;
        if (took < fastest) fastest = took;
    }
    return fastest;
}

template <class Lexer, class Token, class Parser>
void measure(const std::vector<common::Text>& texts, std::size_t bytes, int runs) {
    std::size_t tokens = 0;
    const double lex = best<Lexer>(texts, runs, [&](auto& lexers) { tokens = lexAll<Lexer, Token>(lexers); });
    const double parse = best<Parser>(texts, runs, [&](auto& parsers) { parseAll(parsers); });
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
    std::vector<common::Text> texts;
    std::size_t bytes = 0;
    for (int i = 3; i < argc; ++i) {
        try {
            texts.push_back(common::loadText(argv[i], {}));
        } catch (const common::OpenError& error) {
            std::fprintf(stderr, "%s\n", error.message().c_str());
            return 1;
        }
        bytes += texts.back().bytes().size();
    }
    if (kind == "dbc") {
        measure<dbc::DbcLexer, dbc::Token, dbc::DbcParser>(texts, bytes, runs);
    } else {
        measure<ncf::NcfLexer, ncf::Token, ncf::NcfParser>(texts, bytes, runs);
    }
    return 0;
}
