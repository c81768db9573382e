// libFuzzer target: any bytes as a log of each format (the first byte picks
// the format, or none: told from the content), read in small chunks. No
// input may crash, hang, leak or touch memory out of bounds, and every chunk
// holds at most what was asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "logs/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::optional<logs::Format> kFormats[] = {
        logs::Format::Blf, logs::Format::Asc, logs::Format::Candump, logs::Format::Trc, std::nullopt};
    const std::optional<logs::Format> format = kFormats[data[0] % 5];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto reader = logs::openLog(std::make_unique<logs::MemorySource>(bytes), format);
    if (!reader) return 0;
    constexpr std::size_t kChunk = 7;
    for (bool more = true; more;) {
        logs::FrameBatch batch;
        more = reader->read(batch, kChunk);
        if (batch.size() > kChunk) std::abort();
        for (std::size_t row = 0; row < batch.size(); ++row) {
            const logs::Frame frame = batch.frame(row);
            if (frame.length > (frame.fd ? 64 : 8)) std::abort();
        }
    }
    return 0;
}
