/*
 * Makes room in a FrameBatch and reads rows back out. When a row would not fit, or the first CAN
 * FD frame meets 8-byte data rows, append goes to appendMakingRoom, which grows the capacity,
 * widens the rows or both; each goes through moveTo, which copies the rows so far into new pooled
 * blocks. takeColumns hands the blocks away and leaves an empty batch.
 */
#include "logs/frames.h"

#include <algorithm>

namespace logs {

namespace {

// The first capacity: a block of the pool's smallest size for the widest
// plain column, so that a short log costs little.
constexpr std::size_t kFirstCapacity = common::BlockPool::kSmallestBlock / 8;

}  // namespace

void FrameBatch::reserve(std::size_t rows) {
    if (rows > capacity_) moveTo(rows, width_);
}

void FrameBatch::appendMakingRoom(const Frame& frame) {
    // Growing comes first, so a widening after it copies at the new capacity.
    if (rows_ == capacity_) grow();
    if (frame.fd && width_ == kClassicWidth) widen();
    append(frame);
}

// Capacity goes 0, kFirstCapacity, then doubles each time.
void FrameBatch::grow() { moveTo(std::max(kFirstCapacity, 2 * capacity_), width_); }

void FrameBatch::widen() { moveTo(std::max(capacity_, std::size_t{1}), kFdWidth); }

// New blocks of `capacity` rows and data rows of `width`, the rows so far
// copied over; the old blocks go back to the pool.
void FrameBatch::moveTo(std::size_t capacity, std::size_t width) {
    for (std::size_t c = 0; c < kColumns; ++c) {
        const auto column = static_cast<Column>(c);
        const std::size_t element = kElementBytes[c] * (column == Data ? width : 1);
        PooledBlock block(capacity * element);
        // These columns keep their row layout, so one copy moves them all; the copy is skipped
        // with no rows, when the old block may be null.
        if (column != Data || width == width_) {
            if (rows_) std::memcpy(block.data(), blocks_[c].data(), rows_ * element);
        } else {
            auto* out = static_cast<std::uint8_t*>(block.data());
            const auto* in = static_cast<const std::uint8_t*>(blocks_[c].data());
            // Each 8-byte row moves to the start of a 64-byte row and its tail is zeroed: row 2
            // goes from offset 16 to offset 128.
            for (std::size_t row = 0; row < rows_; ++row) {
                std::memcpy(out + row * width, in + row * width_, width_);
                std::memset(out + row * width + width_, 0, width - width_);
            }
        }
        blocks_[c] = std::move(block);
    }
    capacity_ = capacity;
    width_ = width;
}

Frame FrameBatch::frame(std::size_t row) const {
    Frame frame;
    frame.timestamp = column<double>(Timestamp)[row];
    frame.channel = column<std::int32_t>(Channel)[row];
    frame.frameId = column<std::uint32_t>(FrameId)[row];
    frame.extended = column<std::uint8_t>(Extended)[row] != 0;
    frame.remote = column<std::uint8_t>(Remote)[row] != 0;
    frame.error = column<std::uint8_t>(Error)[row] != 0;
    frame.fd = column<std::uint8_t>(Fd)[row] != 0;
    frame.bitrateSwitch = column<std::uint8_t>(BitrateSwitch)[row] != 0;
    frame.errorStateIndicator = column<std::uint8_t>(ErrorStateIndicator)[row] != 0;
    frame.rx = column<std::uint8_t>(Rx)[row] != 0;
    frame.length = column<std::uint8_t>(Length)[row];
    // Only width_ bytes are copied; the rest of frame.data stays zero from its initializer.
    std::memcpy(frame.data, column<std::uint8_t>(Data) + row * width_, width_);
    return frame;
}

std::array<PooledBlock, FrameBatch::kColumns> FrameBatch::takeColumns() {
    // Moving the array leaves every block of blocks_ empty, which is why the counts are reset.
    std::array<PooledBlock, kColumns> columns = std::move(blocks_);
    rows_ = capacity_ = 0;
    width_ = kClassicWidth;
    return columns;
}

}  // namespace logs
