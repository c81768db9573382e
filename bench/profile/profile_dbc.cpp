// Parses a DBC file a given number of times with the reader library alone (no
// Python), for callgrind and for timing the reader without the bindings.
//   profile_dbc FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dbc/parser.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    // Opening at the end makes tellg() the file size, so the whole text is read in one call after
    // seeking back to the start.
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        // A fresh parser each run, made before the clock starts, so its constructor's work is not
        // counted.
        dbc::DbcParser parser("", text);
        const auto start = std::chrono::steady_clock::now();
        const dbc::DbcFile file = parser.parse();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
        // Counts are printed for the first run only, since every run parses the same text.
        if (i == 0) {
            std::size_t signals = 0;
            for (const auto& message : file.messages) signals += message.signals.size();
            std::printf("%zu bytes: %zu messages, %zu signals, %zu diagnostics\n", text.size(), file.messages.size(),
                        signals, parser.get_diagnostics().size());
        }
    }
    // MB/s is bytes over 1e6 over the best seconds: 5,000,000 bytes in 0.01 s give 500 MB/s.
    std::printf("best of %d: %.1f ms, %.0f MB/s\n", runs, best * 1e3, static_cast<double>(text.size()) / 1e6 / best);
    return 0;
}
