// Parses a DBC or NCF file a given number of times with the reader libraries
// alone (no Python), for callgrind and for timing the readers without the
// bindings.
//   profile dbc|ncf FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbc/parser.h"
#include "ncf/parser.h"

namespace {

std::size_t childCount(const dbc::DbcFile& file) {
    std::size_t signals = 0;
    for (const auto& message : file.messages) signals += message.signals.size();
    return signals;
}

std::size_t childCount(const ncf::NcfFile& file) {
    std::size_t frames = 0;
    for (const auto& node : file.nodes) frames += node.frames.size();
    return frames;
}

// The functions callgrind collects in: profile.sh switches collection on at
// their exact names. LTO inlines parse() into its caller, so there may be no
// function parse() to name, and a pattern such as "dbc::DbcParser::parse*"
// also matches the rules parseMessage, parseSignal, ..., whose entries switch
// the collection off again. noipa keeps them whole, under their own names.
__attribute__((noipa)) dbc::DbcFile profiledParse(dbc::DbcParser& parser) { return parser.parse(); }
__attribute__((noipa)) ncf::NcfFile profiledParse(ncf::NcfParser& parser) { return parser.parse(); }

// Best parse() time of `runs`, each on a fresh parser; prints what the first
// parse found.
template <class Parser>
double bestParse(const std::string& text, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        Parser parser("", text);
        const auto start = std::chrono::steady_clock::now();
        const auto file = profiledParse(parser);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
        if (i == 0) {
            std::printf("%zu bytes: %zu records below the top, %zu diagnostics\n", text.size(), childCount(file),
                        parser.get_diagnostics().size());
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[1] : "";
    if (kind != "dbc" && kind != "ncf") {
        std::fprintf(stderr, "usage: %s dbc|ncf FILE [RUNS]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    const double best = kind == "dbc" ? bestParse<dbc::DbcParser>(text, runs) : bestParse<ncf::NcfParser>(text, runs);
    std::printf("best of %d: %.1f ms, %.0f MB/s\n", runs, best * 1e3, static_cast<double>(text.size()) / 1e6 / best);
    return 0;
}
