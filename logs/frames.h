// CAN frames in columns: what the log readers fill, chunk by chunk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/arena.h"

namespace logs {

// A block of memory from common::BlockPool, given back to the pool when
// dropped. Columns live in such blocks: a column handed over to another owner
// (a numpy array) goes back to the pool when that owner frees it, so that the
// next chunk finds its pages in place instead of faulting them in again.
class PooledBlock {
public:
    PooledBlock() = default;
    explicit PooledBlock(std::size_t bytes) : data_(common::BlockPool::take(bytes)), bytes_(bytes) {}
    ~PooledBlock() { reset(); }
    PooledBlock(PooledBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    PooledBlock& operator=(PooledBlock&& other) noexcept {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        return *this;
    }
    PooledBlock(const PooledBlock&) = delete;
    PooledBlock& operator=(const PooledBlock&) = delete;

    void* data() const { return data_; }
    // What was asked for: the size to give back with.
    std::size_t bytes() const { return bytes_; }
    // Hands the block over; the new owner gives it back with
    // common::BlockPool::give(data, bytes).
    void* release() {
        bytes_ = 0;
        return std::exchange(data_, nullptr);
    }
    void reset() {
        if (data_) common::BlockPool::give(data_, bytes_);
        data_ = nullptr;
        bytes_ = 0;
    }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

// Where a reader found a problem: a line and column of a text log (1-based),
// or the byte offset of a binary one (line and column 0).
struct Diagnostic {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
    std::uint64_t offset = 0;
    std::string message;
};

inline constexpr std::size_t kClassicWidth = 8;
inline constexpr std::size_t kFdWidth = 64;
inline constexpr std::uint32_t kLargestStandardId = 0x7FF;
inline constexpr std::uint32_t kLargestExtendedId = 0x1FFFFFFF;

// The data bytes a DLC (0 to 15) stands for: CAN FD's table, or classic CAN's
// 8 at most.
inline std::uint8_t dlcLength(unsigned dlc, bool fd) {
    static constexpr std::uint8_t kFdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return fd ? kFdLengths[dlc & 0x0F] : static_cast<std::uint8_t>(dlc < kClassicWidth ? dlc : kClassicWidth);
}

// One frame on its way into a batch. `data` beyond the frame's bytes must be
// zero: rows are copied whole.
struct Frame {
    double timestamp = 0.0;
    std::int32_t channel = 0;
    std::uint32_t frameId = 0;  // without flag bits
    std::uint8_t length = 0;    // data bytes; for a remote frame the length it asks for
    bool extended = false;
    bool remote = false;
    bool error = false;
    bool fd = false;
    bool bitrateSwitch = false;
    bool errorStateIndicator = false;
    bool rx = true;
    std::uint8_t data[kFdWidth] = {};
};

// Frames in columns, each a PooledBlock of one capacity of rows. Data rows
// are 8 bytes wide until the first CAN FD frame, then 64 (the rows so far are
// widened once), zero-padded.
class FrameBatch {
public:
    enum Column : std::size_t {
        Timestamp,  // double, seconds
        Channel,    // int32
        FrameId,    // uint32
        Extended,   // the flags: one byte each, 0 or 1
        Remote,
        Error,
        Fd,
        BitrateSwitch,
        ErrorStateIndicator,
        Rx,
        Length,  // uint8
        Data,    // uint8 rows of dataWidth()
        kColumns
    };

    FrameBatch() = default;
    FrameBatch(FrameBatch&&) noexcept = default;
    FrameBatch& operator=(FrameBatch&&) noexcept = default;

    std::size_t size() const { return rows_; }
    std::size_t dataWidth() const { return width_; }

    // Room for `rows` frames in all, so that appending up to there moves
    // nothing.
    void reserve(std::size_t rows);

    void append(const Frame& frame) {
        // Room made on a path of its own, which comes back here: the common
        // path then saves no registers for a call.
        if (rows_ == capacity_ || (frame.fd && width_ == kClassicWidth)) return appendMakingRoom(frame);
        const std::size_t row = rows_++;
        at<double>(Timestamp)[row] = frame.timestamp;
        at<std::int32_t>(Channel)[row] = frame.channel;
        at<std::uint32_t>(FrameId)[row] = frame.frameId;
        at<std::uint8_t>(Extended)[row] = frame.extended;
        at<std::uint8_t>(Remote)[row] = frame.remote;
        at<std::uint8_t>(Error)[row] = frame.error;
        at<std::uint8_t>(Fd)[row] = frame.fd;
        at<std::uint8_t>(BitrateSwitch)[row] = frame.bitrateSwitch;
        at<std::uint8_t>(ErrorStateIndicator)[row] = frame.errorStateIndicator;
        at<std::uint8_t>(Rx)[row] = frame.rx;
        at<std::uint8_t>(Length)[row] = frame.length;
        std::uint8_t* out = at<std::uint8_t>(Data) + row * width_;
        if (width_ == kClassicWidth) {
            std::memcpy(out, frame.data, kClassicWidth);
        } else {
            std::memcpy(out, frame.data, kFdWidth);
        }
    }

    // The frame of a row, as it was appended (data beyond the row's width 0).
    Frame frame(std::size_t row) const;

    template <class T>
    const T* column(Column column) const {
        return static_cast<const T*>(blocks_[column].data());
    }

    // The columns' blocks with their rows (size() of them; none before the
    // first frame), handed over: the batch is empty again, its data rows 8
    // bytes wide. The diagnostics and the count stay.
    std::array<PooledBlock, kColumns> takeColumns();

    // What the reader reported while it filled the batch, and how many
    // objects or lines of other kinds it left out.
    std::vector<Diagnostic> diagnostics;
    std::uint64_t skipped = 0;

    static constexpr std::array<std::size_t, kColumns> kElementBytes = {8, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1};

private:
    template <class T>
    T* at(Column column) {
        return static_cast<T*>(blocks_[column].data());
    }
    std::size_t rowBytes(Column column) const {
        return kElementBytes[column] * (column == Data ? width_ : 1);
    }
    [[gnu::noinline]] void appendMakingRoom(const Frame& frame);
    void grow();
    void moveTo(std::size_t capacity, std::size_t width);
    void widen();

    std::array<PooledBlock, kColumns> blocks_;
    std::size_t rows_ = 0;
    std::size_t capacity_ = 0;
    std::size_t width_ = kClassicWidth;
};

}  // namespace logs
