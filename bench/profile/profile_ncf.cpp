// Parses a NCF file a given number of times with the reader library alone (no
// Python), for callgrind and for timing the reader without the bindings.
//   profile_ncf FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ncf/parser.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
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
        ncf::NcfParser parser("", text);
        const auto start = std::chrono::steady_clock::now();
        const ncf::NcfFile file = parser.parse();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best) best = took.count();
        if (i == 0) {
            std::size_t frames = 0;
            for (const auto& node : file.nodes) frames += node.frames.size();
            std::printf("%zu bytes: %zu nodes, %zu frames, %zu diagnostics\n", text.size(), file.nodes.size(), frames,
                        parser.get_diagnostics().size());
        }
    }
    std::printf("best of %d: %.1f ms, %.0f MB/s\n", runs, best * 1e3, static_cast<double>(text.size()) / 1e6 / best);
    return 0;
}
