// Times the log readers without Python: each file read whole (in memory, so
// that the disk is not timed) into one frame batch, best of RUNS; for a BLF
// file also the time of only inflating its containers with the same library
// the reader uses, which bounds what the reader can reach.
//   logs_speed RUNS FILE...
// Prints one JSON line per file: {"file": ..., "format": ..., "bytes": ...,
// "frames": ..., "read": seconds, "inflate": seconds (BLF only)}, in CPU
// seconds of the thread.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "logs/inflate.h"
#include "logs/reader.h"

namespace {

// The time the thread ran, not the wall clock: on a shared machine the time
// given to other processes does not count.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Not inlined, so that a profile can single it out.
[[gnu::noinline]] std::size_t readAll(const std::string& bytes, logs::Format& format) {
    auto reader = logs::openLog(std::make_unique<logs::MemorySource>(bytes), std::nullopt);
    if (!reader) return 0;
    format = reader->format();
    logs::FrameBatch batch;
    reader->read(batch, static_cast<std::size_t>(-1));
    return batch.size();
}

// Every zlib container of a well-formed BLF file inflated into one buffer.
[[gnu::noinline]] std::size_t inflateAll(const std::string& bytes, logs::Inflater& inflater, std::vector<char>& out) {
    std::size_t total = 0;
    for (std::size_t at = u32(bytes, 4); at + 32 <= bytes.size();) {
        const std::uint32_t size = u32(bytes, at + 8);
        const std::uint32_t declared = u32(bytes, at + 24);
        if (size < 32 || at + size > bytes.size()) break;
        if (out.size() < declared) out.resize(declared);
        total += inflater.inflate(bytes.data() + at + 32, size - 32, out.data(), declared).size;
        at += size + size % 4;
    }
    return total;
}

template <class Work>
double best(int runs, Work work) {
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuSeconds();
        work();
        const double took = cpuSeconds() - start;
        if (took < fastest) fastest = took;
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: logs_speed RUNS FILE...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        logs::Format format = logs::Format::Blf;
        std::size_t frames = 0;
        const double read = best(runs, [&] { frames = readAll(bytes, format); });
        std::printf("{\"file\": \"%s\", \"format\": \"%s\", \"bytes\": %zu, \"frames\": %zu, \"read\": %.6f", argv[i],
                    std::string(logs::formatName(format)).c_str(), bytes.size(), frames, read);
        if (format == logs::Format::Blf) {
            logs::Inflater inflater;
            std::vector<char> out;
            const double inflate = best(runs, [&] { inflateAll(bytes, inflater, out); });
            std::printf(", \"inflate\": %.6f", inflate);
        }
        std::printf("}\n");
    }
    return 0;
}
