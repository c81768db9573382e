// A keyword table built by the compiler, for both lexers.
//
// DBC and NCF files are dense with keywords, so the lookup must be cheap for
// keywords and non-keywords alike. A word passes a first filter only when some
// keyword has its first byte and its length; the survivors are looked up in a
// small open-addressing table keyed on the length and three bytes, and
// compared once. No allocation and no hash over the whole word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace common {

// Kind{} (the Identifier of both readers) is what find() gives a word that is
// not a keyword; it also marks the empty slots.
template <class Kind>
class KeywordTable {
public:
    // spellings[k] is the spelling of the kind numbered k; the kinds from
    // firstKeyword to the end are the keywords.
    template <std::size_t N>
    constexpr KeywordTable(const std::array<std::string_view, N>& spellings, Kind firstKeyword) {
        for (auto k = static_cast<std::size_t>(firstKeyword); k < N; ++k) {
            const std::string_view word = spellings[k];
            lengths_[byteOf(word[0])] |= std::uint32_t{1} << word.size();
            std::size_t slot = slotOf(word);
            while (slots_[slot].kind != Kind{}) slot = (slot + 1) % kSlots;
            slots_[slot] = Slot{word, static_cast<Kind>(k)};
        }
    }

    // The keyword's kind, or Kind{}; exact and case-sensitive. `word` is not
    // empty.
    Kind find(std::string_view word) const {
        if (word.size() >= 32 || !((lengths_[byteOf(word[0])] >> word.size()) & 1)) return Kind{};
        // The table is never full, so an empty slot ends every probe.
        for (std::size_t slot = slotOf(word);; slot = (slot + 1) % kSlots) {
            const Slot& candidate = slots_[slot];
            if (candidate.kind == Kind{}) return Kind{};
            if (candidate.word.size() == word.size() && sameBytes(candidate.word.data(), word.data(), word.size())) {
                return candidate.kind;
            }
        }
    }

private:
    struct Slot {
        std::string_view word;
        Kind kind{};
    };
    static constexpr std::size_t kSlots = 256;  // a power of two, several times the keyword count

    static constexpr unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }
    // `n` bytes each, compared eight or four at a time with loads that stay
    // inside both (the last load overlaps the one before): keywords are
    // short, and a call to memcmp costs more.
    static bool sameBytes(const char* a, const char* b, std::size_t n) {
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                if (load<std::uint64_t>(a + i) != load<std::uint64_t>(b + i)) return false;
            }
            return load<std::uint64_t>(a + n - 8) == load<std::uint64_t>(b + n - 8);
        }
        if (n >= 4) {
            return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
                   load<std::uint32_t>(a + n - 4) == load<std::uint32_t>(b + n - 4);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    template <class Word>
    static Word load(const char* p) {
        Word word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    static constexpr std::size_t slotOf(std::string_view word) {
        return (word.size() * 61 + byteOf(word[0]) * 7 + byteOf(word[word.size() / 2]) * 3 + byteOf(word.back())) %
               kSlots;
    }

    std::array<std::uint32_t, 256> lengths_{};  // per first byte, bit n set: a keyword of n bytes
    std::array<Slot, kSlots> slots_{};
};

}  // namespace common
