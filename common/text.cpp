#include "common/text.h"

#include <memory>
#include <string>
#include <utility>

#include "common/arena.h"
#include "common/diagnostic.h"
#include "common/file.h"

namespace common {

Text::Text(std::string content) {
    if (content.empty()) return;
    auto owned = std::make_shared<const std::string>(std::move(content));
    bytes_ = *owned;
    owner_ = std::move(owned);
}

namespace {

// A file whose size cannot be told in advance (a pipe, most of /proc), or
// that grew while it was read: the rest is read in chunks after `start`.
bool readRest(const InputFile& file, std::string& text) {
    constexpr std::size_t kChunk = 65536;
    for (;;) {
        const std::size_t old = text.size();
        text.resize(old + kChunk);
        std::size_t got = 0;
        if (!file.readUpTo(text.data() + old, kChunk, got)) return false;
        text.resize(old + got);
        if (got < kChunk) return true;
    }
}

}  // namespace

Text loadText(const std::string& filename, Text content) {
    if (!content.empty() || filename.empty()) return content;

    const auto fail = [&] { return OpenError(filename); };
    const InputFile file(filename);
    if (!file.isOpen()) throw fail();

    std::size_t size = 0;
    if (!file.sizeToRead(size)) throw fail();
    if (size > 0) {
        // One read into the buffer the text keeps: no zero fill, no copy. The
        // buffer comes from the BlockPool, whose pages are mostly in place.
        std::shared_ptr<char> buffer(static_cast<char*>(BlockPool::take(size + 1)),
                                     [size](char* block) { BlockPool::give(block, size + 1); });
        std::size_t got = 0;
        if (!file.readUpTo(buffer.get(), size, got)) throw fail();
        char probe = 0;
        std::size_t more = 0;
        if (got < size || !file.readUpTo(&probe, 1, more)) throw fail();
        if (more == 0) {
            buffer.get()[size] = '\0';
            const std::string_view bytes(buffer.get(), size);
            return Text(bytes, std::move(buffer));
        }
        // The file grew while it was read: take what is there now.
        std::string text(buffer.get(), size);
        text += probe;
        if (!readRest(file, text)) throw fail();
        return Text(std::move(text));
    }
    std::string text;
    if (!readRest(file, text)) throw fail();
    return Text(std::move(text));
}

}  // namespace common
