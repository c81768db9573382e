// Where the records of one parse keep what is not a view into the text: the
// arrays of their lists and the few strings the lexer or a rule had to write.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {

// Under AddressSanitizer every list and block is a heap allocation of its
// own, of its exact size, freed when its parse's result goes: a read past a
// list's end or a use of a record after its result is gone is then caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kEachAllocationAlone = true;
#else
inline constexpr bool kEachAllocationAlone = false;
#endif

// A list field of a record: a read-only array of exactly its elements, owned
// by an arena (or empty). Records hold lists by this view, so a record stays a
// few words of plain data whatever it lists.
template <class T>
class List {
public:
    List() = default;
    List(const T* data, std::size_t size) : data_(data), size_(size) {}

    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    const T& at(std::size_t i) const {
        if (i >= size_) throw std::out_of_range("list index out of range");
        return data_[i];
    }

private:
    const T* data_ = nullptr;
    std::size_t size_ = 0;
};

template <class T, class U>
bool operator==(const List<T>& list, const std::vector<U>& items) {
    if (list.size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!(list[i] == items[i])) return false;
    }
    return true;
}

// Large blocks of memory kept for the next parse. Memory a parse takes from
// the system costs a page fault per page on its first touch (about 10 us each
// on a small virtual machine: more than parsing the page of text), and
// malloc gives a large block freed at the end of a parse back to the system,
// so each parse would fault its pages in again. Blocks given back here are
// kept, up to kKeptBytes in all (about what a parse of a 50 MB file named to
// the parser takes, its text included; malloc kept more than that of the
// small blocks the records were made of before), and handed out again with
// their pages in place. Sizes are rounded up to a power
// of two from kSmallestBlock on; only touched pages take memory, so the
// rounding costs address space, not memory. Thread-safe. Under
// AddressSanitizer it keeps nothing and rounds nothing.
class BlockPool {
public:
    static constexpr std::size_t kSmallestBlock = std::size_t{1} << 16;
    static constexpr std::size_t kKeptBytes = kEachAllocationAlone ? 0 : std::size_t{256} << 20;

    // A block of at least `bytes`, aligned for every fundamental type.
    static void* take(std::size_t bytes);
    // Gives back a block from take(bytes), with the same `bytes`.
    static void give(void* block, std::size_t bytes);
};

// A list that grows while a parse reads it, in one BlockPool block, for the
// longest lists of a parse (the messages of a DBC file, the nodes of an NCF
// file). The parse's arena takes a long one over whole when the list is
// complete, so it is never copied and never held twice; a short one is
// copied and its block kept for the next list.
template <class T>
class Gathering {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a gathering keeps plain values only");

public:
    Gathering() = default;
    ~Gathering() { release(); }
    Gathering(const Gathering&) = delete;
    Gathering& operator=(const Gathering&) = delete;

    void push_back(const T& item) {
        if (size_ == capacity_) grow();
        new (data_ + size_) T(item);
        ++size_;
    }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    std::size_t size() const { return size_; }
    // Empties the list, keeping its block.
    void clear() { size_ = 0; }

private:
    friend class Arena;

    void grow() {
        const std::size_t capacity = capacity_ ? 2 * capacity_ : (BlockPool::kSmallestBlock + sizeof(T) - 1) / sizeof(T);
        T* data = static_cast<T*>(BlockPool::take(capacity * sizeof(T)));
        if (size_) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
        release();
        data_ = data;
        capacity_ = capacity;
    }
    void release() {
        if (data_) BlockPool::give(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        capacity_ = 0;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Memory of one parse, given back all at once. Arrays are copied in at their
// exact size, one after the other in large blocks, so a list costs neither an
// allocation of its own nor spare capacity. Only values that need no
// destructor are kept: the arena frees its blocks without looking into them.
// Moving an arena moves its blocks, so what was copied in stays where it is.
class Arena {
public:
    Arena() = default;
    ~Arena() { release(); }
    Arena(Arena&& other) noexcept { *this = std::move(other); }
    Arena& operator=(Arena&& other) noexcept {
        release();
        blocks_ = std::exchange(other.blocks_, {});
        cursor_ = std::exchange(other.cursor_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        nextBlock_ = std::exchange(other.nextBlock_, kFirstBlock);
        return *this;
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    template <class T>
    List<T> copy(const std::vector<T>& items) {
        return copy(items.data(), items.size());
    }

    // A complete gathered list: taken over whole when it fills at least half
    // a block of the pool, so that its spare room costs little, and copied
    // otherwise. The gathering is left empty.
    template <class T>
    List<T> take(Gathering<T>& gathered) {
        const List<T> out = gathered.size_ * sizeof(T) * 2 >= BlockPool::kSmallestBlock
                                ? adopt(gathered)
                                : copy(gathered.data_, gathered.size_);
        gathered.clear();
        return out;
    }

    std::string_view copy(std::string_view text) {
        if (text.empty()) return {};
        char* place = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(place, text.data(), text.size());
        return {place, text.size()};
    }

private:
    // Blocks come from the BlockPool and grow from its smallest to
    // kLargestBlock; an array of more than a quarter of a block gets a block
    // of its own.
    static constexpr std::size_t kFirstBlock = BlockPool::kSmallestBlock;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;

    struct Block {
        void* memory;
        std::size_t bytes;
    };

    void* allocate(std::size_t bytes, std::size_t alignment);
    template <class T>
    List<T> copy(const T* items, std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "an arena keeps plain values only");
        if (count == 0) return {};
        void* place = allocate(sizeof(T) * count, alignof(T));
        std::memcpy(place, items, sizeof(T) * count);
        return List<T>(static_cast<const T*>(place), count);
    }
    template <class T>
    List<T> adopt(Gathering<T>& gathered) {
        blocks_.push_back({gathered.data_, gathered.capacity_ * sizeof(T)});
        const List<T> out(gathered.data_, gathered.size_);
        gathered.data_ = nullptr;
        gathered.size_ = gathered.capacity_ = 0;
        return out;
    }
    void release();

    std::vector<Block> blocks_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlock_ = kFirstBlock;
};

}  // namespace common
