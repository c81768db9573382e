/*
 * Backs the arena with pooled power-of-two blocks: Arena::allocate bumps a cursor through its
 * current block and takes a new one from BlockPool when it is full, and Arena::release hands every
 * block to BlockPool::give, which keeps it on its size's free list while the kept total stays
 * within kKeptBytes.
 */
#include "common/arena.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace common {

namespace {

// Blocks kept for reuse, one free list per power of two.
struct KeptBlocks {
    std::mutex mutex;
    std::array<std::vector<void*>, 48> free;
    std::size_t bytes = 0;
};

KeptBlocks& keptBlocks() {
    static KeptBlocks* const kept = new KeptBlocks();  // never destroyed: used until the process ends
    return *kept;
}

// Gives the exponent of the smallest power of two, from 2^16 up, that holds the request; for
// example, 70000 bytes gives 17, a 128 KiB block.
std::size_t classOf(std::size_t bytes) {
    std::size_t index = 16;
    while ((std::size_t{1} << index) < bytes) ++index;
    return index;
}

}  // namespace

void* BlockPool::take(std::size_t bytes) {
    if (kEachAllocationAlone) return ::operator new(bytes);
    const std::size_t index = classOf(bytes);
    if (index < keptBlocks().free.size()) {
        KeptBlocks& kept = keptBlocks();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        std::vector<void*>& list = kept.free[index];
        if (!list.empty()) {
            void* block = list.back();
            list.pop_back();
            kept.bytes -= std::size_t{1} << index;
            return block;
        }
    }
    // Allocates the rounded size, so a later give with the same byte count lands in the same
    // class.
    return ::operator new (std::size_t{1} << index);
}

void BlockPool::give(void* block, std::size_t bytes) {
    const std::size_t index = classOf(bytes);
    const std::size_t size = std::size_t{1} << index;
    if (size <= kKeptBytes) {
        KeptBlocks& kept = keptBlocks();
        const std::lock_guard<std::mutex> lock(kept.mutex);
        // A block that would push the kept total past the limit is freed instead.
        if (kept.bytes + size <= kKeptBytes) {
            kept.free[index].push_back(block);
            kept.bytes += size;
            return;
        }
    }
    ::operator delete(block);
}

void* Arena::allocate(std::size_t bytes, std::size_t alignment) {
    // The mask needs a power-of-two alignment; a cursor ending in 3 with alignment 8 is padded by
    // 5.
    const auto misalignment = reinterpret_cast<std::uintptr_t>(cursor_) & (alignment - 1);
    char* place = cursor_ + (misalignment ? alignment - misalignment : 0);
    // A null cursor means no block yet, so the first call takes a new block.
    if (cursor_ && bytes <= static_cast<std::size_t>(end_ - place)) {
        cursor_ = place + bytes;
        return place;
    }
    // Pool blocks align for every fundamental type, which is all a record needs.
    if (kEachAllocationAlone || bytes > nextBlock_ / 4) {
        blocks_.push_back({BlockPool::take(bytes), bytes});
        return blocks_.back().memory;
    }
    blocks_.push_back({BlockPool::take(nextBlock_), nextBlock_});
    cursor_ = static_cast<char*>(blocks_.back().memory);
    end_ = cursor_ + nextBlock_;
    // Block sizes double from 64 KiB and stay at 1 MiB.
    if (nextBlock_ < kLargestBlock) nextBlock_ *= 2;
    place = cursor_;
    cursor_ += bytes;
    return place;
}

void Arena::release() {
    for (const Block& block : blocks_) BlockPool::give(block.memory, block.bytes);
    blocks_.clear();
}

}  // namespace common
