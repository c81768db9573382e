#include "common/arena.h"

#include <cstdint>

namespace common {

void* Arena::allocate(std::size_t bytes, std::size_t alignment) {
    const auto misalignment = reinterpret_cast<std::uintptr_t>(cursor_) & (alignment - 1);
    char* place = cursor_ + (misalignment ? alignment - misalignment : 0);
    if (cursor_ && bytes <= static_cast<std::size_t>(end_ - place)) {
        cursor_ = place + bytes;
        return place;
    }
    // new[] aligns for every fundamental type, which is all a record needs.
    if (bytes > nextBlock_ / 4) {
        blocks_.emplace_back(new char[bytes]);
        return blocks_.back().get();
    }
    blocks_.emplace_back(new char[nextBlock_]);
    cursor_ = blocks_.back().get();
    end_ = cursor_ + nextBlock_;
    if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
    place = cursor_;
    cursor_ += bytes;
    return place;
}

}  // namespace common
