// A window onto a source: the bytes read but not yet used, in one buffer of a
// fixed capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logs/frames.h"
#include "logs/source.h"

namespace logs {

// The buffer comes from the pool: a log read after another finds its pages
// in place (a fresh page costs a fault, and zeroing it more). After the bytes
// at the cursor lie always kPadding more that can be read (zero past the end
// of what was read), so that a scan may look at a word at a time.
class ByteWindow {
public:
    static constexpr std::size_t kPadding = 64;

    ByteWindow(ByteSource& source, std::size_t capacity)
        : source_(source), buffer_(capacity + kPadding), capacity_(capacity) {
        std::memset(bytes(), 0, kPadding);
    }

    // Reads until at least `count` bytes (at most the capacity) lie at the
    // cursor or the source has ended; returns how many lie there.
    std::size_t want(std::size_t count);

    const char* data() const { return bytes() + begin_; }
    std::size_t available() const { return end_ - begin_; }
    std::size_t capacity() const { return capacity_; }
    void skip(std::size_t count) {
        begin_ += count;
        offset_ += count;
    }
    // Drops what lies at the cursor.
    void skipAll() { skip(available()); }
    // Where the cursor is, in bytes from the start of the source.
    std::uint64_t offset() const { return offset_; }
    // Whether the source has ended: what lies at the cursor is all there is.
    bool ended() const { return ended_; }
    ByteSource& source() { return source_; }

private:
    char* bytes() const { return static_cast<char*>(buffer_.data()); }

    ByteSource& source_;
    PooledBlock buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t offset_ = 0;
    bool ended_ = false;
};

}  // namespace logs
