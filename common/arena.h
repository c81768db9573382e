// Where the records of one parse keep what is not a view into the text: the
// arrays of their lists and the few strings the lexer or a rule had to write.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {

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
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[size_ - 1]; }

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

// Memory of one parse, given back all at once. Arrays are copied in at their
// exact size, one after the other in large blocks, so a list costs neither an
// allocation of its own nor spare capacity. Only values that need no
// destructor are kept: the arena frees its blocks without looking into them.
// Moving an arena moves its blocks, so what was copied in stays where it is.
class Arena {
public:
    Arena() = default;
    Arena(Arena&& other) noexcept { *this = std::move(other); }
    Arena& operator=(Arena&& other) noexcept {
        blocks_ = std::move(other.blocks_);
        cursor_ = std::exchange(other.cursor_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        nextBlock_ = std::exchange(other.nextBlock_, kFirstBlock);
        return *this;
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    template <class T>
    List<T> copy(const std::vector<T>& items) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "an arena keeps plain values only");
        if (items.empty()) return {};
        void* place = allocate(sizeof(T) * items.size(), alignof(T));
        std::memcpy(place, items.data(), sizeof(T) * items.size());
        return List<T>(static_cast<const T*>(place), items.size());
    }

    std::string_view copy(std::string_view text) {
        if (text.empty()) return {};
        char* place = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(place, text.data(), text.size());
        return {place, text.size()};
    }

private:
    // Blocks grow from kFirstBlock to kLargestBlock, so a small parse stays
    // small; an array of more than a quarter of a block gets a block of its own.
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLargestBlock = 1 << 20;

    void* allocate(std::size_t bytes, std::size_t alignment);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextBlock_ = kFirstBlock;
};

}  // namespace common
